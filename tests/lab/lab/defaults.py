"""The tray's defaults check in the lab. tray-lab-driver.exe calls the
tray's own check_network_defaults; installed beside the product programs,
its program folder (capture files, apply-tuning.cmd, the log) is theirs."""

from .cases import check, check_equal, wait_for
from .running import PROGRAM_FOLDER
from .state import DASH, state_file
from .tray import log_messages

DRIVER = "tray-lab-driver.exe"
ENFORCE_CC = "enforce-cc.txt"
ENFORCE_WEBRTC = "enforce-webrtc.txt"
SCRIPT = "apply-tuning.cmd"
# The script the lab installs: it leaves a mark that it ran, and with what
# rights.
SCRIPT_TEXT = "@echo off\r\necho ran elevated=%QW_LAB_ELEVATED%>> \"%~dp0tuning-ran.txt\"\r\n"

VERIFIED = "[defaults] verified: BBR2, WebRTC blocked"
COOLDOWN = (f"[defaults] drift detected but tuning prompt on cooldown (30 min) {DASH} "
            "run --doctor to see status")
NO_SCRIPT = (f"[defaults] drift detected but apply-tuning.cmd not found {DASH} "
             "fix manually, see --doctor")
LAUNCH = f"[defaults] BBR2/WebRTC drifted {DASH} launching tuning (approve the UAC)"


def launch_line(script):
    """The elevated launch as powershell receives it (single quotes doubled)."""
    quoted = script.replace("'", "''")
    return f"powershell -NoProfile -Command \"Start-Process -Verb RunAs -FilePath '{quoted}'\""


class DefaultsSite:
    """The driver installed in folder (a Windows path), with helpers for
    the files of that folder."""

    def __init__(self, lab, folder=PROGRAM_FOLDER):
        self.lab = lab
        self.folder = folder.rstrip("\\")
        self.driver = lab.install(DRIVER, self.folder)

    def path(self, name):
        return self.lab.host_path(self.folder + "\\" + name)

    def win(self, name):
        return self.folder + "\\" + name

    def read(self, name):
        """The file's bytes, None when it is missing."""
        path = self.path(name)
        return path.read_bytes() if path.exists() else None

    def put_script(self, present=True):
        path = self.path(SCRIPT)
        if present:
            path.write_bytes(SCRIPT_TEXT.encode())
        else:
            path.unlink(missing_ok=True)

    def script_runs(self):
        data = self.read("tuning-ran.txt")
        return [] if data is None else data.decode("utf-8", "replace").split()

    def clean(self):
        """No capture files, no script marks, no log, no recorded calls."""
        for name in (ENFORCE_CC, ENFORCE_WEBRTC, "tuning-ran.txt", "vidiz-ovuv.log", "next-round"):
            self.path(name).unlink(missing_ok=True)
        self.lab.fakes.clear_calls()

    def messages(self):
        return log_messages(self.lab, self.folder)

    def run(self, rounds=1, env=None):
        """One driver process with one check per round, all at once (no
        round waits): returns the new log messages."""
        before = len(self.messages())
        proc = self.start(rounds, env)
        for round_no in range(2, rounds + 1):
            self.next_round(proc, round_no - 1)
        r = proc.wait(120)
        check(r.exit_code == 0 and r.text.endswith(f"round {rounds} done\n"),
              f"driver: {r.describe()}")
        return self.messages()[before:]

    def start(self, rounds, env=None):
        return self.lab.start(self.driver, ["defaults", str(rounds)], env=env)

    def wait_round(self, proc, round_no, timeout=90):
        check(proc.wait_for_output(f"round {round_no} done\n".encode(), timeout),
              f"round {round_no} did not finish: {proc.stdout()!r} {proc.stderr()!r}")

    def next_round(self, proc, finished):
        """Waits for round finished, then lets the next one start."""
        self.wait_round(proc, finished)
        self.path("next-round").write_bytes(b"")


def set_enforce_defaults(lab, on):
    """settings.txt in the state folder with enforce_defaults on or off."""
    state_file(lab, "settings.txt").write_text(f"enforce_defaults={'on' if on else 'off'}\n")


def check_launches(lab, lines, timeout=30):
    """The powershell calls are exactly lines. The check does not wait for
    the launch past its 3 s, so a slow fake may record its call after the
    check ended: wait for the count first."""
    wait_for(lambda: len(lab.fakes.calls("powershell")) >= len(lines), timeout,
             f"{len(lines)} tuning launches")
    check_equal(lab.fakes.calls("powershell"), lines, "tuning launches")
