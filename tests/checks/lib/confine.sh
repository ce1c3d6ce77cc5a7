# Sourced by the checks that run the real merol (never run by itself).
#
# confined COMMAND...: runs COMMAND with CAP_SYS_TIME out of reach, dropped
# from the bounding, inheritable and ambient sets before the exec, so that
# neither COMMAND nor anything it starts can gain it, and with no new
# privileges (no setuid, no file capabilities). Inside, before the exec, bit
# 25 (CAP_SYS_TIME) of CapEff must read 0; otherwise COMMAND is not run and
# the status is 77.
confined() {
  setpriv --no-new-privs --bounding-set=-sys_time --inh-caps=-sys_time \
          --ambient-caps=-sys_time -- sh -c '
    eff=$(sed -n "s/^CapEff:[[:space:]]*//p" /proc/self/status)
    low=${eff#"${eff%????????}"}
    if [ -z "$low" ] || [ $(( (0x$low >> 25) & 1 )) -ne 0 ]; then
      echo "CAP_SYS_TIME is still effective inside setpriv (CapEff ${eff:-unreadable})" >&2
      exit 77
    fi
    exec "$@"' confined "$@"
}

# confinement_works: says why not (on standard error) and fails when the
# confinement cannot be had here.
confinement_works() {
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "setpriv (util-linux) is not installed" >&2
    return 1
  fi
  if [ ! -r /proc/self/status ]; then
    echo "/proc/self/status cannot be read" >&2
    return 1
  fi
  why=$(confined true 2>&1) && return 0
  echo "${why:-setpriv cannot drop CAP_SYS_TIME here (it needs CAP_SETPCAP)}" >&2
  return 1
}

# check_example_run SECONDS COMMAND...: runs COMMAND (the packaged merol, or
# an emulator and it) confined on a copy of the example log with /n, in
# $work/run, and calls the caller's fail for each thing it does not say or
# do as it should. Needs $top, $work and fail from the caller.
check_example_run() {
  seconds=$1
  shift
  mkdir "$work/run"
  cp "$top/examples/binkley.log" "$work/run/"
  status=0
  (cd "$work/run" && TZ=UTC0 timeout "$seconds" sh -c '. "$1"; shift; confined "$@"' run \
     "$top/tests/checks/lib/confine.sh" "$@" 2:250/1 binkley.log /n \
     </dev/null >"$work/out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "the /n run ended with $status"
  for line in "Last Merol: 6b2b3c11 / 6b2b3c5c" \
              "Difference from remote's clock = 75 seconds (more)" \
              "CMOS clock NOT updated .. NoWrite switch ON"; do
    grep -qxF "$line" "$work/out" || fail "the /n run does not say: $line"
  done
  [ ! -e "$work/run/lastclok.fil" ] || fail "the /n run wrote lastclok.fil"
}
