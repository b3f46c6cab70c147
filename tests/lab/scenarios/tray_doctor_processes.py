"""vidiz-ovuv.exe --doctor, the process, task and autostart lines one row
at a time: the fake tunnel and the real watcher ended, the fake schtasks
without the keep-alive task, each program's own --uninstall."""

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP
from lab.doctor import (CROSS, KEEPALIVE_TASK, TUNNEL_TASK, Change, check_rows,
                        healthy_with_clock, start_watcher_process)
from lab.state import set_tunnel
from lab.tray import TRAY
from lab.watcher import WATCHER

TIMEOUT = 300
# Six system commands per doctor run, each within 8 s: on two cores four
# of these beside each other made cmd.exe starts miss that limit.
PROCESSORS = 2



def processes_gone():
    def do(lab):
        set_tunnel(lab, False)
        lab.taskkill(WATCHER)

    def undo(lab):
        set_tunnel(lab, True)
        start_watcher_process(lab)
    return Change(do, undo)


def uninstalled(program):
    return Change(lambda lab: lab.run(program, ["--uninstall"]),
                  lambda lab: lab.run(program, ["--install"]))


ROWS = [
    # (case, change, {line index: expected line})
    ("sing-box and the watcher absent", processes_gone(),
     {0: f"tunnel     : WRONG EXIT IP {DEFAULT_RAW_IP} (expected {DEFAULT_TUNNEL_IP}) {CROSS}",
      2: f"sing-box   : NOT running {CROSS}",
      3: f"watcher    : NOT running {CROSS} (banner guard absent)"}),
    ("keep-alive task missing",
     Change(lambda lab: lab.fakes.set_tasks([TUNNEL_TASK]),
            lambda lab: lab.fakes.set_tasks([TUNNEL_TASK, KEEPALIVE_TASK])),
     {4: f"keep-alive : task MISSING {CROSS} (run install-keepalive.cmd)"}),
    ("autostart value QuillonWatch missing", uninstalled(WATCHER),
     {5: f"autostart  : QuillonWatch {CROSS}"}),
    ("autostart value QuillonTray missing", uninstalled(TRAY),
     {6: f"autostart  : QuillonTray {CROSS}"}),
]


def scenario(lab):
    clock = healthy_with_clock(lab)

    check_rows(lab, ROWS, env=clock.env())
