#!/bin/sh
# The links picture opens as an image: the SVG of the shipped example log,
# and of a generated log with many remotes, is well-formed XML (xmllint) and
# renders (librsvg, as GNOME's viewers and many browsers' engines render it)
# to a PNG of the picture's size. The PNGs are kept in MEROL_LINKS_PNG_DIR
# when that names a directory, for a look.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}

. "$top/tests/checks/lib/packages.sh"
need 15-links-picture xmllint:libxml2-utils rsvg-convert:librsvg2-bin python3:python3

. "$top/tests/checks/lib/built.sh"
sim=$(built merol-sim)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 1797996753 >"$work/clock"
cp examples/binkley.log "$work/example.log"
python3 bench/make_log.py "$work/many.log" 2 >/dev/null

failures=0
for name in example many; do
  status=0
  (cd "$work" && MEROL_SIM_CLOCK="$work/clock" TZ=UTC0 "$sim" --links "$name.log" --svg "$name.svg" >"$name.out") ||
    status=$?
  if [ "$status" -ne 0 ]; then
    echo "15-links-picture: merol-sim --links $name.log --svg ended with $status" >&2
    failures=$((failures + 1))
    continue
  fi
  rows=$(awk 'NR > 1 && NF == 0 { exit } NR > 1 { n++ } END { print n + 0 }' "$work/$name.out")
  series=$(grep -c '<g class="series"' "$work/$name.svg" || true)
  [ "$series" = "$rows" ] ||
    { echo "15-links-picture: $name.svg has $series series for $rows rows" >&2; failures=$((failures + 1)); }
  xmllint --noout "$work/$name.svg" ||
    { echo "15-links-picture: $name.svg is not well-formed" >&2; failures=$((failures + 1)); continue; }
  rsvg-convert -o "$work/$name.png" "$work/$name.svg" ||
    { echo "15-links-picture: rsvg-convert cannot render $name.svg" >&2; failures=$((failures + 1)); continue; }
  width=$(sed -n 's/^<svg [^>]*width="\([0-9]*\).*/\1/p' "$work/$name.svg")
  case $(file -b "$work/$name.png") in
    "PNG image data, $width x "*) ;;
    *) echo "15-links-picture: $name.png: $(file -b "$work/$name.png"), want $width wide" >&2
       failures=$((failures + 1)) ;;
  esac
  [ -d "${MEROL_LINKS_PNG_DIR:-}" ] && cp "$work/$name.png" "$MEROL_LINKS_PNG_DIR/"
done

[ "$failures" -eq 0 ] || exit 1
echo "15-links-picture: ok"
