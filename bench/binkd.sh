#!/bin/bash
# Times merol-sim /b on generated binkd logs against cp alone, and
# merol-sim --links /b against the single run, in several time zones.
#
# usage: bench/binkd.sh [merol-sim] [sizes in MB...]
#   env: PAIRS (alternating rounds per log, default 7),
#        SHAPES (default "present last": the remote in 2% of the sessions,
#          or only in its last one),
#        ZONES (default "unset UTC Europe/Berlin"; unset runs with TZ
#          unset, so the C library reads /etc/localtime),
#        BEFORE (another merol-sim, e.g. a build of an earlier commit, timed
#          as A0 in the same rounds), LINKS=0 (leave --links out),
#        BENCH_DIR (where the temporary directory goes, default /tmp)
#
# Per log and zone: each command runs once untimed, then they alternate
# A0 A L C A0 A L C ... and the median wall seconds of each are printed with
# the ratios, the peak resident memory of A (the largest /usr/bin/time -f %M
# of three runs) and the machine's load average over the last minute as the
# row ends (the machine may be shared). Merol runs with /n on a simulated
# clock file; nothing touches the machine's clock.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-$here/../build/merol-sim}
[ $# -gt 0 ] && shift
sizes=${*:-100}
pairs=${PAIRS:-7}
shapes=${SHAPES:-present last}
zones=${ZONES:-unset UTC Europe/Berlin}
links=${LINKS:-1}
remote=2:250/1

sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
[ -x "$sim" ] || { echo "no merol-sim at $sim" >&2; exit 2; }
before=${BEFORE:-}
if [ -n "$before" ]; then
  before=$(cd "$(dirname "$before")" && pwd)/$(basename "$before")
  [ -x "$before" ] || { echo "no merol-sim at $before" >&2; exit 2; }
fi

work=$(mktemp -d "${BENCH_DIR:-/tmp}/merol-binkd-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo 1798018113 >clock
export MEROL_SIM_CLOCK=$work/clock

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { echo "${EPOCHREALTIME/,/.}"; }
in_zone() {
  if [ "$zone" = unset ]; then env -u TZ "$@"; else env TZ="$zone" "$@"; fi
}
run_merol() { in_zone "$sim" "$remote" binkd.log /b /n /q || true; }
run_before() { in_zone "$before" "$remote" binkd.log /b /n /q || true; }
run_links() { in_zone "$sim" --links binkd.log /b >report || true; }
run_cp() { cp binkd.log copy && rm copy; }
timed() {
  local into=$1 t0 t1
  shift
  t0=$(now)
  "$@"
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }' >>"$into"
}
peak() {
  local most=0 r
  for _ in 1 2 3; do
    r=$(in_zone /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    [ "$r" -gt "$most" ] && most=$r
  done
  echo "$most"
}

printf '%-5s %-8s %-14s %8s %8s %8s %8s %7s %7s %7s %7s %5s\n' \
  MB shape zone A0_s A_s L_s C_s A/C A0/A L/A A_KiB load
for size in $sizes; do
  for shape in $shapes; do
    flag=()
    [ "$shape" = last ] && flag=(--only-last)
    python3 "$here/make_binkd_log.py" binkd.log "$size" --remote "$remote" "${flag[@]}"
    cat binkd.log >/dev/null
    for zone in $zones; do
      rm -f a0.t a.t l.t c.t lastclok.fil merol.log
      run_merol; run_cp
      [ -n "$before" ] && run_before
      [ "$links" = 1 ] && run_links
      for _ in $(seq "$pairs"); do
        [ -n "$before" ] && timed a0.t run_before
        timed a.t run_merol
        [ "$links" = 1 ] && timed l.t run_links
        timed c.t run_cp
      done
      a=$(median <a.t)
      c=$(median <c.t)
      a0=-; l=-; a0r=-; lr=-
      [ -n "$before" ] && { a0=$(median <a0.t | xargs printf "%.3f"); a0r=$(awk -v x="$a0" -v y="$a" 'BEGIN { printf "%.2f", x / y }'); }
      [ "$links" = 1 ] && { l=$(median <l.t | xargs printf "%.3f"); lr=$(awk -v x="$l" -v y="$a" 'BEGIN { printf "%.2f", x / y }'); }
      kib=$(peak "$sim" "$remote" binkd.log /b /n /q)
      printf '%-5s %-8s %-14s %8s %8.3f %8s %8.3f %7.2f %7s %7s %7s %5s\n' "$size" "$shape" "$zone" \
        "$a0" "$a" "$l" "$c" "$(awk -v x="$a" -v y="$c" 'BEGIN { print x / y }')" "$a0r" "$lr" \
        "$kib" "$(cut -d' ' -f1 /proc/loadavg)"
    done
  done
done
