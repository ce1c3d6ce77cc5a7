#!/bin/sh
# A real binkd peer: two binkd nodes on 127.0.0.1, the answering one with its
# clock moved by libfaketime, the calling one polling it once. merol-sim /b
# then reads the calling node's binkd.log and must move its simulated clock
# by what libfaketime put between the nodes, and refuse the reading when run
# in a zone other than binkd's. Nothing leaves loopback, no
# name is looked up, and only the nodes started here are stopped.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}
name=50-binkd-peer

# Every step is bounded by what is left of the check's three minutes.
deadline=$(($(date +%s) + 170))
# within <seconds>: the lesser of those and what is left, at least 1
within() {
  left=$((deadline - $(date +%s)))
  [ "$left" -lt "$1" ] || left=$1
  [ "$left" -gt 0 ] || left=1
  echo "$left"
}

skip() {
  echo "$name: skipped ($*)"
  exit 0
}

# A policy that denies service starts, made only where none exists.
policy=/usr/sbin/policy-rc.d
made_policy=
work=$(mktemp -d)
cleanup() {
  stop_nodes
  if [ -n "$made_policy" ]; then rm -f "$policy"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Process ids of the nodes this test started, to stop them by id only.
started=
stop_nodes() {
  for pid in $started; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $started; do
    wait "$pid" 2>/dev/null || true
  done
  started=
}

# The nodes fork a process per session; any that outlived its node is
# stopped by the id that its own log lines carry.
stop_sessions() {
  pids=$(sed -n 's/^. .. ... ..:..:.. \[\([0-9]*\)\].*/\1/p' "$1"/*/binkd.log 2>/dev/null | sort -u)
  for pid in $pids; do
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = binkd ] &&
      tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$1/"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}

faketime_library() {
  for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    if [ -f "$lib" ]; then
      echo "$lib"
      return 0
    fi
  done
  return 1
}

binkd_program() {
  command -v binkd 2>/dev/null || { [ -x /usr/sbin/binkd ] && echo /usr/sbin/binkd; }
}

binkd_pids() {
  if command -v pgrep >/dev/null 2>&1; then
    pgrep -x binkd || true
  else
    for dir in /proc/[0-9]*; do
      [ "$(cat "$dir/comm" 2>/dev/null)" = binkd ] && echo "${dir#/proc/}"
    done
    true
  fi
}

# The package would start binkd on all interfaces with its sample
# configuration, now and at every boot: starts are denied while it installs,
# its service is disabled afterwards, and a daemon that runs all the same is
# stopped. Only the packaged daemon is touched: its command line names the
# packaged configuration.
stop_packaged_daemon() {
  if command -v systemctl >/dev/null 2>&1; then
    if timeout 10 systemctl is-active --quiet binkd 2>/dev/null; then
      timeout 30 systemctl stop binkd >/dev/null 2>&1 || true
    fi
    timeout 10 systemctl disable binkd >/dev/null 2>&1 || true
  fi
  if command -v update-rc.d >/dev/null 2>&1; then
    timeout 10 update-rc.d binkd disable >/dev/null 2>&1 || true
  fi
  for pid in $(binkd_pids); do
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q '/etc/binkd/'; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}

install_peers() {
  packages=
  binkd_program >/dev/null || packages=" binkd"
  faketime_library >/dev/null || packages="$packages faketime"
  [ -n "$packages" ] || return 0
  # Installing binkd writes a policy-rc.d and stops its service: only when asked.
  [ "${MEROL_HOST_CHECKS:-}" = 1 ] || skip "needs$packages (MEROL_HOST_CHECKS=1 installs it)"
  [ "$(id -u)" -eq 0 ] || return 1
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && made_policy=yes
  fi
  # shellcheck disable=SC2086 # the package names are words of their own
  DEBIAN_FRONTEND=noninteractive timeout "$(within 60)" apt-get install -y --no-install-recommends \
    $packages >/dev/null 2>&1 ||
    { timeout "$(within 30)" apt-get update >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive timeout "$(within 60)" apt-get install -y --no-install-recommends $packages \
        >/dev/null 2>&1; } || true
  if [ -n "$made_policy" ]; then
    rm -f "$policy"
    made_policy=
  fi
  # A binkd that was here before is its owner's, service and all.
  case "$packages " in *" binkd "*) stop_packaged_daemon ;; esac
  binkd_program >/dev/null && faketime_library >/dev/null
}

install_peers || skip "binkd or libfaketime is missing and could not be installed"
binkd=$(binkd_program)
faketime=$(faketime_library)
"$binkd" -v >/dev/null 2>&1 || skip "$binkd does not run"

. "$top/tests/checks/lib/built.sh"
sim=$(built merol-sim)

# A listening TCP socket on 127.0.0.1:<port>, from the kernel's own table.
listening() {
  hex=$(printf '%04X' "$1")
  grep -q "^ *[0-9]*: 0100007F:$hex 00000000:0000 0A " /proc/net/tcp 2>/dev/null
}

# Two ports that nothing listens on yet, away from binkd's own 24554.
ports=
for first in 24601 24611 24621 24631; do
  if ! listening "$first" && ! listening $((first + 1)); then
    ports="$first $((first + 1))"
    break
  fi
done
[ -n "$ports" ] || skip "no free pair of ports among 24601-24632"
# shellcheck disable=SC2086 # two words
set -- $ports
answer_port=$1 call_port=$2
[ -r /proc/net/tcp ] || skip "/proc/net/tcp cannot be read to see the answering node listen"

answer_address=2:5020/2
call_address=2:5020/1

# node_config <dir> <own address> <own port> <other address> <other port>
node_config() {
  mkdir -p "$1/outb" "$1/inb"
  cat >"$1/binkd.cfg" <<EOF
log $1/binkd.log
loglevel 4
conlog 0
domain fidonet $1/outb 2
address $2@fidonet
sysname "Merol peer test"
location "127.0.0.1"
sysop "Merol"
nodeinfo TCP,BINKP
iport $3
oport $3
listen 127.0.0.1:$3
inbound $1/inb
inbound-nonsecure $1/inb
timeout 10s
connect-timeout 5s
try 1
node $4@fidonet 127.0.0.1:$5 peer-test-secret
EOF
}

failures=0
fail() {
  echo "$name: $*" >&2
  failures=$((failures + 1))
}

show_logs() {
  for log in "$1"/answer/binkd.log "$1"/answer/console "$1"/call/binkd.log "$1"/call/console "$1"/call/merol.out; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
  done
  true
}

# peer_case <label> <answering node's offset, for FAKETIME> <answering TZ>
#           <calling TZ> <expected clock difference in seconds>
peer_case() {
  label=$1 offset=$2 answer_tz=$3 call_tz=$4 want=$5
  dir=$work/$label
  node_config "$dir/answer" "$answer_address" "$answer_port" "$call_address" "$call_port"
  node_config "$dir/call" "$call_address" "$call_port" "$answer_address" "$answer_port"

  timeout "$(within 60)" env TZ="$answer_tz" FAKETIME="$offset" LD_PRELOAD="$faketime" \
    "$binkd" -s "$dir/answer/binkd.cfg" </dev/null >"$dir/answer/console" 2>&1 &
  started=$!
  tries=0
  until listening "$answer_port"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ] || [ "$(date +%s)" -ge "$deadline" ] || ! kill -0 "$started" 2>/dev/null; then
      show_logs "$dir"
      # Where no node ever listened, binkd cannot run here at all.
      [ -n "$results" ] || skip "the answering binkd did not listen on 127.0.0.1:$answer_port"
      fail "$label: the answering binkd did not listen on 127.0.0.1:$answer_port"
      stop_nodes
      return
    fi
    sleep 0.2
  done

  TZ=$call_tz timeout "$(within 20)" "$binkd" -p -P "$answer_address" "$dir/call/binkd.cfg" \
    </dev/null >"$dir/call/console" 2>&1 || true
  stop_nodes
  stop_sessions "$dir"

  if ! grep -q "done (to $answer_address@fidonet, OK," "$dir/call/binkd.log" 2>/dev/null ||
    ! grep -q "pwd protected session (MD5)" "$dir/call/binkd.log"; then
    fail "$label: no OK session with MD5 password in the calling node's log"
    show_logs "$dir"
    return
  fi

  before=$(date +%s)
  echo "$before" >"$dir/clock"
  status=0
  (cd "$dir/call" && TZ=$call_tz MEROL_SIM_CLOCK="$dir/clock" timeout "$(within 10)" "$sim" "$answer_address" /b \
    </dev/null >merol.out 2>&1) || status=$?
  moved=$(($(cat "$dir/clock") - before))
  # The new time is the difference plus one second on top of the clock.
  got=$((moved - 1))
  if [ "$status" -ne 8 ]; then
    fail "$label: merol-sim ended with $status, want 8"
    show_logs "$dir"
  elif [ "$got" -lt $((want - 2)) ] || [ "$got" -gt $((want + 2)) ]; then
    fail "$label: the clock moved by $got seconds (+1), want $want (+-2)"
    show_logs "$dir"
  fi
  # The links report shows the reading the run took, as read in brackets
  # behind its offset as of now: the run's step took it to about -1.
  links=$(cd "$dir/call" && TZ=$call_tz MEROL_SIM_CLOCK="$dir/clock" timeout "$(within 10)" "$sim" --links /b \
    </dev/null 2>&1) || true
  shown=$(printf '%s\n' "$links" | awk -v remote="$answer_address" '$1 == remote { print $5 }')
  case $got in 0) expected=0 ;; -*) expected=$got ;; *) expected=+$got ;; esac
  if [ "$shown" != "-1[$expected]" ]; then
    fail "$label: merol-sim --links /b shows the offset \"$shown\", the run took $got"
    printf '%s\n' "$links" >&2
  fi
  # Read in a zone that is not binkd's, the reading is refused: binkd wrote
  # the log's last line when the file last changed.
  z=$(TZ=$call_tz date +%z)
  want_err="merol: no reading from $answer_address: binkd.log was written at UTC${z%??}:${z#???}, TZ here gives UTC+03:00: run merol with binkd's TZ"
  status=0
  (cd "$dir/call" && TZ=WRONG-3 MEROL_SIM_CLOCK="$dir/clock" timeout "$(within 10)" "$sim" "$answer_address" /b \
    </dev/null >merol.out 2>merol.err) || status=$?
  if [ "$status" -ne 3 ] || [ "$(cat "$dir/call/merol.err")" != "$want_err" ]; then
    fail "$label: in another zone merol-sim ended with $status and said \"$(cat "$dir/call/merol.err")\", want 3 and \"$want_err\""
    show_logs "$dir"
  fi
  results="$results $label:$got"
}

results=
peer_case ahead "+75s" UTC0 UTC0 75
peer_case zones "+75s" JST-9 "IST-5:30" 75
peer_case behind "-30s" "EST5EDT,M3.2.0,M11.1.0" "PST8PDT,M3.2.0,M11.1.0" -30

[ "$failures" -eq 0 ] || exit 1
version=$("$binkd" -v 2>&1 | head -n 1 | cut -d ' ' -f 2)
echo "$name: ok (binkd $version; clock differences read, in seconds:$results)"
