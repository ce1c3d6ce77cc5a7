#!/bin/sh
# Run once the mailer's sessions are over: sets the clock, says in one line
# how it went, and goes on with the rest of the after-session work whatever
# merol said.
#
#   after-session.sh --consensus [mailer-log] [switches]
#       the first way: the links of the log that agree set the clock (add
#       /b for a binkd log)
#   after-session.sh <remote> [mailer-log] [switches]
#       the second: the last session with one remote sets it; a reading
#       older than a day is not applied (--max-age=24h)
#
# MEROL     the program to run (default: merol)
# FIDO_DIR  where the mailer log, lastclok.fil, clocksteps.txt and
#           MEROL.LOG are (default: the current directory)
#
# The right to set the clock comes from the caller: root, or a service
# with AmbientCapabilities=CAP_SYS_TIME (see merol.service). Where a time
# service (chronyd, ntpd, systemd-timesyncd) keeps the clock synchronized,
# merol leaves the clock to it and ends with 9: stop the service, or do not
# run merol. Scripts of sessions that end together may run at once: merol
# takes lastclok.lck in FIDO_DIR, so one of them applies a session and the
# others find nothing new (5).

MEROL=${MEROL:-merol}
FIDO_DIR=${FIDO_DIR:-.}

if [ $# -lt 1 ]; then
  echo "usage: after-session.sh --consensus|<remote> [mailer-log] [switches]" >&2
  exit 2
fi
if [ "$1" = --consensus ]; then
  who="the links"
else
  who=$1
  set -- "$@" --max-age=24h
fi

if cd "$FIDO_DIR"; then
  "$MEROL" "$@" /q /L
  status=$?
  # Each status is its own outcome: compare for equality, so that 9 (not
  # set) is never taken for 8 (set) as "8 or more" would.
  case $status in
    9) echo "merol: $who: clock NOT set, no right to set the time or a time service keeps it (9)" ;;
    8) echo "merol: $who: clock set (8)" ;;
    7) echo "merol: $who: not enough memory (7)" ;;
    6) echo "merol: $who: improper command line (6)" ;;
    5) echo "merol: $who: nothing new since the last set (5)" ;;
    4) echo "merol: $who: no session with the remote in the log (4)" ;;
    3) if [ "$who" = "the links" ]; then
         echo "merol: $who: too few links agree, the clock left alone (3)"
       else
         echo "merol: $who: sessions, but no time exchange in them (3)"
       fi ;;
    2) echo "merol: $who: a log could not be opened or written (2)" ;;
    1) echo "merol: $who: no remote given (1)" ;;
    0) echo "merol: $who: clocks agree, or the change was withheld (0)" ;;
    *) echo "merol: $who: unexpected exit status $status" ;;
  esac
else
  echo "merol: $who: cannot enter $FIDO_DIR, clock not checked"
fi

# The rest of the after-session work (tossing, scanning, ...) follows here.
exit 0
