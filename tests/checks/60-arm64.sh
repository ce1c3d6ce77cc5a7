#!/bin/sh
# The Raspberry Pi build: cross-built for arm64 Linux by the linux-arm64
# preset (in build-arm64), the whole ctest suite run under qemu-aarch64, and
# its Debian package: for arm64, the binary an aarch64 ELF, depending on the
# target's own libc6 (not on the cross packages of this machine), lintian
# clean, and the packaged binary run under qemu with --version and /n only,
# with CAP_SYS_TIME out of reach.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
. "$top/tests/checks/lib/confine.sh"

. "$top/tests/checks/lib/packages.sh"
need 60-arm64 aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user \
  /usr/src/googletest/CMakeLists.txt:googletest dpkg-shlibdeps:dpkg-dev file:file lintian:lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "60-arm64: $*" >&2; failures=$((failures + 1)); }

# 1. The preset's three steps; ctest runs every test through the emulator.
started=$(date +%s)
cmake --preset linux-arm64 -DMEROL_WERROR="${MEROL_WERROR:-OFF}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build --preset linux-arm64 >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
built=$(date +%s)
ctest --preset linux-arm64 >"$work/ctest.log" 2>&1 || { tail -n 60 "$work/ctest.log" >&2; exit 1; }
tail -n 3 "$work/ctest.log" | sed -n 's/^\([0-9]*% tests passed.*\)/60-arm64: \1/p'
tested=$(date +%s)

# 2. The package of that build.
if ! (timeout 300 cpack -G DEB --config build-arm64/CPackConfig.cmake -B "$work/deb" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  exit 1
fi
version=$(sed -n 's/^project(merol VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$work/deb/merol_${version}-1_arm64.deb
[ -f "$deb" ] || { echo "60-arm64: no $deb" >&2; ls "$work/deb" >&2; exit 1; }

dpkg-deb --info "$deb" | grep -qx ' Architecture: arm64' || fail "dpkg-deb --info does not say Architecture: arm64"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *cross* | *:arm64*) fail "depends on this machine's cross packages: $depends" ;;
esac
# As the binary's symbol versions need them: the floors the README names
# (Debian 12, Ubuntu 22.04, Raspberry Pi OS 12), not the cross packages' own
# releases. A binary that comes to need more changes them, and the README.
[ "$depends" = "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)" ] ||
  fail "the package depends on: $depends (the README names libc6 >= 2.34, libstdc++6 >= 12)"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort | tr '\n' ' ')
[ "$contents" = "./usr/bin/merol ./usr/share/bash-completion/completions/merol ./usr/share/doc/merol/README.md.gz ./usr/share/doc/merol/changelog.Debian.gz \
./usr/share/doc/merol/copyright ./usr/share/doc/merol/examples/after-session.sh \
./usr/share/doc/merol/examples/binkley.log ./usr/share/doc/merol/examples/merol.cron \
./usr/share/doc/merol/examples/merol.service ./usr/share/doc/merol/examples/merol.timer \
./usr/share/lintian/overrides/merol ./usr/share/man/man1/merol.1.gz " ] || fail "the package holds: $contents"

dpkg -x "$deb" "$work/root"
[ -x "$work/root/usr/share/doc/merol/examples/after-session.sh" ] || fail "the example script is not executable"
merol=$work/root/usr/bin/merol
kind=$(file -b "$merol")
case $kind in
  "ELF 64-bit LSB "*", ARM aarch64, "*) ;;
  *) fail "the packaged merol is not an aarch64 ELF: $kind" ;;
esac

# The hardening tags are information, looked for as in 30-package.
if ! timeout 600 lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
  cat "$work/lintian" >&2
  fail "lintian finds fault with the package"
elif grep -q 'hardening-' "$work/lintian"; then
  grep 'hardening-' "$work/lintian" >&2
  fail "lintian finds the binary not hardened"
fi

# 3. The packaged binary, under the emulator, with the set out of reach.
if ! why=$(confinement_works 2>&1); then
  echo "60-arm64: the packaged binary is not run: $why"
else
  got=$(confined qemu-aarch64 -L /usr/aarch64-linux-gnu "$merol" --version </dev/null) || fail "--version failed"
  [ "$got" = "Merol 0.C (merol $version)" ] || fail "--version says: $got"

  check_example_run 60 qemu-aarch64 -L /usr/aarch64-linux-gnu "$merol"
  [ "$failures" -eq 0 ] || cat "$work/out" >&2
fi

[ "$failures" -eq 0 ] || exit 1
echo "60-arm64: ok ($(basename "$deb"); built in $((built - started)) s, tested under qemu in $((tested - built)) s)"
