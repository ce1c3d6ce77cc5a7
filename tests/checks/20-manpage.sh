#!/bin/sh
# The manual page lints clean with both formatters Debian users meet:
# mandoc's linter and man-db on groff with its warnings on.
set -eu
cd "$(dirname "$0")/../.."
page=docs/merol.1

. "$(pwd)/tests/checks/lib/packages.sh"
need 20-manpage mandoc:mandoc man:man-db groff:groff-base

# mandoc exits 0 on style messages: any message at all fails the check.
lint=$(mandoc -T lint -W style "$page" 2>&1) || true
if [ -n "$lint" ]; then
  printf '%s\n' "$lint" >&2
  echo "20-manpage: mandoc finds fault with $page" >&2
  exit 1
fi

# man reports groff's warnings on standard error and still succeeds.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings" >&2
  echo "20-manpage: groff warns about $page" >&2
  exit 1
fi

# Every switch has its entry.
for switch in q L n o y t a s m d e x '\*' '\[' '\]' @ b; do
  grep -q "^\.BI\{0,1\} /$switch" "$page" ||
    { echo "20-manpage: no entry for /$switch" >&2; exit 1; }
done
echo "20-manpage: ok"
