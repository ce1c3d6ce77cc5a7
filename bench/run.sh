#!/bin/bash
# Times merol-sim on generated mailer logs against cp + grep on the same file.
#
# usage: bench/run.sh [merol-sim] [sizes in MB...]
#   env: PAIRS (alternating pairs per size, default 7), CRLF=1 (CRLF line
#        ends), BENCH_DIR (where the temporary directory goes, default /tmp)
#
# Per size: one log is generated into a temporary directory, read once into
# the page cache, each command runs once untimed, then the two alternate
# A B A B ... and the median wall time of each is printed with their ratio
# and Merol's peak resident memory. Everything runs in that one directory,
# which is removed at the end. Merol runs with /n on a simulated clock file.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-$here/../build/merol-sim}
[ $# -gt 0 ] && shift
sizes=${*:-10 100 1000}
pairs=${PAIRS:-7}
remote=2:250/1
crlf=()
ends=LF
if [ "${CRLF:-0}" = 1 ]; then crlf=(--crlf); ends=CRLF; fi

sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
[ -x "$sim" ] || { echo "no merol-sim at $sim" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

# Sizes may be fractional: 1073.741824 is 1 GiB.
largest=$(printf '%s\n' $sizes | sort -g | tail -1)
largest=${largest%.*}
work=$(mktemp -d "${BENCH_DIR:-/tmp}/merol-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt $((largest * 3 + 100)) ]; then
  echo "needs $((largest * 3 + 100)) MB free in $work, has $free_mb" >&2
  exit 2
fi
cd "$work"
echo 1700000000 >clock
export MEROL_SIM_CLOCK=$work/clock TZ=UTC0

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { echo "${EPOCHREALTIME/,/.}"; }

run_merol() { "$sim" "$remote" log /n /q; }
# The count goes to a file: with its output on /dev/null GNU grep stops at
# the first match instead of reading the whole copy.
run_tools() { cp log copy && grep -F -c "$remote" copy >count && rm copy; }

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, kernel $(uname -r)"
echo "directory: $work on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $1 ")" }')"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "merol-sim: $sim"
echo "pairs per size: $pairs, line ends: $ends, remote: $remote"
echo "merol-sim --version peak RSS: $(/usr/bin/time -f %M "$sim" --version 2>&1 >/dev/null | tail -1) KiB"
echo
printf '%-8s %14s %12s %12s %7s %10s %7s\n' size bytes merol_s cp+grep_s ratio rss_KiB status
results=()
for mb in $sizes; do
  python3 "$here/make_log.py" log "$mb" --remote "$remote" "${crlf[@]}"
  bytes=$(stat -c %s log)
  cat log >/dev/null
  status=0
  run_merol || status=$?
  run_tools
  rss=0
  for _ in 1 2 3; do
    r=$(/usr/bin/time -f %M "$sim" "$remote" log /n /q 2>&1 >/dev/null | tail -1)
    [ "$r" -gt "$rss" ] && rss=$r
  done
  : >a.times
  : >b.times
  for _ in $(seq "$pairs"); do
    t0=$(now); s=0; run_merol || s=$?; t1=$(now)
    [ "$s" = "$status" ] || { echo "merol-sim gave status $s, first $status" >&2; exit 1; }
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }' >>a.times
    t0=$(now); run_tools; t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }' >>b.times
  done
  if compgen -G 'mrol*' >/dev/null; then echo "merol-sim left a working copy" >&2; exit 1; fi
  a=$(median <a.times)
  b=$(median <b.times)
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')
  printf '%-8s %14s %12.4f %12.4f %7.3f %10s %7s\n' "${mb}MB" "$bytes" "$a" "$b" "$ratio" "$rss" "$status"
  results+=("$mb $a")
  rm -f log copy count mrol*
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
# Linear cost: each size's Merol time over the time at the size before.
for ((i = 1; i < ${#results[@]}; ++i)); do
  read -r m0 t0 <<<"${results[i - 1]}"
  read -r m1 t1 <<<"${results[i]}"
  printf 'merol %sMB / %sMB time: %.2f\n' "$m1" "$m0" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b / a }')"
done
