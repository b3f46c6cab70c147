@echo off
rem Creates the hidden keep-alive task that runs keep-alive.cmd next to this file every minute.
rem Run it once from the folder the suite is deployed in; running it again does no harm.
schtasks /Create /TN "quillon-apps-keepalive" /TR "wscript.exe \"%~dp0hidden.vbs\"" /SC MINUTE /MO 1 /F
echo.
echo [ok] keep-alive task installed.
echo      Disable it during maintenance: schtasks /Change /TN quillon-apps-keepalive /DISABLE
pause
