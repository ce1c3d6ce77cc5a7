# shellcheck shell=bash
# Shared by the benchmark scripts (bash): medians, wall clock, peak memory,
# and the scratch directory with room for the logs.

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { echo "${EPOCHREALTIME/,/.}"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }

# The peak resident memory of a command, the largest of three runs, in KiB.
peak() {
  local best=0 r
  for _ in 1 2 3; do
    r=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    [ "$r" -gt "$best" ] && best=$r
  done
  echo "$best"
}

# bench_directory <name> <sizes in MB...>: a scratch directory in
# BENCH_DIR (default /tmp) with room for twice the largest log, its path in
# $work; the caller removes it.
bench_directory() {
  local name=$1 largest free_mb
  shift
  largest=$(printf '%s\n' "$@" | sort -g | tail -1)
  largest=${largest%.*}
  work=$(mktemp -d "${BENCH_DIR:-/tmp}/$name.XXXXXX")
  free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
  if [ "$free_mb" -lt $((largest * 2 + 100)) ]; then
    echo "needs $((largest * 2 + 100)) MB free in $work, has $free_mb" >&2
    rm -rf "$work"
    exit 2
  fi
}
