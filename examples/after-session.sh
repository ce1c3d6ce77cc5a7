#!/bin/sh
# Run once the mailer's sessions are over: sets the clock from the last
# session with the remote, says in one line how it went, and goes on with
# the rest of the after-session work whatever merol said.
#
#   after-session.sh <remote> [mailer-log] [switches]
#
# MEROL     the program to run (default: merol)
# FIDO_DIR  where the mailer log, lastclok.fil and MEROL.LOG are
#           (default: the current directory)
#
# The right to set the clock comes from the caller: root, or a service
# with AmbientCapabilities=CAP_SYS_TIME (see merol.service).

MEROL=${MEROL:-merol}
FIDO_DIR=${FIDO_DIR:-.}

if [ $# -lt 1 ]; then
  echo "usage: after-session.sh <remote> [mailer-log] [switches]" >&2
  exit 2
fi
remote=$1

if cd "$FIDO_DIR"; then
  "$MEROL" "$@" /q /L
  status=$?
  # Each status is its own outcome: compare for equality, so that 9 (not
  # set) is never taken for 8 (set) as "8 or more" would.
  if [ "$status" -eq 9 ]; then
    echo "merol: $remote: clock NOT set, no right to set the time (9)"
  elif [ "$status" -eq 8 ]; then
    echo "merol: $remote: clock set (8)"
  elif [ "$status" -eq 7 ]; then
    echo "merol: $remote: not enough memory (7)"
  elif [ "$status" -eq 6 ]; then
    echo "merol: $remote: improper command line (6)"
  elif [ "$status" -eq 5 ]; then
    echo "merol: $remote: nothing new since the last set (5)"
  elif [ "$status" -eq 4 ]; then
    echo "merol: $remote: no session with the remote in the log (4)"
  elif [ "$status" -eq 3 ]; then
    echo "merol: $remote: sessions, but no time exchange in them (3)"
  elif [ "$status" -eq 2 ]; then
    echo "merol: $remote: a log could not be opened or written (2)"
  elif [ "$status" -eq 1 ]; then
    echo "merol: $remote: no remote given (1)"
  elif [ "$status" -eq 0 ]; then
    echo "merol: $remote: clocks agree, or the change was withheld (0)"
  else
    echo "merol: $remote: unexpected exit status $status"
  fi
else
  echo "merol: $remote: cannot enter $FIDO_DIR, clock not checked"
fi

# The rest of the after-session work (tossing, scanning, ...) follows here.
exit 0
