' Runs keep-alive.cmd fully hidden, so that no console window flashes up every minute;
' the scheduled task quillon-apps-keepalive starts it. Works from whatever folder it is in.
CreateObject("Wscript.Shell").Run """" & CreateObject("Scripting.FileSystemObject").GetParentFolderName(WScript.ScriptFullName) & "\keep-alive.cmd""", 0, False
