#!/bin/bash
# Times merol-sim --consensus against merol-sim --links on generated binkd
# logs: the run copies the log to its working copy and scans it while it is
# copied, where the report only reads it.
#
# usage: bench/consensus.sh [merol-sim] [sizes in MB...]
#   env: PAIRS (alternating pairs per size, default 5), BENCH_DIR (where the
#        temporary directory goes, default /tmp)
#
# Per size: one log of 400 remotes (make_binkd_log.py), read once into the
# page cache; our clock a minute past its last line, so that the links read
# within the day are the candidates; each command runs once untimed, then
# the two alternate K L K L ...:
#   K: merol-sim --consensus binkd.log /b /n /q   (lock, copy, scan, selection)
#   L: merol-sim --links binkd.log /b             (the report, the selection)
# and the median wall time of each is printed with their ratio, the peak
# resident memory of each (the largest /usr/bin/time -f %M of three runs)
# and the run's status (with /n: 0 for a consensus, 3 for none). The
# simulated clock is a file; nothing touches the machine's clock.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-$here/../build/merol-sim}
[ $# -gt 0 ] && shift
sizes=${*:-1000}
pairs=${PAIRS:-5}

sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
[ -x "$sim" ] || { echo "no merol-sim at $sim" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

# shellcheck source=bench/lib.sh
. "$here/lib.sh"
# shellcheck disable=SC2086 # the sizes are words
bench_directory merol-consensus-bench $sizes
trap 'rm -rf "$work"' EXIT
cd "$work"
export MEROL_SIM_CLOCK=$work/clock TZ=UTC0

# The clock file is the run's own: each run starts from the same second.
run_consensus() {
  cp start clock
  status=0
  "$sim" --consensus binkd.log /b /n /q 2>/dev/null || status=$?
}
run_links() { cp start clock && "$sim" --links binkd.log /b >report; }

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, kernel $(uname -r)"
echo "directory: $work on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $1 ")" }')"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "merol-sim: $(basename "$(dirname "$sim")")/$(basename "$sim"), pairs per size: $pairs"
echo
printf '%-8s %11s %12s %9s %7s %13s %9s %6s\n' size bytes consensus_s links_s ratio consensus_KiB links_KiB status
for mb in $sizes; do
  python3 "$here/make_binkd_log.py" binkd.log "$mb"
  bytes=$(stat -c %s binkd.log)
  cat binkd.log >/dev/null
  # A minute past the last line, read as 2026 in UTC.
  last=$(tail -1 binkd.log | awk '{ print $2, $3, "2026", $4 }')
  echo $(($(date -u -d "$last" +%s) + 60)) >start
  run_links
  run_consensus
  consensus_rss=$(cp start clock && peak "$sim" --consensus binkd.log /b /n /q)
  links_rss=$(cp start clock && peak "$sim" --links binkd.log /b)
  : >k.times
  : >l.times
  for _ in $(seq "$pairs"); do
    t0=$(now); run_consensus; t1=$(now)
    elapsed "$t0" "$t1" >>k.times
    t0=$(now); run_links; t1=$(now)
    elapsed "$t0" "$t1" >>l.times
  done
  if compgen -G 'mrol*' >/dev/null; then echo "merol-sim left a working copy" >&2; exit 1; fi
  k=$(median <k.times)
  l=$(median <l.times)
  ratio=$(awk -v a="$k" -v b="$l" 'BEGIN { print a / b }')
  printf '%-8s %11s %12.4f %9.4f %7.3f %13s %9s %6s\n' "${mb}MB" "$bytes" "$k" "$l" "$ratio" "$consensus_rss" \
    "$links_rss" "$status"
  rm -f binkd.log report lastclok.fil clocksteps.txt
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
