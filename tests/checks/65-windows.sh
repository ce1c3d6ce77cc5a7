#!/bin/sh
# The Windows build: cross-built with MinGW-w64 by the windows preset (in
# build-windows) and the whole ctest suite run under wine; merol.exe and
# merol-sim.exe need no DLL beside them, and of all the programs only
# merol.exe imports a call that sets the clock; merol-sim.exe on the example
# log prints, writes and sets what the Linux merol-sim does (line ends
# aside); the real merol.exe runs under wine only as an unprivileged user
# without CAP_SYS_TIME, where it must be refused (status 9, its hint) and
# leave the clock alone; the zip package, its texts with CR LF ends; and its
# batch examples run by wine's cmd.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
build=${MEROL_BUILD:-build}

. "$top/tests/checks/lib/packages.sh"
need 65-windows x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine /usr/lib/wine/wine64:wine64 \
  /usr/src/googletest/CMakeLists.txt:googletest groff:groff-base setpriv:util-linux

objdump=x86_64-w64-mingw32-objdump
windows=$top/build-windows
# wine as the preset runs it, in the build's own prefix.
export WINEPREFIX="$windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
work=$(mktemp -d)
# The unprivileged run's directory, its user's own.
real=$(mktemp -d)
trap 'rm -rf "$work" "$real"' EXIT
failures=0
fail() { echo "65-windows: $*" >&2; failures=$((failures + 1)); }

# 1. The preset's three steps; ctest runs every test under wine.
started=$(date +%s)
cmake --preset windows -DMEROL_WERROR="${MEROL_WERROR:-OFF}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build --preset windows >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
built=$(date +%s)
ctest --preset windows >"$work/ctest.log" 2>&1 || { tail -n 60 "$work/ctest.log" >&2; exit 1; }
sed -n 's/^\([0-9]*% tests passed.*\)/65-windows: \1/p' "$work/ctest.log"
echo "65-windows: $(grep -c '(Skipped)$' "$work/ctest.log") cases skipped on Windows, each with its reason"
# The preset runs a failed test once more (wine now and then fails to start
# a program when many start at once): each such second run is told here.
grep '\*\*\*Failed' "$work/ctest.log" | sed 's/^.*Test *#[0-9]*: \([^ ]*\) .*/65-windows: run again after a failure under wine: \1/' || true
tested=$(date +%s)

# 2. Windows' own DLLs only, and the set-clock calls in merol.exe alone.
system_dlls='kernel32.dll advapi32.dll msvcrt.dll ucrtbase.dll user32.dll shell32.dll ws2_32.dll bcrypt.dll ntdll.dll'
for program in merol.exe merol-sim.exe; do
  for dll in $("$objdump" -p "$windows/$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]'); do
    case " $system_dlls " in
      *" $dll "*) ;;
      *) case $dll in api-ms-win-*) ;; *) fail "$program needs $dll beside it" ;; esac ;;
    esac
  done
done
"$objdump" -p "$windows/merol.exe" | grep -qw SetSystemTime || fail "merol.exe does not import SetSystemTime"
find "$windows" -path "$windows/wine" -prune -o -name '*.exe' -print >"$work/programs"
[ "$(wc -l <"$work/programs")" -ge 3 ] || fail "too few programs built: $(cat "$work/programs")"
while read -r program; do
  [ "$program" != "$windows/merol.exe" ] || continue
  ! "$objdump" -p "$program" | grep -qE 'SetSystemTime|SetLocalTime' || fail "$program imports a call that sets the clock"
done <"$work/programs"

# 3. merol-sim.exe beside the Linux merol-sim, a run at a time on copies of
# the example log, each program with its own directory and clock.
. "$top/tests/checks/lib/built.sh"
native=$(built merol-sim)
for side in linux windows; do
  mkdir "$work/$side"
  cp examples/binkley.log "$work/$side/"
  echo 1797996753 >"$work/$side.clock"
