#!/bin/bash
# Times merol-sim on generated mailer logs against cp + grep and cp alone on
# the same file.
#
# usage: bench/run.sh [merol-sim] [sizes in MB...]
#   env: PAIRS (alternating rounds per log, default 7),
#        ENDS (line ends to try, default "LF CRLF"),
#        SHAPES (default "present last": the remote in 2% of the sessions,
#          or only in its last one),
#        BENCH_DIRS (directories to measure in, one per file system, default
#          /tmp; give a second one, e.g. on a tmpfs, to measure there too),
#        STAGES=1 (also where the time goes, by perf, one run of each),
#        BEFORE (another merol-sim, e.g. a build of an earlier commit, timed
#          as A0 in the same rounds, so that both meet the same load)
#
# Per log: it is generated once, copied into each directory, read once into
# the page cache, each command runs once untimed, then the three alternate
# A B C A B C ... and the median wall, user and system seconds of each are
# printed with the ratios and Merol's peak resident memory. Everything runs
# in one temporary directory per file system, removed at the end. Merol runs
# with /n on a simulated clock file.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-$here/../build/merol-sim}
[ $# -gt 0 ] && shift
sizes=${*:-10 100 1000}
pairs=${PAIRS:-7}
ends_list=${ENDS:-LF CRLF}
shapes=${SHAPES:-present last}
dirs=${BENCH_DIRS:-/tmp}
remote=2:250/1

sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
[ -x "$sim" ] || { echo "no merol-sim at $sim" >&2; exit 2; }
before=${BEFORE:-}
if [ -n "$before" ]; then
  before=$(cd "$(dirname "$before")" && pwd)/$(basename "$before")
  [ -x "$before" ] || { echo "no merol-sim at $before" >&2; exit 2; }
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)" >&2; exit 2; }
if [ "${STAGES:-0}" = 1 ] && ! command -v perf >/dev/null; then
  echo "STAGES=1 needs perf (apt-get install -y linux-perf)" >&2
  exit 2
fi

# Sizes may be fractional: 1073.741824 is 1 GiB.
largest=$(printf '%s\n' $sizes | sort -g | tail -1)
largest=${largest%.*}
works=()
trap 'rm -rf "${works[@]}"' EXIT
for dir in $dirs; do
  work=$(mktemp -d "$dir/merol-bench.XXXXXX")
  works+=("$work")
  free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
  need=$((largest * 3 + 100))
  if [ "$free_mb" -lt "$need" ]; then
    echo "needs $need MB free in $work, has $free_mb" >&2
    exit 2
  fi
  echo 1700000000 >"$work/clock"
done
export TZ=UTC0

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { echo "${EPOCHREALTIME/,/.}"; }
# The shell's children's user and system seconds so far ("0m0.123s"); times
# is asked in this shell, not in a pipeline's.
children_cpu() {
  times >times.out
  awk 'NR == 2 { gsub(/s/, ""); split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2], s[1] * 60 + s[2] }' times.out
}

run_merol() { "$sim" "$remote" log /n /q; }
run_before() { "$before" "$remote" log /n /q; }
# The count goes to a file: with its output on /dev/null GNU grep stops at
# the first match instead of reading the whole copy.
run_tools() { cp log copy && grep -F -c "$remote" copy >count && rm copy; }
run_cp() { cp log copy && rm copy; }

# Runs a command, appending "wall user sys" to the file named first.
# Returns the command's status.
timed() {
  local into=$1 t0 t1 status=0
  shift
  children_cpu >cpu0
  t0=$(now)
  "$@" || status=$?
  t1=$(now)
  children_cpu >cpu1
  awk -v a="$t0" -v b="$t1" '
    NR == FNR { u0 = $1; s0 = $2; next }
    { printf "%.6f %.3f %.3f\n", b - a, $1 - u0, $2 - s0 }' cpu0 cpu1 >>"$into"
  return "$status"
}

column_median() { awk -v k="$2" '{ print $k }' "$1" | median; }

# One run under perf: per process or thread, user and system seconds, and
# the system seconds spent in the calls that matter, from samples every
# 0.1 ms of CPU time.
stages() {
  local label=$1 total
  shift
  perf record -q -g -e task-clock -c 100000 -o perf.data -- "$@" >/dev/null 2>&1 || true
  perf report -i perf.data -n --stdio --no-children --sort comm,dso -g none 2>/dev/null >perf.self
  total=$(awk '!/^#/ && NF >= 4 { n += $2 } END { print n + 0 }' perf.self)
  awk -v label="$label" '
    /^#/ || NF < 4 { next }
    { comm = $3; seen[comm] = 1; if ($4 == "[kernel.kallsyms]") sys[comm] += $2; else usr[comm] += $2 }
    END { for (c in seen) printf "  %-6s %-11s user %6.3f  sys %6.3f\n", label, c, usr[c] / 1e4, sys[c] / 1e4 }' \
    perf.self | sort
  perf report -i perf.data -n --stdio --children --sort comm,sym -g none 2>/dev/null |
    awk -v label="$label" -v total="$total" '
      $NF ~ /^__(x64|se)_sys_(copy_file_range|pread64|read|write|unlink|unlinkat)$/ {
        call = $NF; sub(/^__(x64|se)_sys_/, "", call); key = $4 " " call; share = $1 + 0
        if (share > best[key]) best[key] = share }
      END { for (k in best) { split(k, p, " ")
              printf "  %-6s %-11s   of which %-15s %6.3f\n", label, p[1], p[2], best[k] / 100 * total / 1e4 } }' |
    sort
  rm -f perf.data perf.self
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, kernel $(uname -r)"
for work in "${works[@]}"; do
  echo "directory: $work on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $1 ")" }')"
