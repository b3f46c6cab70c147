@echo off
rem Starts the tray controller and the watcher when they are not running, and the
rem tunnel task itself while the proxy is meant to be ON. The scheduled task made by
rem install-keepalive.cmd runs this hidden every minute. Edit TASK to match your set-up.
set TASK=sing-box-tun

tasklist /FI "USERNAME eq %USERDOMAIN%\%USERNAME%" /FI "IMAGENAME eq vidiz-ovuv.exe" 2>nul | find /I "vidiz-ovuv.exe" >nul || explorer.exe "%~dp0vidiz-ovuv.exe"
tasklist /FI "USERNAME eq %USERDOMAIN%\%USERNAME%" /FI "IMAGENAME eq quillon-watch.exe" 2>nul | find /I "quillon-watch.exe" >nul || explorer.exe "%~dp0quillon-watch.exe"

rem The tunnel is started again only when the user has not switched the proxy off.
set "STATE=%~dp0proxy-state.txt"
if not exist "%~dp0expected-exit-ip.txt" if defined USERPROFILE set "STATE=%USERPROFILE%\.quillon-watch\proxy-state.txt"
find /I "off" "%STATE%" >nul 2>&1
if errorlevel 1 (
  tasklist /FI "USERNAME eq %USERDOMAIN%\%USERNAME%" /FI "IMAGENAME eq sing-box.exe" 2>nul | find /I "sing-box.exe" >nul || schtasks /Run /TN "%TASK%" >nul 2>&1
)
