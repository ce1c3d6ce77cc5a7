#!/bin/sh
# Builds Merol and runs every check that leaves the host alone: the unit and
# end-to-end tests, then each further check in tests/checks/ (sanitizers,
# fuzzing, the suite in a clone only root may enter, examples, links
# picture, man page, completion, package, systemd unit, refusal, live node,
# peers, arm64, Windows, source layout). A check
# whose tools are missing says so and is skipped, unless MEROL_HOST_CHECKS=1
# lets it install them (and lets the binkd check install binkd); .ci/run asks.
# MEROL_WERROR=ON (as .ci/run sets) makes every compiler warning an error.
# The builds are CMakePresets.json's (`cmake --list-presets`): this one is
# "default", in build/.
set -eu
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset default -DMEROL_WERROR="${MEROL_WERROR:-OFF}"
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

for check in tests/checks/*.sh; do
  [ -e "$check" ] || continue
  echo "== $check"
  sh "$check"
done
echo "All checks passed."
