@echo off
rem Makes the scheduled task "Merol", which sets the clock every hour from
rem the last session with a remote, by after-session.bat beside this file.
rem Run it once from a prompt opened with "Run as administrator", in the
rem folder where the mailer keeps its log (or with FIDO_DIR set to it):
rem
rem   merol-task.bat <remote> [mailer-log] [switches]
rem
rem It writes merol-hourly.bat into that folder for the task to run, and
rem registers the task for this account with its highest privileges
rem (/rl highest), which for an administrator hold the right to change the
rem system time. The task runs while the account is logged on; to run it
rem whether or not, add /ru and /rp to the schtasks line below (schtasks
rem /create /? tells more). Remove it with: schtasks /delete /tn Merol /f

setlocal
if "%~1"=="" goto usage
if not defined FIDO_DIR set "FIDO_DIR=%CD%"
set "HOURLY=%FIDO_DIR%\merol-hourly.bat"
> "%HOURLY%" echo @cd /d "%FIDO_DIR%"
>> "%HOURLY%" echo @call "%~dp0after-session.bat" %*
schtasks /create /tn Merol /sc hourly /rl highest /f /tr "\"%HOURLY%\""
exit /b

:usage
echo usage: merol-task.bat ^<remote^> [mailer-log] [switches] 1>&2
exit /b 2
