#!/bin/sh
# The example after-session script: shellcheck clean, and one pass over its
# branches against merol-sim (never the real clock) on the shipped log.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}

. "$top/tests/checks/lib/packages.sh"
need 10-examples shellcheck:shellcheck
shellcheck -s sh examples/after-session.sh

. "$top/tests/checks/lib/built.sh"
sim=$(built merol-sim)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fido" "$work/empty" "$work/consensus"
cp examples/binkley.log "$work/fido/"
cp examples/binkley.log "$work/consensus/"
echo 1797996753 > "$work/clock"

failures=0
# expect <expected line> <FIDO_DIR> <after-session arguments...>
expect() {
  want=$1 dir=$2
  shift 2
  got=$(MEROL="$sim" FIDO_DIR="$dir" MEROL_SIM_CLOCK="$work/clock" TZ=UTC0 \
        timeout 30 sh examples/after-session.sh "$@" </dev/null 2>/dev/null) && status=0 || status=$?
  if [ "$got" != "$want" ] || [ "$status" -ne 0 ]; then
    printf '10-examples: after-session.sh %s\n  want: %s\n  got:  %s (status %s)\n' "$*" "$want" "$got" "$status" >&2
    failures=$((failures + 1))
  fi
}

# In this order: the runs that set nothing, then the first run sets the
# clock, the second finds nothing new, and so does one naming a remote read
# before that step.
expect "merol: 2:250/9: clocks agree, or the change was withheld (0)" "$work/fido" 2:250/9 binkley.log /n
expect "merol: 2:250/9: a log could not be opened or written (2)" "$work/empty" 2:250/9
expect "merol: 2:250/9: cannot enter $work/none, clock not checked" "$work/none" 2:250/9
MEROL_SIM_REFUSE_SET=1 expect "merol: 2:250/9: clock NOT set, no right to set the time or a time service keeps it (9)" "$work/fido" 2:250/9
MEROL_SIM_SYNCED=1 expect "merol: 2:250/9: clock NOT set, no right to set the time or a time service keeps it (9)" "$work/fido" 2:250/9
expect "merol: 2:250/3: sessions, but no time exchange in them (3)" "$work/fido" 2:250/3
expect "merol: 9:9/9: no session with the remote in the log (4)" "$work/fido" 9:9/9
expect "merol: 2:250/1: clock set (8)" "$work/fido" 2:250/1
expect "merol: 2:250/1: nothing new since the last set (5)" "$work/fido" 2:250/1
expect "merol: 2:250/9: nothing new since the last set (5)" "$work/fido" 2:250/9

# The set moved the simulated clock by the difference of 75 seconds plus 1
# and recorded the remote's time; the refused set recorded nothing.
[ "$(cat "$work/clock")" = 1797996829 ] ||
  { echo "10-examples: clock at $(cat "$work/clock"), want 1797996829" >&2; failures=$((failures + 1)); }
[ "$(cat "$work/fido/lastclok.fil")" = 1797995612 ] ||
  { echo "10-examples: lastclok.fil holds $(cat "$work/fido/lastclok.fil")" >&2; failures=$((failures + 1)); }
grep -q "$(printf '^# ElvlXit status (8)\r$')" "$work/fido/MEROL.LOG" ||
  { echo "10-examples: MEROL.LOG lacks the record of the set" >&2; failures=$((failures + 1)); }

grep -q '^step before=1797996753 after=1797996829 change=+75 ' "$work/fido/clocksteps.txt" ||
  { echo "10-examples: clocksteps.txt lacks the step" >&2; failures=$((failures + 1)); }

# The first way: the links that agree, on a clock of its own; then nothing
# new since its step. Naming 1:234/7, read ten days ago, passes --max-age.
echo 1797996753 > "$work/clock"
expect "merol: the links: clock set (8)" "$work/consensus" --consensus
expect "merol: the links: nothing new since the last set (5)" "$work/consensus" --consensus
[ "$(cat "$work/clock")" = 1797996829 ] ||
  { echo "10-examples: --consensus moved the clock to $(cat "$work/clock")" >&2; failures=$((failures + 1)); }
expect "merol: 1:234/7: nothing new since the last set (5)" "$work/empty" 1:234/7 "$top/examples/binkley.log"

# The e2e tests' copy of the shipped log is the log.
python3 - "$top/tests/support/example_log.h" examples/binkley.log <<'EOF2' ||
import ast, sys
header, log = open(sys.argv[1]).read(), open(sys.argv[2]).read()
body = header[header.index("kExampleLog =") + len("kExampleLog ="):header.rindex(";")]
sys.exit(0 if "".join(ast.literal_eval(line.strip()) for line in body.strip().splitlines()) == log else 1)
EOF2
  { echo "10-examples: tests/support/example_log.h is not examples/binkley.log" >&2; failures=$((failures + 1)); }

# The links report on the shipped log, as the manual shows it: a verdict of
# each kind, and what --consensus would take.
want_links='remote   readings  last reading      offset  median 7 d  verdict
1:234/7         1  2026-12-12 21:10     +70           -  stale
2:250/1         2  2026-12-23 03:12     +75         +75  agrees
2:250/5         1  2026-12-23 02:55     +77         +77  agrees
2:250/7         1  2026-12-23 03:07     +72         +72  agrees
2:250/9         1  2026-12-23 03:11     +46         +46  disagrees by 29 s
2:251/4         1  2026-12-23 02:51   +3675       +3675  off by 1 h

consensus: +75 s, the median of the last offsets of 5 remotes read within 7 days of 2026-12-23 03:12
best to name: 2:250/1 (2 readings within those 7 days)
sessions without a reading: 2:250/3

--consensus: links read within 24 h that agree within 10 s, 3 at least:
S link     last reading         offset  state
? 1:234/7  2026-12-12 21:10:37     +70  stale
* 2:250/1  2026-12-23 03:12:17     +75  used
? 2:250/3  -                         -  no exchange line in its sessions
* 2:250/5  2026-12-23 02:55:33     +77  used
* 2:250/7  2026-12-23 03:07:33     +72  used
x 2:250/9  2026-12-23 03:11:19     +46  disagrees by 29 s
x 2:251/4  2026-12-23 02:51:16   +3675  disagrees by 3600 s

consensus: +75 s, the median of 3 of 5 links (2:250/1, 2:250/5, 2:250/7)'
echo 1797996753 > "$work/clock"
got_links=$(cd examples && MEROL_SIM_CLOCK="$work/clock" TZ=UTC0 "$sim" --links binkley.log) ||
  { echo "10-examples: merol-sim --links binkley.log failed" >&2; failures=$((failures + 1)); }
[ "$got_links" = "$want_links" ] ||
  { printf '10-examples: merol-sim --links binkley.log printed\n%s\n' "$got_links" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "10-examples: ok"
