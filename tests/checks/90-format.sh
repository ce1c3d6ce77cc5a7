#!/bin/sh
# Every C++ source and header that git tracks under src/, tests/ and fuzz/ is
# as clang-format lays it out with the repository's .clang-format. On a
# failure it names the files; `clang-format -i FILE` lays one out.
set -eu
cd "$(dirname "$0")/../.."

. "$(pwd)/tests/checks/lib/packages.sh"
need 90-format clang-format:clang-format git:git

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "90-format: skipped: not a git checkout (the file list comes from git)"
  exit 0
fi
# The patterns are for git, not the shell.
set -f
sources="src/*.cpp src/*.h tests/*.cpp tests/*.h fuzz/*.cpp fuzz/*.h"
# shellcheck disable=SC2086
total=$(git ls-files -- $sources | wc -l)
[ "$total" -gt 0 ] || { echo "90-format: git lists no sources" >&2; exit 1; }

status=0
# shellcheck disable=SC2086
report=$(git ls-files -z -- $sources | xargs -0 clang-format --style=file --dry-run --Werror 2>&1) || status=$?
unformatted=$(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
version=$(clang-format --version | sed -n 's/.*version \([0-9][0-9.]*\).*/\1/p')
if [ -n "$unformatted" ]; then
  printf '%s\n' "$unformatted" | sed 's/^/  /' >&2
  echo "90-format: $(printf '%s\n' "$unformatted" | wc -l) of $total files are not laid out as .clang-format says (clang-format $version)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$report" | tail -20 >&2
  echo "90-format: clang-format failed (status $status)" >&2
  exit 1
fi
echo "90-format: ok ($total files, clang-format $version)"
