@echo off
rem Optional network tuning. The tray controller starts it with administrator rights
rem from its "Apply tuning" menu item and from its defaults enforcement.
rem Edit TASK to match the name of the scheduled task that runs the tunnel.
set TASK=sing-box-tun

echo === BBR2 congestion control (steadier throughput on long, lossy links) ===
netsh int tcp set supplemental Template=Internet CongestionProvider=BBR2

echo === WebRTC local-IP-leak policy, machine-wide (Chrome / Edge / Brave) ===
reg add "HKLM\SOFTWARE\Policies\Microsoft\Edge" /v WebRtcIPHandling /t REG_SZ /d disable_non_proxied_udp /f
reg add "HKLM\SOFTWARE\Policies\BraveSoftware\Brave" /v WebRtcIPHandling /t REG_SZ /d disable_non_proxied_udp /f
reg add "HKLM\SOFTWARE\Policies\Google\Chrome" /v WebRtcIPHandling /t REG_SZ /d disable_non_proxied_udp /f

echo === Restarting the tunnel so new connections use the new rules ===
schtasks /End /TN "%TASK%" >nul 2>&1
taskkill /F /IM sing-box.exe >nul 2>&1
schtasks /Run /TN "%TASK%"
echo Done.
