#!/bin/sh
# Installing: `cmake --install` gives exactly the binary, the manual and the
# bash completion; `cpack -G DEB` gives a lintian-clean, hardened merol
# package whose installed binary runs. The real binary runs only with
# --version and /n, and only with CAP_SYS_TIME out of reach.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}
. "$top/tests/checks/lib/confine.sh"

. "$top/tests/checks/lib/packages.sh"
need 30-package dpkg-shlibdeps:dpkg-dev file:file lintian:lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "30-package: $*" >&2; failures=$((failures + 1)); }

# 1. cmake --install from the everyday build, tests and all.
. "$top/tests/checks/lib/built.sh"
built merol >/dev/null
cmake --install "$build" --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . \( -type f -o -type l \) | sort | tr '\n' ' ')
[ "$installed" = "./bin/merol ./share/bash-completion/completions/merol ./share/man/man1/merol.1 " ] ||
  fail "cmake --install gave: $installed"

# 2. The package, built as the README builds it: its own build directory,
# no tests, and no flags but the project's own, which harden it.
cmake -S . -B "$work/deb" -DCMAKE_BUILD_TYPE=Release -DMEROL_TESTS=OFF -DMEROL_WERROR="${MEROL_WERROR:-OFF}" >/dev/null
cmake --build "$work/deb" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
if ! (cd "$work/deb" && timeout 300 cpack -G DEB >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  exit 1
fi
version=$(sed -n 's/^project(merol VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$work/deb/merol_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "30-package: no $deb" >&2; ls "$work/deb" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = merol ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = admin ] || fail "section"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "no computed dependency on libc6"

# lintian warns that it runs as root; its findings are what count. Its
# hardening tags (no bindnow, no fortified functions, no PIE, no relro) are
# only information, so they are looked for among the information tags.
if ! timeout 600 lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
  cat "$work/lintian" >&2
  fail "lintian finds fault with the package"
elif grep -q 'hardening-' "$work/lintian"; then
  grep 'hardening-' "$work/lintian" >&2
  fail "lintian finds the binary not hardened"
fi

# 3. Installed into a throw-away root, the package's own binary runs.
dpkg -x "$deb" "$work/root"
for file in usr/bin/merol usr/share/man/man1/merol.1.gz usr/share/bash-completion/completions/merol \
            usr/share/doc/merol/copyright \
            usr/share/doc/merol/changelog.Debian.gz usr/share/doc/merol/examples/after-session.sh; do
  [ -f "$work/root/$file" ] || fail "the package lacks /$file"
done
[ -x "$work/root/usr/share/doc/merol/examples/after-session.sh" ] || fail "the example script is not executable"

if ! why=$(confinement_works 2>&1); then
  echo "30-package: the installed binary is not run: $why"
else
  got=$(confined "$work/root/usr/bin/merol" --version </dev/null) || fail "--version failed"
  [ "$got" = "Merol 0.C (merol $version)" ] || fail "--version says: $got"

  check_example_run 30 "$work/root/usr/bin/merol"
  [ "$failures" -eq 0 ] || cat "$work/out" >&2
fi

[ "$failures" -eq 0 ] || exit 1
echo "30-package: ok ($(basename "$deb"))"
