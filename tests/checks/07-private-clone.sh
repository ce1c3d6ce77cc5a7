#!/bin/sh
# The suite for any user in any directory: a clone of the repository (with
# what the checkout holds beyond its last commit) in a directory only root
# may enter, as a container's /root is, built there and its ctest run; the
# cases that run merol-sim as another user must run there, not be skipped.
# Only root has another user to run as: for anyone else there is nothing
# to check.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "07-private-clone: skipped: only root runs cases as another user"
  exit 0
fi
if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  echo "07-private-clone: skipped: not a git checkout, nothing to clone"
  exit 0
fi
. "$top/tests/checks/lib/packages.sh"
need 07-private-clone /usr/include/gtest/gtest.h:libgtest-dev

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 0700 "$private"
clone=$private/merol
git clone -q --no-hardlinks "$top" "$clone"
if ! git diff --quiet HEAD; then
  git diff --binary HEAD | git -C "$clone" apply
fi
git ls-files -z --others --exclude-standard | tar --null -cf - -T - | tar -xf - -C "$clone"

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
started=$(date +%s)
(cd "$clone" &&
  cmake --preset default -DMEROL_WERROR="${MEROL_WERROR:-OFF}" &&
  cmake --build --preset default -j "$jobs") >"$private/build.log" 2>&1 || { tail -n 40 "$private/build.log" >&2; exit 1; }
(cd "$clone" && ctest --preset default -j "$jobs") >"$private/ctest.log" 2>&1 ||
  { tail -n 60 "$private/ctest.log" >&2; exit 1; }

failures=0
for case in Quiet.WorkingCopyFailureKeepsTheDosText Ending/Quiet.FailureToldOnStderr/LockOfRoot \
            Ending/Quiet.FailureToldOnStderr/WorkingCopyInADirectoryNotOurs; do
  grep -q "Test *#[0-9]*: $case \.*   Passed" "$private/ctest.log" ||
    { echo "07-private-clone: $case did not run and pass as another user" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || { grep -F 'Quiet.' "$private/ctest.log" >&2; exit 1; }
echo "07-private-clone: ok ($(sed -n 's/^\([0-9]*% tests passed.*\)/\1/p' "$private/ctest.log"), in $(($(date +%s) - started)) s)"
