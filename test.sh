#!/bin/sh
# Builds Merol and runs every check: the unit and end-to-end tests, then each
# further check in tests/checks/ (sanitizers, fuzzing, man page, package, peers).
set -eu
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

for check in tests/checks/*.sh; do
  [ -e "$check" ] || continue
  echo "== $check"
  sh "$check"
done
echo "All checks passed."
