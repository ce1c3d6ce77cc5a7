#!/bin/sh
# A live node, on merol-sim in both copy ways: twenty runs started together
# on one log and one record, and in rounds while a mailer appends newer
# sessions; a mailer appending to its log or truncating it while a log of
# over 100 MB is copied; SIGINT, SIGTERM and SIGHUP before and during the
# copy, waiting for the lock and during the set; kill -9 at every step of
# a run, each followed by a normal run; twenty --consensus runs at once in
# rounds while five links call, and kill -9 across a --consensus run (the
# step history and lastclok.fil agreeing after the next run); and, as root,
# fifty runs in a directory of nobody's for each way and each swap, while
# nobody's inotify watcher swaps each new working copy for a link to a file
# of root's or for a FIFO: none may write through the link or wait on the
# FIFO. The cases are the GoogleTest program of tests/live/, a file a topic,
# built here (it is not part of ctest); each prints what it saw as a line
# "45-live-node: ...".
set -eu
cd "$(dirname "$0")/../.."
build=${MEROL_BUILD:-build}
scratch=${TMPDIR:-/tmp}

# Twenty working copies of the 62 MB log at once, then 116 MB logs, their
# copies and what the writer appends.
need_kb=3000000
free_kb=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
if [ "${free_kb:-0}" -lt "$need_kb" ]; then
  echo "45-live-node: skipped: needs $need_kb kB free in $scratch, has ${free_kb:-none}"
  exit 0
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
if ! cmake --build "$build" --target merol_live_checks >"$scratch/45-live-node.build" 2>&1; then
  if grep -q "merol_live_checks" "$scratch/45-live-node.build" && ! grep -q "error:" "$scratch/45-live-node.build"; then
    rm -f "$scratch/45-live-node.build"
    echo "45-live-node: skipped: no GoogleTest (libgtest-dev), so no merol_live_checks"
    exit 0
  fi
  cat "$scratch/45-live-node.build" >&2
  rm -f "$scratch/45-live-node.build"
  exit 1
fi
rm -f "$scratch/45-live-node.build"

status=0
"$build/tests/merol_live_checks" --gtest_brief=1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "45-live-node: failed (status $status)" >&2
  exit 1
fi
echo "45-live-node: ok"
