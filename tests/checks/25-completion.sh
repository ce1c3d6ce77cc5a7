#!/bin/sh
# The bash completion: it parses, shellcheck finds nothing, and completing
# in a directory of known files offers exactly the words expected.
set -eu
cd "$(dirname "$0")/../.."
script=$(pwd)/packaging/merol.bash-completion

. "$(pwd)/tests/checks/lib/packages.sh"
need 25-completion bash:bash shellcheck:shellcheck

bash -n "$script"
shellcheck -s bash "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/logs"
touch "$work/binkley.log" "$work/binkd.log" "$work/MEROL.LOG" "$work/logs/fd.log"

# Each case: the words of the command line, the last one being completed,
# then "=>" and the completions in the order given.
cat >"$work/cases" <<'EOF'
merol -- => --help --version --consensus --links
merol --l => --links
merol --c => --consensus
merol --h => --help
merol - => --help --version --consensus --links
merol 2: =>
merol 2:250/1 bin => binkd.log binkley.log
merol 2:250/1 logs/ => logs/fd.log
merol 2:250/1 - => -q -L -n -o -y -t -a -s -m -d -e -x -\* -\[ -\] -@ -b
merol 2:250/1 binkley.log / => /q /L /n /o /y /t /a /s /m /d /e /x /\* /\[ /\] /@ /b
merol 2:250/1 binkley.log /m => /m
merol 2:250/1 binkley.log /Q => /q
merol 2:250/1 binkley.log -* => -\*
merol 2:250/1 binkley.log /q /LME => /LMEROL.LOG
merol 2:250/1 binkley.log /q bin =>
merol --version - =>
merol --links --s => --svg
merol --links /b --svg bin => binkd.log binkley.log
merol --links binkd.log / => /b
merol --links - => --svg --json --metrics --max-age= --tolerance= --min-links= -b
merol --links --t => --tolerance=
merol --consensus -- => --max-age= --tolerance= --min-links=
merol --consensus bin => binkd.log binkley.log
merol --consensus binkd.log /b => /b
merol 2:250/1 binkley.log --m => --max-age=
merol 2:250/1 -- => --max-age=
EOF

got=$(cd "$work" && bash -c '
  . "$1"
  while IFS= read -r line; do
    words=${line%% =>*}
    read -ra COMP_WORDS <<<"$words"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _merol
    printf "%s => %s\n" "$words" "${COMPREPLY[*]}"
  done <cases' completion "$script" 2>&1)
expected=$(sed 's/ *$//' "$work/cases")
got=$(printf '%s\n' "$got" | sed 's/ *$//')
if [ "$got" != "$expected" ]; then
  printf '%s\n' "$got" >"$work/got"
  printf '%s\n' "$expected" >"$work/expected"
  diff -u "$work/expected" "$work/got" >&2 || true
  echo "25-completion: the completions differ" >&2
  exit 1
fi
echo "25-completion: ok"
