#!/bin/bash
# Times merol-sim --links on generated mailer logs against a single run on
# the same log.
#
# usage: bench/links.sh [merol-sim] [sizes in MB...]
#   env: PAIRS (alternating pairs per size, default 9), CRLF=1 (CRLF line
#        ends), BENCH_DIR (where the temporary directory goes, default /tmp)
#
# Per size: one log with 400 remotes is generated (make_log.py) into a
# temporary directory and read once into the page cache; each command runs
# once untimed, then the two alternate A B A B ...:
#   A: merol-sim --links log            (both passes, the report)
#   B: merol-sim 2:250/1 log /n /q      (a single run, its working copy)
# and the median wall time of each is printed with their ratio, the peak
# resident memory of each (the largest /usr/bin/time -f %M of three runs),
# and how many remotes the report has rows for. The simulated clock is a
# file; nothing touches the machine's clock.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-$here/../build/merol-sim}
[ $# -gt 0 ] && shift
sizes=${*:-100}
pairs=${PAIRS:-9}
remote=2:250/1
crlf=()
ends=LF
if [ "${CRLF:-0}" = 1 ]; then crlf=(--crlf); ends=CRLF; fi

sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
[ -x "$sim" ] || { echo "no merol-sim at $sim" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

# shellcheck source=bench/lib.sh
. "$here/lib.sh"
# shellcheck disable=SC2086 # the sizes are words
bench_directory merol-links-bench $sizes
trap 'rm -rf "$work"' EXIT
cd "$work"
echo 1700000000 >clock
export MEROL_SIM_CLOCK=$work/clock TZ=UTC0

run_links() { "$sim" --links log >report; }
run_single() { "$sim" "$remote" log /n /q; }

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, kernel $(uname -r)"
echo "directory: $work on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $1 ")" }')"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "merol-sim: $(basename "$(dirname "$sim")")/$(basename "$sim")"
echo "pairs per size: $pairs, line ends: $ends, single run: $remote /n /q"
echo
printf '%-8s %11s %5s %9s %9s %7s %10s %10s\n' size bytes rows links_s single_s ratio links_KiB single_KiB
for mb in $sizes; do
  python3 "$here/make_log.py" log "$mb" --remote "$remote" "${crlf[@]}"
  bytes=$(stat -c %s log)
  cat log >/dev/null
  run_links
  cp report first-report
  status=0
  run_single || status=$?
  [ "$status" = 0 ] || { echo "the single run ended with $status" >&2; exit 1; }
  rows=$(awk 'NR > 1 && NF == 0 { exit } NR > 1 { n++ } END { print n + 0 }' report)
  links_rss=$(peak "$sim" --links log)
  single_rss=$(peak "$sim" "$remote" log /n /q)
  : >a.times
  : >b.times
  for _ in $(seq "$pairs"); do
    t0=$(now); run_links; t1=$(now)
    elapsed "$t0" "$t1" >>a.times
    cmp -s report first-report || { echo "the report changed between runs" >&2; exit 1; }
    t0=$(now); run_single; t1=$(now)
    elapsed "$t0" "$t1" >>b.times
  done
  if compgen -G 'mrol*' >/dev/null; then echo "merol-sim left a working copy" >&2; exit 1; fi
  a=$(median <a.times)
  b=$(median <b.times)
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')
  printf '%-8s %11s %5s %9.4f %9.4f %7.3f %10s %10s\n' "${mb}MB" "$bytes" "$rows" "$a" "$b" "$ratio" \
    "$links_rss" "$single_rss"
  rm -f log report first-report
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
