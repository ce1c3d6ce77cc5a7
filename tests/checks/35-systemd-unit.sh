#!/bin/sh
# The example systemd units: `systemd-analyze verify` finds nothing to say,
# `systemd-analyze security` rates the service at most 3.0, and the service
# keeps what merol needs to do its job (CAP_SYS_TIME, the clock system
# calls, the hardware clock device, its state directory).
# systemd-analyze comes with systemd, which is not installed here even when
# asked: it is the init system, and its package changes the host.
set -eu
cd "$(dirname "$0")/../.."
unit=examples/merol.service
timer=examples/merol.timer

if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "35-systemd-unit: skipped: needs systemd-analyze (systemd, which is not installed for a check)"
  exit 0
fi
if ! systemd-analyze --help 2>/dev/null | grep -q -- '--offline'; then
  echo "35-systemd-unit: skipped: systemd-analyze $(systemd-analyze --version | sed -n '1s/^systemd \([0-9]*\).*/\1/p') has no --offline (250 or later)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "35-systemd-unit: $*" >&2; failures=$((failures + 1)); }

# verify wants the program to exist; a stub stands in for merol, which is
# never run here. The manual page need not be installed.
printf '#!/bin/sh\nexit 0\n' >"$work/merol"
chmod 755 "$work/merol"
sed "s|/usr/bin/merol|$work/merol|" "$unit" >"$work/merol.service"
cp "$timer" "$work/merol.timer"
status=0
(cd "$work" && systemd-analyze verify --man=no merol.service merol.timer) >"$work/verify" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/verify" ]; then
  cat "$work/verify" >&2
  fail "systemd-analyze verify finds fault with the units (status $status)"
fi

status=0
systemd-analyze security --offline=yes --threshold=30 "$unit" >"$work/security" 2>&1 || status=$?
score=$(sed -n 's/.*Overall exposure level for merol.service: \([0-9.]*\).*/\1/p' "$work/security")
if [ "$status" -ne 0 ] || [ -z "$score" ]; then
  grep '✗' "$work/security" >&2 || cat "$work/security" >&2
  fail "systemd-analyze security rates the service ${score:-unknown}, more than 3.0"
fi

# What merol must keep, and what a stricter unit would take away from it:
# ProtectClock= the right to set the clock, PrivateDevices= the hardware
# clock (silently: without the device nothing is written), PrivateUsers= and
# DynamicUser= the capability or the owner of /dev/rtc0.
setting() { grep -q "^$1\$" "$unit"; }
for needed in 'CapabilityBoundingSet=CAP_SYS_TIME' 'StateDirectory=merol' 'WorkingDirectory=/var/lib/merol' \
              'DeviceAllow=char-rtc r' 'SystemCallFilter=@system-service @clock'; do
  setting "$needed" || fail "the service lacks $needed"
done
for harmful in 'ProtectClock=yes' 'PrivateDevices=yes' 'PrivateUsers=yes' 'DynamicUser=yes'; do
  ! setting "$harmful" || fail "the service sets $harmful, which stops merol"
done

[ "$failures" -eq 0 ] || exit 1
echo "35-systemd-unit: ok (exposure $score)"