done
# run_side <linux or windows> <environment setting or -> <arguments...>
run_side() {
  side=$1 setting=$2
  shift 2
  if [ "$side" = linux ]; then set -- "$native" "$@"; else set -- wine "$windows/merol-sim.exe" "$@"; fi
  status=0
  # shellcheck disable=SC2086
  (cd "$work/$side" && env ${setting#-} MEROL_SIM_CLOCK="$work/$side.clock" TZ=UTC0 timeout 120 "$@" \
     </dev/null >"$work/$side.out" 2>"$work/$side.err") || status=$?
  echo "status $status" >>"$work/$side.out"
}
case_number=0
# compare <environment setting or -> <arguments...>
compare() {
  case_number=$((case_number + 1))
  run_side linux "$@"
  run_side windows "$@"
  # The refusal's hint and the banner's system are the system's own.
  sed 's/the CAP_SYS_TIME capability (run as root, or see PRIVILEGES in merol(1))/the right to change the system time (run as administrator, or see PRIVILEGES in merol.txt)/
       s/a time service (chronyd, ntpd or systemd-timesyncd)/the Windows Time service (W32Time)/
       s/(see TIME SERVICES in merol(1))/(see TIME SERVICES in merol.txt)/' \
    "$work/linux.err" >"$work/linux.err.windows"
  sed 's/^\(Version [^ ]* for \)POSIX systems - /\1Windows - /' "$work/linux.out" >"$work/linux.out.windows"
  for stream in out.windows err.windows; do
    tr -d '\r' <"$work/windows.${stream%.windows}" >"$work/windows.lf"
    cmp -s "$work/windows.lf" "$work/linux.$stream" ||
      { fail "case $case_number ($*): standard ${stream%.windows} differs"; diff "$work/linux.$stream" "$work/windows.lf" >&2 || true; }
  done
}
# The runs that set nothing first: after the set, every other remote's
# reading is one taken before it.
compare - 2:250/9 binkley.log /n /LMEROL.LOG
compare - 2:250/5 /n /q /LMEROL.LOG
compare MEROL_SIM_REFUSE_SET=1 2:250/9 binkley.log /LMEROL.LOG
compare MEROL_SIM_SYNCED=1 2:250/9 binkley.log /LMEROL.LOG
compare MEROL_SIM_SYNCED=stopped 2:250/9 binkley.log /LMEROL.LOG
compare - 2:250/3 binkley.log /LMEROL.LOG
compare - 9:9/9 binkley.log /LMEROL.LOG
compare - 2:250/1 binkley.log /LMEROL.LOG
compare - 2:250/1 binkley.log /LMEROL.LOG
compare - 2:250/5 binkley.log /LMEROL.LOG
compare - '?'
compare - --links binkley.log
compare - --links --json
for file in MEROL.LOG lastclok.fil clocksteps.txt; do
  cmp -s "$work/linux/$file" "$work/windows/$file" || fail "$file differs from the Linux one"
done
cmp -s "$work/linux.clock" "$work/windows.clock" || fail "the clock: $(cat "$work/windows.clock"), want $(cat "$work/linux.clock")"
grep -qx 1797996829 "$work/windows.clock" || fail "the set did not move the simulated clock by 76 s"

# On a console the texts go through WriteConsoleW: run on a terminal
# (script's), wine's console hands the banner's rule to it whole.
if command -v script >/dev/null 2>&1; then
  rule=$(printf '\342\224\200%.0s' $(seq 62))
  mkdir "$work/terminal"
  cp examples/binkley.log "$work/terminal/"
  (cd "$work/terminal" && MEROL_SIM_CLOCK="$work/windows.clock" TZ=UTC0 timeout 120 \
     script -qec "wine '$windows/merol-sim.exe' 2:250/9 binkley.log /n" /dev/null </dev/null >"$work/console") ||
    fail "merol-sim.exe on a terminal failed"
  grep -q "$rule" "$work/console" || fail "the console does not show the box-drawing rule"
fi

# 4. The real merol.exe, unprivileged: another user (nobody, who owns the
# run's directory and wine prefix) without CAP_SYS_TIME in any set, so that
# neither wine nor anything it starts can set the clock. The log's reading
# goes back 2 s: a set that wrongly went through would move the clock 1 s
# back, which the clock's drift from the boot clock would show.
unprivileged() {
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-sys_time \
    env HOME="$real" WINEPREFIX="$real/prefix" sh -c '
      eff=$(sed -n "s/^CapEff:[[:space:]]*//p" /proc/self/status)
      [ "${eff:-x}" = 0000000000000000 ] || { echo "capabilities left: CapEff ${eff:-unreadable}" >&2; exit 77; }
      exec "$@"' unprivileged "$@"
}
# The wall clock less the boot clock, in hundredths of a second.
drift() {
  wall=$(date +%s%N)
  boot=$(cut -d' ' -f1 /proc/uptime | tr -d .)
  echo $((wall / 10000000 - boot))
}
cp "$windows/merol.exe" "$real/"
chown -R 65534:65534 "$real"
(cd "$real" && unprivileged timeout 300 wineboot -i >/dev/null 2>&1) || fail "no wine prefix for nobody"
now=$(date +%s)
{
  echo ": 23 Dec 10:00:00 BINK Dialing 2:250/1 (555-0101)"
  echo "* 23 Dec 10:00:31 BINK Session with 2:250/1 Harbour Light BBS"
  echo "* 23 Dec 10:00:31 BINK  Merol: $(printf '%08x' "$now") / $(printf '%08x' "$((now - 2))")"
  echo "* 23 Dec 10:00:40 BINK End of session with 2:250/1"
} >"$real/binkley.log"
chown 65534:65534 "$real/binkley.log"
before=$(drift)
status=0
(cd "$real" && unprivileged timeout 120 wine merol.exe 2:250/1 binkley.log /Lrefusal.log \
   </dev/null >"$work/real.out" 2>"$work/real.err") || status=$?
after=$(drift)
tr -d '\r' <"$work/real.out" >"$work/real.console"
tr -d '\r' <"$work/real.err" >"$work/real.stderr"
[ "$status" -eq 9 ] || fail "merol.exe ended with $status, want 9"
grep -qxF "CMOS clock NOT updated .. can't set the clock: Operation not permitted (9)" "$work/real.console" ||
  fail "merol.exe does not say the set was not permitted"
grep -qxF "merol: setting the clock needs the right to change the system time (run as administrator, or see PRIVILEGES in merol.txt)" \
  "$work/real.stderr" || fail "merol.exe gives no hint of the right it needs"
tr -d '\r' <"$real/refusal.log" | grep -qxF "! Clock set failed - Operation not permitted" ||
  fail "no refusal record in merol.exe's activity log"
[ ! -e "$real/lastclok.fil" ] || fail "merol.exe wrote lastclok.fil although the clock was not set"
moved=$((after - before))
if [ "$moved" -le -50 ] || [ "$moved" -ge 50 ]; then
  fail "the clock moved by $moved hundredths of a second against the boot clock"
fi
if [ "$failures" -ne 0 ]; then
  echo "--- merol.exe console"; cat "$work/real.console"; echo "--- standard error"; cat "$work/real.stderr"
fi

# 5. The zip: the program, the README, the licence and the manual as text.
version=$(sed -n 's/^project(merol VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
(cd "$windows" && timeout 300 cpack -G ZIP -B "$work/zip" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; exit 1; }
zip=$work/zip/merol-$version-windows-x86_64.zip
[ -f "$zip" ] || { echo "65-windows: no $zip" >&2; ls "$work/zip" >&2; exit 1; }
folder=merol-$version-windows-x86_64
listing=$(cd "$work" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
contents=$(echo "$listing" | grep -v "^$folder/zoneinfo/" | tr '\n' ' ')
# The zone files a TZ naming a zone needs, once each.
echo "$listing" | grep -qx "$folder/zoneinfo/Europe/Berlin" || fail "the zip holds no zoneinfo/Europe/Berlin"
! echo "$listing" | grep -q "^$folder/zoneinfo/\(posix\|right\)/" || fail "the zip holds the zones twice"
[ "$contents" = "$folder/LICENSE.txt $folder/README.md $folder/examples/after-session.bat \
$folder/examples/merol-task.bat $folder/merol.exe $folder/merol.txt " ] ||
  fail "the zip holds: $contents"
(cd "$work" && cmake -E tar xf "$zip")
grep -q "^NAME$(printf '\r')\$" "$work/$folder/merol.txt" || fail "merol.txt is not the manual as text"
! grep -q "$(printf '\b')" "$work/$folder/merol.txt" || fail "merol.txt holds overstrikes"
# Every line of the texts ends with CR LF, as Notepad and cmd want them.
for text in README.md LICENSE.txt merol.txt examples/after-session.bat examples/merol-task.bat; do
  lines=$(wc -l <"$work/$folder/$text")
  crlf=$(grep -c "$(printf '\r')\$" "$work/$folder/$text" || true)
  if [ "$lines" -eq 0 ] || [ "$crlf" -ne "$lines" ]; then fail "$text in the zip: $crlf of $lines lines end with CR LF"; fi
done
cp "$work/$folder/merol.exe" "$real/packaged.exe"
chown 65534:65534 "$real/packaged.exe"
got=$(cd "$real" && unprivileged timeout 120 wine packaged.exe --version </dev/null | tr -d '\r') ||
  fail "the packaged merol.exe --version failed"
[ "$got" = "Merol 0.C (merol $version)" ] || fail "the packaged merol.exe --version says: $got"
# nobody's wineserver ends before its prefix is removed.
(cd "$real" && unprivileged timeout 60 wineserver -w) || true

# 6. The batch examples from the zip, run by wine's cmd on merol-sim.exe: each
# errorlevel its own branch, 9 (a refused set) not taken for 8, and the
# scheduled task's batch file (schtasks itself stood in for) running
# after-session.bat in the mailer's folder.
mkdir "$work/fido"
cp examples/binkley.log "$work/fido/"
echo 1797996753 >"$work/batch.clock"
sim_exe=$(winepath -w "$windows/merol-sim.exe" 2>/dev/null)
fido_dir=$(winepath -w "$work/fido" 2>/dev/null)
# batch <expected line> <environment setting or -> <after-session arguments...>
batch() {
  want=$1 setting=$2
  shift 2
  # shellcheck disable=SC2086
  got=$(cd "$work/$folder/examples" && env ${setting#-} MEROL="$sim_exe" FIDO_DIR="$fido_dir" \
        MEROL_SIM_CLOCK="$work/batch.clock" TZ=UTC0 timeout 120 wine cmd /c after-session.bat "$@" \
        </dev/null 2>/dev/null | tr -d '\r')
  [ "$got" = "$want" ] || fail "after-session.bat $* ($setting) said: $got, want: $want"
}
# The runs that set nothing first: after a set, every other remote's
# reading is one taken before it.
batch "merol: 2:250/9: clock NOT set, no right to set the time or a time service keeps it (9)" \
  MEROL_SIM_REFUSE_SET=1 2:250/9
batch "merol: 2:250/9: clocks agree, or the change was withheld (0)" - 2:250/9 binkley.log /n
batch "merol: 9:9/9: no session with the remote in the log (4)" - 9:9/9
printf '@echo %%*>schtasks.txt\r\n' >"$work/fido/schtasks.bat"
(cd "$work/fido" && FIDO_DIR="$fido_dir" timeout 120 wine cmd /c "$(winepath -w "$work/$folder/examples/merol-task.bat")" \
   2:250/7 </dev/null >/dev/null 2>&1) || fail "merol-task.bat failed"
tr -d '\r' <"$work/fido/schtasks.txt" | grep -qF '/create /tn Merol /sc hourly /rl highest /f /tr' ||
  fail "merol-task.bat asked schtasks: $(cat "$work/fido/schtasks.txt" 2>/dev/null)"
got=$(cd "$work/fido" && MEROL="$sim_exe" MEROL_SIM_CLOCK="$work/batch.clock" TZ=UTC0 timeout 120 \
      wine cmd /c merol-hourly.bat </dev/null 2>/dev/null | tr -d '\r')
[ "$got" = "merol: 2:250/7: clock set (8)" ] || fail "the task's merol-hourly.bat said: $got"
batch "merol: 2:250/7: nothing new since the last set (5)" - 2:250/7
grep -qx 1797996826 "$work/batch.clock" || fail "the task's set did not move the simulated clock by 73 s"
tr -d '\r' <"$work/fido/MEROL.LOG" | grep -qxF "# ElvlXit status (9)" || fail "the batch runs wrote no activity log"

[ "$failures" -eq 0 ] || exit 1
echo "65-windows: ok ($(basename "$zip"); built in $((built - started)) s, tested under wine in $((tested - built)) s)"
