@echo off
rem Run once the mailer's sessions are over: sets the clock from the last
rem session with the remote, says in one line how it went, and goes on
rem with the rest of the after-session work whatever merol said.
rem
rem   after-session.bat <remote> [mailer-log] [switches]
rem
rem MEROL     the program to run (default: merol.exe beside this file or
rem           in the folder above it, else merol on PATH)
rem FIDO_DIR  where the mailer log, lastclok.fil and MEROL.LOG are
rem           (default: the current folder)
rem
rem IF ERRORLEVEL n holds for n and for every errorlevel above it, so the
rem levels are tested from the highest down, 9 before 8. A batch file that
rem tests only IF ERRORLEVEL 8 takes 9, a set that did not happen (no right
rem to change the system time, or the Windows Time service keeps the
rem clock), for a set.
rem
rem The right to set the clock comes from the caller: an elevated prompt,
rem the scheduled task of merol-task.bat, or an account given the user
rem right "Change the system time" (see PRIVILEGES in merol.txt). Scripts
rem of sessions that end together may run at once: merol takes
rem lastclok.lck in FIDO_DIR, so one of them applies a session and the
rem others find nothing new (5).

setlocal
if not defined MEROL if exist "%~dp0merol.exe" set "MEROL=%~dp0merol.exe"
if not defined MEROL if exist "%~dp0..\merol.exe" set "MEROL=%~dp0..\merol.exe"
if not defined MEROL set "MEROL=merol"
if not defined FIDO_DIR set "FIDO_DIR=."
if "%~1"=="" goto usage
set "REMOTE=%~1"

if not exist "%FIDO_DIR%\" goto nodir
cd /d "%FIDO_DIR%"
"%MEROL%" %* /q /L
if errorlevel 10 goto unexpected
if errorlevel 9 goto notset
if errorlevel 8 goto set
if errorlevel 7 goto memory
if errorlevel 6 goto syntax
if errorlevel 5 goto nothingnew
if errorlevel 4 goto nosession
if errorlevel 3 goto noexchange
if errorlevel 2 goto nofile
if errorlevel 1 goto noremote
if errorlevel 0 goto agree
goto unexpected

:notset
echo merol: %REMOTE%: clock NOT set, no right to set the time or a time service keeps it (9)
goto done
:set
echo merol: %REMOTE%: clock set (8)
goto done
:memory
echo merol: %REMOTE%: not enough memory (7)
goto done
:syntax
echo merol: %REMOTE%: improper command line (6)
goto done
:nothingnew
echo merol: %REMOTE%: nothing new since the last set (5)
goto done
:nosession
echo merol: %REMOTE%: no session with the remote in the log (4)
goto done
:noexchange
echo merol: %REMOTE%: sessions, but no time exchange in them (3)
goto done
:nofile
echo merol: %REMOTE%: a log could not be opened or written (2)
goto done
:noremote
echo merol: %REMOTE%: no remote given (1)
goto done
:agree
echo merol: %REMOTE%: clocks agree, or the change was withheld (0)
goto done
:unexpected
echo merol: %REMOTE%: unexpected errorlevel %ERRORLEVEL%
goto done
:nodir
echo merol: %REMOTE%: cannot enter %FIDO_DIR%, clock not checked
goto done
:usage
echo usage: after-session.bat ^<remote^> [mailer-log] [switches] 1>&2
exit /b 2

:done
rem The rest of the after-session work (tossing, scanning, ...) follows here.
exit /b 0
