#!/bin/bash
# Peak resident memory and wall time of merol-sim on a binkd log of sessions
# that never end, one of many remotes and an ordinary one, for a run and for
# --links, from /usr/bin/time -v.
#
# usage: bench/memory.sh [merol-sim] [other merol-sim...]
#   env: NEVER (sessions that never end, default 1500000), REMOTES (sessions
#        each with a remote of its own, default 500000), MB (size of the
#        ordinary log, default 1000), BENCH_DIR (default /tmp)
#
# Each program runs each command once in turn, three times over; the
# largest peak and the median time are printed. Merol runs with /n on a
# simulated clock file; nothing touches the machine's clock.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- "$here/../build/merol-sim"
sims=()
for sim in "$@"; do
  sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
  [ -x "$sim" ] || { echo "no merol-sim at $sim" >&2; exit 2; }
  sims+=("$sim")
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

work=$(mktemp -d "${BENCH_DIR:-/tmp}/merol-memory-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo 1798018113 >clock
export MEROL_SIM_CLOCK=$work/clock TZ=UTC0

python3 "$here/make_hostile_binkd_log.py" never.log never-ending "${NEVER:-1500000}"
python3 "$here/make_hostile_binkd_log.py" remotes.log many-remotes "${REMOTES:-500000}"
python3 "$here/make_binkd_log.py" ordinary.log "${MB:-1000}" --remote 2:250/1

# "peak_KiB seconds" of one command.
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>time.out || true
  awk -F': ' '/Maximum resident set size/ { kib = $2 }
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = p[n] + (n > 1 ? p[n - 1] * 60 : 0); }
    END { printf "%s %.2f\n", kib, s }' time.out
  rm -f lastclok.fil lastclok.lck mrol*
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-10s %-6s %12s %10s %8s  %s\n' log what bytes peak_KiB seconds merol-sim
for log in never.log remotes.log ordinary.log; do
  cat "$log" >/dev/null
  for what in run links; do
    for sim in "${sims[@]}"; do
      rm -f peaks times
      for _ in 1 2 3; do
        if [ "$what" = run ]; then r=$(measure "$sim" 2:250/1 "$log" /b /n /q); else r=$(measure "$sim" --links "$log" /b); fi
        echo "${r% *}" >>peaks
        echo "${r#* }" >>times
      done
      printf '%-10s %-6s %12s %10s %8s  %s\n' "${log%.log}" "$what" "$(stat -c %s "$log")" \
        "$(sort -g peaks | tail -1)" "$(median <times)" "$sim"
    done
  done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
