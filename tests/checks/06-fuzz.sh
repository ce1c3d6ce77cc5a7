#!/bin/sh
# A short libFuzzer run of each harness in fuzz/ (ASan and UBSan on), each on
# a scratch copy of its seed corpus, so that a regression in the parsers or
# the scan shows up in every test run. Any crash, sanitizer report, leak,
# timeout or broken invariant fails the check; the input is printed.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_FUZZ_BUILD:-$top/build-fuzz}
seconds=${MEROL_FUZZ_SECONDS:-20}
harnesses="session_scan links_scan switches last_update exchange_line adjustment remote_time zone_rules selection"

. "$top/tests/checks/lib/packages.sh"
need 06-fuzz clang++:clang cmake:cmake

work=$(mktemp -d /tmp/merol-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --preset fuzz -B "$build" -DMEROL_WERROR="${MEROL_WERROR:-OFF}" \
  >"$work/configure.out" 2>&1 || { cat "$work/configure.out" >&2; exit 1; }
timeout 900 cmake --build "$build" --target fuzz -j "${MEROL_JOBS:-4}" >"$work/build.out" 2>&1 ||
  { tail -40 "$work/build.out" >&2; exit 1; }

# The harnesses never reach the machine's clock: they do not even link the call.
for h in $harnesses; do
  case $(nm --undefined-only "$build/fuzz/${h}_fuzz") in
    *clock_settime* | *settimeofday* | *" stime"*)
      echo "06-fuzz: ${h}_fuzz links a call that sets the clock" >&2
      exit 1 ;;
  esac
done

# All at once, each in the scratch directory: libFuzzer adds what it
# finds to the copy and writes a failing input there, never into fuzz/.
cd "$work"
for h in $harnesses; do
  mkdir -p "corpus/$h" "artifacts/$h"
  cp "$top/fuzz/corpus/$h/"* "corpus/$h/"
  dict=
  [ -f "$top/fuzz/$h.dict" ] && dict=-dict=$top/fuzz/$h.dict
  max_len=4096
  case $h in session_scan | links_scan) max_len=8192 ;; esac
  timeout $((seconds + 120)) "$build/fuzz/${h}_fuzz" -max_total_time="$seconds" -max_len=$max_len \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$h/" \
    $dict "corpus/$h" >"$h.out" 2>&1 &
  echo $! >"$h.pid"
done

failed=0
line=""
for h in $harnesses; do
  status=0
  wait "$(cat "$h.pid")" || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$h.out")
  if [ "$status" -ne 0 ] || [ -z "$executions" ] || [ -n "$(ls "artifacts/$h")" ]; then
    failed=1
    echo "== $h (status $status)" >&2
    grep -a -v -E '^#[0-9]+' "$h.out" | tail -40 >&2
    for input in artifacts/$h/*; do
      [ -f "$input" ] || continue
      echo "-- input $input:" >&2
      od -A d -c "$input" | head -20 >&2
    done
    continue
  fi
  line="$line $h $executions,"
done
if [ "$failed" -ne 0 ]; then
  echo "06-fuzz: a harness failed (above)" >&2
  exit 1
fi
echo "06-fuzz: ok (executions in ${seconds}s each:${line%,})"
