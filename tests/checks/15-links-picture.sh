#!/bin/sh
# The links report in its forms for other programs, on the shipped example
# log and on a generated log with many remotes: the picture is well-formed
# XML (xmllint), written to a file or piped, and renders (librsvg, as GNOME's
# viewers and many browsers' engines render it) to a PNG of its size; the
# JSON document loads (Python's json) with the table's remotes and figures;
# the metrics parse as the exposition format (the Prometheus client's own
# parser) with the same figures. The PNGs are kept in MEROL_LINKS_PNG_DIR
# when that names a directory, for a look.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}

. "$top/tests/checks/lib/packages.sh"
need 15-links-picture xmllint:libxml2-utils rsvg-convert:librsvg2-bin /usr/bin/python3:python3 \
  /usr/lib/python3/dist-packages/prometheus_client:python3-prometheus-client

. "$top/tests/checks/lib/built.sh"
sim=$(built merol-sim)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 1797996753 >"$work/clock"
cp examples/binkley.log "$work/example.log"
/usr/bin/python3 bench/make_log.py "$work/many.log" 2 >/dev/null

links() {
  (cd "$work" && MEROL_SIM_CLOCK="$work/clock" TZ=UTC0 "$sim" --links "$@")
}

fail() {
  echo "15-links-picture: $*" >&2
  failures=$((failures + 1))
}

# The table's rows against the JSON document's remotes with a reading, and
# the metrics' samples against both. The table names at most 300 remotes
# and counts the rest ("+N more remotes with readings"); the document names
# every one.
compare() {
  /usr/bin/python3 - "$work/$1.out" "$work/$1.json" "$work/$1.prom" <<'PY'
import json, sys
from prometheus_client.parser import text_string_to_metric_families

table, document, metrics = sys.argv[1:]
rows = []
more = 0
for line in open(table).read().split("\n")[1:]:
    if not line:
        break
    w = line.split()
    if line.startswith("+"):
        more = int(w[0][1:])
        continue
    rows.append({"address": w[0], "readings": int(w[1]), "last": w[2] + "T" + w[3], "offset": int(w[4]),
                 "median": None if w[5] == "-" else int(w[5]), "verdict": " ".join(w[6:])})
doc = json.load(open(document))
read = {r["address"]: r for r in doc["remotes"] if r["readings"] > 0}
problems = []
if len(read) != len(rows) + more:
    problems.append("%d remotes with a reading, %d rows and %d more" % (len(read), len(rows), more))
if more and [r["readings"] for r in rows] != sorted((r["readings"] for r in rows), reverse=True):
    problems.append("the rows named are not the ones with the most readings first")
for row in rows:
    remote = read.get(row["address"])
    if remote is None:
        problems.append("%s is no remote of the JSON" % row["address"])
        continue
    got = {"address": remote["address"], "readings": remote["readings"], "last": remote["last_reading"][:16],
           "offset": remote["offset_seconds"], "median": remote["median_7d_seconds"],
           "verdict": remote["verdict_text"] or "-"}
    if got != row:
        problems.append("%s in the JSON, %s in the table" % (got, row))
samples = {}
for family in text_string_to_metric_families(open(metrics).read()):
    if family.type != "gauge":
        problems.append("%s is a %s" % (family.name, family.type))
    for s in family.samples:
        if s.timestamp is not None:
            problems.append("%s has a timestamp" % s.name)
        samples[(s.name, s.labels.get("link"))] = s.value
for row in rows:
    if samples.get(("merol_link_offset_seconds", row["address"])) != row["offset"]:
        problems.append("no offset sample for %s" % row["address"])
if len([k for k in samples if k[0] == "merol_link_offset_seconds"]) != len(rows):
    problems.append("the metrics name other remotes than the table")
if samples.get(("merol_links_not_listed", None), 0) != more:
    problems.append("merol_links_not_listed is not the table's %d more" % more)
if doc["consensus"]["offset_seconds"] != samples.get(("merol_links_consensus_offset_seconds", None)):
    problems.append("the consensus differs")
for p in problems[:10]:
    print(p)
sys.exit(1 if problems else 0)
PY
}

failures=0
for name in example many; do
  status=0
  links "$name.log" --svg "$name.svg" --metrics="$name.prom" >"$work/$name.out" || status=$?
  if [ "$status" -ne 0 ]; then
    fail "merol-sim --links $name.log --svg --metrics ended with $status"
    continue
  fi
  links "$name.log" --json >"$work/$name.json" || fail "merol-sim --links $name.log --json ended with $?"
  compare "$name" >&2 || fail "$name: the JSON document or the metrics differ from the table"
  links "$name.log" --svg - | cmp -s - "$work/$name.svg" || fail "$name: --svg - is not the picture --svg writes"
  links "$name.log" --svg - | xmllint --noout - || fail "$name: the piped picture is not well-formed"
  rows=$(awk 'NR > 1 && NF == 0 { exit } NR > 1 && !/^[+]/ { n++ } END { print n + 0 }' "$work/$name.out")
  series=$(grep -c '<g class="series"' "$work/$name.svg" || true)
  [ "$series" = "$rows" ] || fail "$name.svg has $series series for $rows rows"
  xmllint --noout "$work/$name.svg" || { fail "$name.svg is not well-formed"; continue; }
  rsvg-convert -o "$work/$name.png" "$work/$name.svg" || { fail "rsvg-convert cannot render $name.svg"; continue; }
  width=$(sed -n 's/^<svg [^>]*width="\([0-9]*\).*/\1/p' "$work/$name.svg")
  case $(file -b "$work/$name.png") in
    "PNG image data, $width x "*) ;;
    *) fail "$name.png: $(file -b "$work/$name.png"), want $width wide" ;;
  esac
  [ -d "${MEROL_LINKS_PNG_DIR:-}" ] && cp "$work/$name.png" "$MEROL_LINKS_PNG_DIR/"
done

[ "$failures" -eq 0 ] || exit 1
echo "15-links-picture: ok"
