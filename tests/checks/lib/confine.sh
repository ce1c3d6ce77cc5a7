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
