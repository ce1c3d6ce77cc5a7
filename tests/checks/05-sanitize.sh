#!/bin/sh
# The whole test suite on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, every report fatal. The reports go to files, so
# that one from a program run by an end-to-end case is caught even where the
# case does not look at its status or its error output.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_ASAN_BUILD:-$top/build-asan}

. "$top/tests/checks/lib/packages.sh"
need 05-sanitize g++:g++ cmake:cmake /usr/include/gtest/gtest.h:libgtest-dev

jobs=${MEROL_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le 8 ] || jobs=8

reports=$(mktemp -d /tmp/merol-sanitize.XXXXXX)
trap 'rm -rf "$reports"' EXIT

cmake --preset asan -B "$build" -DMEROL_WERROR="${MEROL_WERROR:-OFF}" \
  >"$reports/configure.out" 2>&1 || { cat "$reports/configure.out" >&2; exit 1; }
timeout 1200 cmake --build "$build" -j "$jobs" >"$reports/build.out" 2>&1 ||
  { tail -40 "$reports/build.out" >&2; exit 1; }

# A build without the sanitizers would pass for the wrong reason.
for program in merol-sim tests/merol_unit_tests; do
  if ! nm "$build/$program" | grep -q __asan_init || ! nm "$build/$program" | grep -q __ubsan_handle; then
    echo "05-sanitize: $program is not built with ASan and UBSan" >&2
    exit 1
  fi
done

common=halt_on_error=1:exitcode=86:print_summary=1
ASAN_OPTIONS=$common:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan
UBSAN_OPTIONS=$common:print_stacktrace=1:log_path=$reports/ubsan
LSAN_OPTIONS=log_path=$reports/lsan
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

status=0
timeout 1200 ctest --preset asan --test-dir "$build" -j "$jobs" \
  >"$reports/ctest.out" 2>&1 || status=$?

found=$(find "$reports" -name 'asan.*' -o -name 'ubsan.*' -o -name 'lsan.*' | sort)
if [ -n "$found" ]; then
  for report in $found; do
    echo "== $report" >&2
    head -60 "$report" >&2
  done
  echo "05-sanitize: sanitizer reports above" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  grep -E -B2 -A30 'Failed|\*\*\*' "$reports/ctest.out" | tail -120 >&2 || tail -60 "$reports/ctest.out" >&2
  echo "05-sanitize: tests failed under the sanitizers" >&2
  exit 1
fi
summary=$(grep -E 'tests passed' "$reports/ctest.out" | tail -1)
echo "05-sanitize: ok ($summary, ASan+UBSan, no reports)"
