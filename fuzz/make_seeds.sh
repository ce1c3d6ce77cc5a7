#!/bin/sh
# Makes the fuzz seed corpora from the test fixtures: builds the end-to-end
# tests in a scratch directory with merol-sim behind a wrapper that keeps a
# copy of every run's arguments and files, runs them, and turns what it kept
# into seeds (fuzz/make_seeds.py). Run it again after the fixtures change.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
scratch=$(mktemp -d /tmp/merol-seeds.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
capture=$scratch/capture
mkdir -p "$capture"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target merol-sim merol_e2e_tests -j "${MEROL_JOBS:-4}" >/dev/null

mv "$build/merol-sim" "$build/merol-sim.real"
cat >"$build/merol-sim" <<EOF
#!/bin/sh
run=\$(mktemp -d "$capture/run.XXXXXX") && {
  printf '%s\0' "\$@" >"\$run/argv"
  mkdir "\$run/files"
  for f in * .[!.]*; do
    [ -f "\$f" ] && [ ! -L "\$f" ] && [ "\$(wc -c <"\$f")" -le 65536 ] && cp "\$f" "\$run/files/"
  done
} 2>/dev/null
exec "$build/merol-sim.real" "\$@"
EOF
chmod +x "$build/merol-sim"

# Some cases fail behind the wrapper (it changes timing and file counts);
# only what the runs were given matters here.
"$build/tests/merol_e2e_tests" >/dev/null 2>&1 || true
python3 "$top/fuzz/make_seeds.py" "$capture"
