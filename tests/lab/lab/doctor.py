"""vidiz-ovuv.exe --doctor in the lab: a set-up on which all fifteen checks
pass, the report it then prints, and runs of the doctor under a clock of
the scenario's choosing."""

from .cases import check, check_equal, wait_for
from .clock import FakeClock
from .policies import BLOCKED, HKCU, block_all, set_policy
from .running import PROGRAM_FOLDER
from .state import DASH, pin, set_tunnel
from .tray import TRAY
from .tunnel import DEFAULT_TUNNEL_IP
from .watcher import WATCHER

TICK = "\u2713"
CROSS = "\u2717"
KEEPALIVE_TASK = "quillon-apps-keepalive"
TUNNEL_TASK = "sing-box-tun"
CONFIG = "config.json"
RENEW_DEADLINE = "renew-deadline.txt"
DOCTOR_TMP = "doctor-tmp.txt"
# A tunnel configuration with the direct rules for both bypass domains.
# The doctor's clock in the row tables stands still at NOW; DEADLINE is 29.5
# days later, so the passing renewal line says 30 days.
NOW = "2026-03-10 12:00:00"
DEADLINE = "2026-04-09"
CONFIG_WITH_BYPASS = """{
  "route": {
    "rules": [
      {"domain_suffix": ["windowsupdate.com", "api.onedrive.com"], "outbound": "direct"}
    ],
    "final": "proxy"
  }
}
"""


def passing_lines(ip=DEFAULT_TUNNEL_IP, days=30):
    return [
        f"tunnel     : UP {DASH} exit {ip} matches pinned IP {TICK}",
        f"ipv6       : no IPv6 path out {TICK}",
        f"sing-box   : running {TICK}",
        f"watcher    : running {TICK}",
        f"keep-alive : task exists {TICK}",
        f"autostart  : QuillonWatch {TICK}",
        f"autostart  : QuillonTray {TICK}",
        f"tcp cc     : BBR2 {TICK}",
        f"webrtc Chrome: blocked {TICK}",
        f"webrtc Edge  : blocked {TICK}",
        f"webrtc Brave : blocked {TICK}",
        f"wu/onedrive bypass: direct rules present {TICK}",
        f"renewal    : {days} days left {TICK}",
        f"state files: only you, SYSTEM and Administrators can change them {TICK}",
        f"guarded    : default {TICK}",
    ]


def report(lines):
    """The doctor's whole output for these lines."""
    issues = sum(1 for line in lines if CROSS in line)
    return "".join(f"{line}\n" for line in lines) + f"RESULT     : {issues} issue(s)\n"


def program_file(lab, name):
    return lab.host_path(PROGRAM_FOLDER + "\\" + name)


def start_watcher_process(lab):
    """The real watcher, running quietly (the pinned IP is the tunnel's)."""
    proc = lab.start(WATCHER)
    wait_for(lambda: lab.driver("find-pids", WATCHER).text.strip() != "none", 30,
             "the watcher process")
    return proc


def healthy(lab, renew_deadline):
    """Everything the doctor checks in place: the tunnel up and pinned, the
    watcher running, the keep-alive task, both autostart values, BBR2, all
    three browsers blocked (under HKLM, and Brave under HKCU too, so the last
    query finds something), the bypass rules and the renewal date. Returns
    the watcher's Proc."""
    set_tunnel(lab, True)
    pin(lab, DEFAULT_TUNNEL_IP)
    lab.endpoints.reset()
    lab.fakes.set_tasks([TUNNEL_TASK, KEEPALIVE_TASK])
    lab.fakes.schtasks()
    for program in (WATCHER, TRAY):
        r = lab.run(program, ["--install"])
        check(r.exit_code == 0, f"{program} --install: {r.describe()}")
    lab.fakes.netsh("bbr2")
    block_all(lab)
    set_policy(lab, HKCU, "Brave", BLOCKED)
    program_file(lab, CONFIG).write_text(CONFIG_WITH_BYPASS)
    program_file(lab, RENEW_DEADLINE).write_text(renew_deadline + "\n")
    return start_watcher_process(lab)


def run_doctor(lab, env=None, timeout=150):
    r = lab.run(TRAY, ["--doctor"], env=env, timeout=timeout)
    check(not r.timed_out, f"the doctor did not end: {r.describe()}")
    return r


def expect_report(lab, lines, env=None, what="report"):
    """Runs the doctor and checks its whole output and exit code."""
    r = run_doctor(lab, env=env)
    check_equal(r.text, report(lines), what)
    check_equal(r.exit_code, 1 if any(CROSS in line for line in lines) else 0, "exit code")
    return r


class Change:
    """A change to the healthy set-up and how to undo it."""

    def __init__(self, do, undo):
        self.do, self.undo = do, undo


def check_rows(lab, rows, env=None):
    """Each row (case, Change, {line index: expected line}) as one case:
    the change, the report with those lines in place of the passing ones,
    the undo."""
    for name, change, lines in rows:
        with lab.case(name):
            want = passing_lines()
            for index, line in lines.items():
                want[index] = line
            change.do(lab)
            try:
                expect_report(lab, want, env=env, what=f"{name}: report")
            finally:
                change.undo(lab)


def healthy_with_clock(lab):
    """The healthy set-up as a case of its own, with a clock frozen at NOW
    for the doctor runs (pass its env())."""
    clock = FakeClock(lab)
    clock.freeze(NOW)
    with lab.case("healthy set-up"):
        healthy(lab, DEADLINE)
    return clock
