#!/bin/sh
# The one run of the real merol without /n: with CAP_SYS_TIME out of reach
# the set must be refused, ending with status 9 and saying why. The log's
# reading goes back 1 second from the clock as it stands, so even a set that
# wrongly went through would set the clock to the second it already shows.
# Where the kernel says the clock is synchronized (a time service keeps it,
# as on many CI machines), merol refuses before it even tries, and says so.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}
. "$top/tests/checks/lib/confine.sh"

if ! why=$(confinement_works 2>&1); then
  echo "40-refusal: skipped: $why"
  exit 0
fi

. "$top/tests/checks/lib/built.sh"
merol=$(built merol)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Ours is now, them one second earlier.
now=$(date +%s)
ours=$(printf '%08x' "$now")
them=$(printf '%08x' "$((now - 1))")
{
  echo ": 23 Dec 10:00:00 BINK Dialing 2:250/1 (555-0101)"
  echo "* 23 Dec 10:00:31 BINK Session with 2:250/1 Harbour Light BBS"
  echo "* 23 Dec 10:00:31 BINK  Merol: $ours / $them"
  echo "* 23 Dec 10:00:40 BINK End of session with 2:250/1"
} > binkley.log

status=0
LC_ALL=C timeout 30 sh -c '. "$1"; shift; confined "$@"' refusal "$top/tests/checks/lib/confine.sh" \
  "$merol" 2:250/1 binkley.log /Lrefusal.log </dev/null >out 2>err || status=$?

if [ "$status" -eq 77 ]; then
  echo "40-refusal: skipped: $(cat err)"
  exit 0
fi

failures=0
fail() { echo "40-refusal: $*" >&2; failures=$((failures + 1)); }

# Which refusal it was, merol's own console says; where systemd answers, it
# must agree with the kernel's word as timedatectl reads it.
if grep -qF "the clock is kept by a time service" out; then
  clock_state=synchronized
else
  clock_state=unsynchronized
fi
if kernel=$(timedatectl show -p NTPSynchronized --value 2>/dev/null); then
  case $kernel in
    yes) [ "$clock_state" = synchronized ] || fail "timedatectl says synchronized, merol did not" ;;
    no) [ "$clock_state" = unsynchronized ] || fail "timedatectl says unsynchronized, merol did not" ;;
  esac
fi
# A set a time service stops is not tried: no "can't" then.
if [ "$clock_state" = synchronized ]; then
  reason="the clock is kept by a time service"
  said="CMOS clock NOT updated .. $reason (9)"
  hint="chronyd, ntpd or systemd-timesyncd"
else
  reason="Operation not permitted"
  said="CMOS clock NOT updated .. can't set the clock: $reason (9)"
  hint="CAP_SYS_TIME"
fi

[ "$status" -eq 9 ] || fail "exit status $status, want 9"
grep -qxF "$said" out ||
  fail "no refusal line on the console ($reason, the clock read as $clock_state)"
grep -qxF "Difference from remote's clock = 1 second (less)" out ||
  fail "the reading is not the one second back"
grep -qF "$hint" err || fail "no hint naming $hint on standard error"
tr -d '\r' < refusal.log | grep -qxF "! Clock set failed - $reason" ||
  fail "no refusal record in the activity log"
[ ! -e lastclok.fil ] || fail "lastclok.fil written although the clock was not set"

if [ "$failures" -ne 0 ]; then
  echo "--- console"; cat out; echo "--- standard error"; cat err
  exit 1
fi
echo "40-refusal: ok (status 9, the clock read as $clock_state, refused: $reason)"
