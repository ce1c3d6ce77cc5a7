# The tools a check needs. Installing packages changes the host, so it
# happens only when asked, by MEROL_HOST_CHECKS=1 (as .ci/run asks); without
# it a check whose tools are missing is skipped and says what it needs.
#
# need <check> <tool>:<package> ...   (a tool is a command, or a path)

install_packages() {
  DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y --no-install-recommends "$@" >/dev/null 2>&1 ||
    { timeout 300 apt-get update >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y --no-install-recommends "$@" >/dev/null 2>&1; }
}

have_tool() {
  case $1 in
    /*) [ -e "$1" ] ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
  esac
}

need() {
  need_check=$1
  shift
  need_missing=
  for need_pair in "$@"; do
    have_tool "${need_pair%%:*}" || need_missing="$need_missing ${need_pair#*:}"
  done
  [ -n "$need_missing" ] || return 0
  if [ "${MEROL_HOST_CHECKS:-}" != 1 ]; then
    echo "$need_check: skipped: needs$need_missing (MEROL_HOST_CHECKS=1 installs it)"
    exit 0
  fi
  # shellcheck disable=SC2086
  install_packages $need_missing || { echo "$need_check: could not install$need_missing" >&2; exit 1; }
}