done
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "merol-sim: $(basename "$(dirname "$sim")")/$(basename "$sim")"
echo "rounds per log: $pairs, remote: $remote"
echo "merol-sim --version peak RSS: $(/usr/bin/time -f %M "$sim" --version 2>&1 >/dev/null | tail -1) KiB"
echo "A: merol-sim $remote log /n /q   B: cp log copy && grep -F -c $remote copy >count && rm copy"
echo "C: cp log copy && rm copy        seconds are medians; user and sys of A and C"
[ -z "$before" ] || echo "A0: $before $remote log /n /q"
echo
printf '%-6s %-7s %-4s %-8s %10s %8s %8s %8s %6s %6s %6s %6s %6s %6s %7s %3s' \
  fs shape ends size bytes A_s B_s C_s A/B A/C A_usr A_sys C_usr C_sys rss_KiB st
if [ -n "$before" ]; then printf ' %8s %6s\n' A0_s A0/C; else echo; fi
results=()
breakdown=()
for shape in $shapes; do
  shape_flag=()
  [ "$shape" = last ] && shape_flag=(--only-last)
  for ends in $ends_list; do
    ends_flag=()
    [ "$ends" = CRLF ] && ends_flag=(--crlf)
    for mb in $sizes; do
      python3 "$here/make_log.py" "${works[0]}/log" "$mb" --remote "$remote" "${ends_flag[@]}" "${shape_flag[@]}"
      for work in "${works[@]}"; do
        cd "$work"
        [ "$work" = "${works[0]}" ] || cp "${works[0]}/log" log
        fs=$(df -PT . | awk 'NR == 2 { print $2 }')
        export MEROL_SIM_CLOCK=$work/clock
        bytes=$(stat -c %s log)
        cat log >/dev/null
        status=0
        run_merol || status=$?
        [ -z "$before" ] || run_before || true
        run_tools
        run_cp
        rss=0
        for _ in 1 2 3; do
          r=$(/usr/bin/time -f %M "$sim" "$remote" log /n /q 2>&1 >/dev/null | tail -1)
          [ "$r" -gt "$rss" ] && rss=$r
        done
        : >a.times
        : >b.times
        : >c.times
        : >a0.times
        for _ in $(seq "$pairs"); do
          s=0
          timed a.times run_merol || s=$?
          [ "$s" = "$status" ] || { echo "merol-sim gave status $s, first $status" >&2; exit 1; }
          [ -z "$before" ] || timed a0.times run_before || true
          timed b.times run_tools
          timed c.times run_cp
        done
        if compgen -G 'mrol*' >/dev/null; then echo "merol-sim left a working copy" >&2; exit 1; fi
        a=$(column_median a.times 1)
        b=$(column_median b.times 1)
        c=$(column_median c.times 1)
        printf '%-6s %-7s %-4s %-8s %10s %8.4f %8.4f %8.4f %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f %7s %3s' \
          "$fs" "$shape" "$ends" "${mb}MB" "$bytes" "$a" "$b" "$c" \
          "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$(awk -v a="$a" -v c="$c" 'BEGIN { print a / c }')" \
          "$(column_median a.times 2)" "$(column_median a.times 3)" \
          "$(column_median c.times 2)" "$(column_median c.times 3)" "$rss" "$status"
        if [ -n "$before" ]; then
          a0=$(column_median a0.times 1)
          printf ' %8.4f %6.3f\n' "$a0" "$(awk -v a="$a0" -v c="$c" 'BEGIN { print a / c }')"
        else
          echo
        fi
        results+=("$work $fs $shape $ends $mb $a")
        if [ "${STAGES:-0}" = 1 ] && [ "${mb%.*}" = "$largest" ]; then
          breakdown+=("$fs $shape $ends ${mb}MB:")
          while IFS= read -r line; do breakdown+=("$line"); done < <(
            stages merol "$sim" "$remote" log /n /q
            stages cp sh -c 'cp log copy && rm copy'
          )
        fi
        rm -f copy count mrol* ./*.times cpu0 cpu1 times.out
        [ "$work" = "${works[0]}" ] || rm -f log
        cd - >/dev/null
      done
      rm -f "${works[0]}/log"
    done
  done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
# Linear cost: each size's Merol time over the time at the size before, in
# the same directory with the same log shape and line ends.
declare -A before
for result in "${results[@]}"; do
  read -r w f s e m t <<<"$result"
  if [ -n "${before[$w $s $e]:-}" ]; then
    read -r m0 t0 <<<"${before[$w $s $e]}"
    printf 'merol %s %s %s %sMB / %sMB time: %.2f\n' "$f" "$s" "$e" "$m" "$m0" \
      "$(awk -v a="$t0" -v b="$t" 'BEGIN { print b / a }')"
  fi
  before[$w $s $e]="$m $t"
done
if [ ${#breakdown[@]} -gt 0 ]; then
  echo
  echo "where the time goes (perf, one run each, seconds of CPU; merol-copy is the copying thread):"
  printf '%s\n' "${breakdown[@]}"
fi
