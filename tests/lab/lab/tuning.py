"""Stand-ins for apply-tuning.cmd beside the tray (the real script is the
installer's): small cmd scripts that restart, end or outlast the fake
tunnel, and the command lines the tuning run is expected to produce."""

from .guard import write_settings
from .policies import HKCU, block_all
from .tray import TRAY_FOLDER

SCRIPT = TRAY_FOLDER + "\\apply-tuning.cmd"
TUNING_LINE = ("powershell -NoProfile -Command \"Start-Process -Verb RunAs -Wait -FilePath "
               f"'{SCRIPT}'\"")
# What the fake consent prompt runs once approved.
ELEVATED_LINE = f'cmd.exe /c "{SCRIPT}"'
STARTED = "[tuning] apply: tuning script + tunnel restart (UAC)"
VERIFIED = "[tuning] tunnel verified up \u2014 claude resumed"
MISSING = "[tuning] apply-tuning.cmd not found next to the exe \u2014 skipping"
BUSY = "[tuning] another action in progress \u2014 skipping"

# Script bodies: the tunnel ended and its task run again after a pause, the
# tunnel only ended, or (sleeping) a script that runs for about that many
# seconds without touching the tunnel.
RESTART = ["taskkill /F /IM sing-box.exe", "ping -n 11 127.0.0.1 >nul",
           "schtasks /Run /TN sing-box-tun"]
END_ONLY = ["taskkill /F /IM sing-box.exe"]


def sleeping(seconds):
    """A body that waits seconds (ping's one-second steps) and ends."""
    return [f"ping -n {seconds + 1} 127.0.0.1 >nul"]


def write_script(lab, body):
    """apply-tuning.cmd beside the tray: @echo off, the body, CR LF lines."""
    path = lab.host_path(SCRIPT)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes("".join(f"{line}\r\n" for line in ["@echo off", *body]).encode())


def remove_script(lab):
    lab.host_path(SCRIPT).unlink(missing_ok=True)


def finished(rc):
    return f"[tuning] script finished (rc={rc})"


def quiet_defaults(lab):
    """BBR2 and every browser's WebRTC policy in place, so the defaults check
    of an ON request verifies them and never launches the stand-in script."""
    lab.fakes.netsh(provider="bbr2")
    block_all(lab, HKCU)


def guard_leaves_apps_alone(lab):
    """close_while_off and auto_enable off: the guard neither closes nor
    auto-enables. While the script has the tunnel down the guard's re-check
    finds a leak and, with the defaults, closes every matched app, the
    frozen ones included; these cases are about the freeze itself. Written
    before the tray starts, so no guard pass can see the old settings."""
    write_settings(lab, close_while_off=False, auto_enable=False)
