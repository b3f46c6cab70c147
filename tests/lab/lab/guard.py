"""The tray's matched-app guard in the lab: its settings and the ON/OFF
intent, the fake matched apps by their Windows ids, the guard's texts, and
how long an app ran before it was closed or frozen (free windows).

A guard scenario starts with start_guard(lab, tunnel=…, intent=…,
setting=False, …): exit IP pinned, tunnel up or down, settings.txt, the
intent, and a tray whose guard runs. Where something else must be set up
before the tray (or the tray starts inside a case), prepare_guard(…) does
the first four, start_guarded_tray(lab) the last; restart_tray begins a
fresh off period."""

import shutil
from dataclasses import dataclass

from .scenario import check, wait_for
from .state import DASH, pin, set_tunnel, state_file
from .tray import TRAY_FOLDER, close_tray_window, log_messages, start_tray, wait_log
from .tunnel import DEFAULT_TUNNEL_IP

GUARD_STARTED = "[guard] watching for Claude processes + claude.ai/anthropic.com DNS lookups"
APPS_AUTO_ENABLING = f"[guard] claude process detected while tunnel is down {DASH} auto-enabling"
DNS_REASON = "claude.ai / anthropic.com DNS lookup detected"
DNS_AUTO_ENABLING = f"[guard] {DNS_REASON} while tunnel is down {DASH} auto-enabling"
DNS_BUSY = f"[guard] {DNS_REASON}: another action in progress {DASH} skipping"
VERIFIED = f"[guard] tunnel verified up {DASH} claude resumed"
NOT_UP_NOTHING = "[guard] tunnel did NOT come up (nothing was suspended)"
NOT_UP_FROZEN = (f"[guard] tunnel did NOT come up after 60s {DASH} claude left suspended (safe). "
                 "Restore the tunnel, then restart claude.")
NO_LEAK = f"[guard] re-check got no connectivity {DASH} no leak possible, not killing"
FALSE_OFF = f"[guard] false OFF {DASH} tunnel verified up, not killing"
ASKING = f"[ask] proxy off + matched apps closed {DASH} asking whether to keep them closed"
ANSWER_KEEP = "[ask] answer: keep closed"
ANSWER_ALLOW = "[ask] answer: allow (auto-enable on start)"
DIALOG_TITLE = f"quillon-watch {DASH} proxy is off"
PID_FILE = TRAY_FOLDER + "\\claude-pids.txt"
FROZEN_FILE = TRAY_FOLDER + "\\frozen-pids.txt"


def closed_line(n):
    return f"[guard] proxy off {DASH} closed {n} matched process(es)"


def taken_back(pid):
    """A tray's line for a process an earlier tray left frozen."""
    return (f"[guard] pid {pid} was left frozen by an earlier run {DASH} held until tunnel is "
            "verified")


def suspended_line(pid):
    return f"suspended pid {pid} until tunnel is verified"


def write_settings(lab, **values):
    """settings.txt with exactly these keys (True/False); the others keep
    their defaults (on)."""
    text = "".join(f"{key}={'on' if on else 'off'}\n" for key, on in values.items())
    state_file(lab, "settings.txt").write_text(text)


def write_intent(lab, text):
    """proxy-state.txt; written before a tray starts, "off" is a user's OFF
    that the tray keeps (written later it is only a file the checker may
    rewrite once it verifies the tunnel)."""
    state_file(lab, "proxy-state.txt").write_text(text)


def read_intent(lab):
    path = state_file(lab, "proxy-state.txt")
    return path.read_text() if path.exists() else None


def start_guarded_tray(lab, env=None):
    """Starts the tray and waits for the guard's start line."""
    before = log_messages(lab).count(GUARD_STARTED)
    proc = start_tray(lab, env=env)
    wait_log(lab, GUARD_STARTED, 30, before + 1)
    return proc


def prepare_guard(lab, *, pinned=DEFAULT_TUNNEL_IP, tunnel=False, intent="off", **settings):
    """The world a guard scenario starts its tray in: expected-exit-ip.txt
    holding pinned (None: no file), the fake tunnel up or down, settings.txt
    with exactly settings (key=True/False; the others on), and the intent
    (before a tray starts, "off" is a user's OFF)."""
    pin(lab, pinned)
    set_tunnel(lab, tunnel)
    write_settings(lab, **settings)
    write_intent(lab, intent)


def start_guard(lab, *, env=None, **world):
    """prepare_guard(lab, **world), then a tray started with env, once its
    guard runs (start_guarded_tray)."""
    prepare_guard(lab, **world)
    return start_guarded_tray(lab, env=env)


def restart_tray(lab, tray, intent="off", env=None, meanwhile=None):
    """Ends the tray (its window closed), writes the intent, removes the
    last off period's claude-pids.txt and starts a new tray: a fresh off
    period. meanwhile() changes the world while no tray runs: changed
    before the end, the old tray's guard would act on it first."""
    close_tray_window(lab)
    result = tray.wait(30)
    check(not result.timed_out, "the tray did not end")
    if meanwhile is not None:
        meanwhile()
    write_intent(lab, intent)
    lab.host_path(PID_FILE).unlink(missing_ok=True)
    return start_guarded_tray(lab, env=env)


@dataclass
class App:
    """A fake matched app (or any fake app) started by the lab."""
    image: str
    pid: int | None    # Windows id; None when not waited for
    proc: object       # the lab's Proc
    command_line: str | None

    def running(self):
        return self.proc.running()


def launch_app(lab, image, args=()):
    """Starts a fake app without waiting for it: a guard may end it before
    it ever beats."""
    return App(image, None, lab.start(image, list(args)), None)


def start_app(lab, image, args=(), timeout=30):
    """Starts a fake app (claude.exe, node.exe, or another name made by
    fake_app_copy) and returns it once it beats, with its Windows id and the
    command line it got."""
    before = {p.name: p.stat().st_mtime_ns for p in lab.fakes.heartbeats.glob("*.cmdline")}
    proc = lab.start(image, list(args))

    def started():
        for path in lab.fakes.heartbeats.glob("*.cmdline"):
            if before.get(path.name) != path.stat().st_mtime_ns:
                line = path.read_text(encoding="utf-8", errors="replace")
                if image.lower() in line.lower() and all(a in line for a in args):
                    return int(path.stem), line
        return None

    pid, line = wait_for(started, timeout, f"{image} {' '.join(args)} to start")
    return App(image, pid, proc, line)


def windows_pids(lab, image):
    """The Windows ids of the processes of that image (core-driver's snapshot)."""
    text = lab.driver("find-pids", image).text.strip()
    return set() if text == "none" else {int(x) for x in text.split()}


def start_app_frozen_early(lab, image, args=(), timeout=30):
    """Starts a fake app that the guard may freeze before it ever beats (and
    so before it records its command line): its Windows id comes from the
    process snapshot instead."""
    before = windows_pids(lab, image)
    proc = lab.start(image, list(args))

    def new_pid():
        fresh = windows_pids(lab, image) - before
        return min(fresh) if len(fresh) == 1 else None

    return App(image, wait_for(new_pid, timeout, f"{image} in the process list", interval=0.3),
               proc, None)


@dataclass
class Child:
    """A process that a fake app started (its --spawn=), known by its
    Windows id only: no Unix process of the lab's is its own."""
    lab: object
    image: str
    pid: int
    command_line: str

    def running(self):
        return self.pid in windows_pids(self.lab, self.image)


def wait_child(lab, parent, image, timeout=30):
    """The process of that image that the fake app parent (an App, a Child,
    or a Windows id) started, once it has written its command line."""
    parent_pid = parent if isinstance(parent, int) else parent.pid
    mark = f"--child-of={parent_pid}"

    def started():
        for path in lab.fakes.heartbeats.glob("*.cmdline"):
            line = path.read_text(encoding="utf-8", errors="replace")
            if image.lower() in line.lower() and mark in line.split():
                return int(path.stem), line
        return None

    pid, line = wait_for(started, timeout, f"{image} started by {parent_pid}")
    return Child(lab, image, pid, line)


# What a locked fake app grants everyone (launch.exe's QW_LAB_LOCKED; Wine
# enforces the DACL): all but reading its memory, so its command line
# cannot be read; or only querying and waiting, as an elevated process
# looks to the tray.
UNREADABLE_ACCESS = 0x101801  # QUERY_LIMITED_INFORMATION | SYNCHRONIZE | TERMINATE | SUSPEND_RESUME
ELEVATED_ACCESS = 0x101000    # QUERY_LIMITED_INFORMATION | SYNCHRONIZE


def start_locked_app(lab, image, args, access):
    """Starts a fake app whose process grants everyone only access from its
    first moment (launch.exe creates it with that DACL), with its Windows id
    from the process snapshot. Its proc is launch.exe, which lives as long as
    the app; the harness ends it from the Unix side (kill_from_unix)."""
    before = windows_pids(lab, image)
    line = " ".join([f"C:\\lab\\{image}", *args])
    proc = lab.start_line(line, env={"QW_LAB_LOCKED": hex(access)})

    def new_pid():
        fresh = windows_pids(lab, image) - before
        return min(fresh) if len(fresh) == 1 else None

    return App(image, wait_for(new_pid, 30, f"{image} in the process list", interval=0.3), proc,
               None)


def fake_app_copy(lab, image):
    """The fake app under another image name, in C:\\lab (a program that is
    not a matched app but beats like one)."""
    shutil.copy2(lab.lab_bin_dir / "node.exe", lab.fakes.folder / image)
    return image


def heartbeat_mtime(lab, app):
    path = lab.fakes.heartbeats / f"{app.pid}.txt"
    return path.stat().st_mtime if path.exists() else None


def wait_closed(lab, app, timeout, what=None):
    """Waits until the app has ended (the fake apps never end by themselves;
    Wine does not pass on the exit code another process ended them with)."""
    wait_for(lambda: not app.running(), timeout, what or f"{app.image} {app.pid or ''} to be closed")


def is_frozen(lab, app, window=1.5):
    """Alive but its heartbeat stands still."""
    return app.running() and not lab.fakes.is_beating(app.pid, window=window)


def wait_frozen(lab, app, timeout):
    wait_for(lambda: is_frozen(lab, app), timeout, f"{app.image} {app.pid} frozen")


def wait_beating(lab, app, timeout):
    wait_for(lambda: app.running() and lab.fakes.is_beating(app.pid), timeout,
             f"{app.image} {app.pid} beating")


def check_beating(lab, app, what):
    check(app.running() and lab.fakes.is_beating(app.pid, window=2.0), f"{what}: not beating")


def pid_file_ids(lab):
    path = lab.host_path(PID_FILE)
    try:
        return [int(x) for x in path.read_bytes().split()]
    except (OSError, ValueError):
        return None


def dump_log(lab):
    """Copies the tray's log into lab.log, for reading a run afterwards."""
    lab.log("vidiz-ovuv.log:\n  " + "\n  ".join(log_messages(lab)))


# --- free windows: how long a matched app ran before it was closed or frozen ---

def created_ms(lab, pid):
    """The system's creation time of a running process, Unix milliseconds."""
    text = lab.run("stopwatch.exe", ["created", str(pid)]).text.strip()
    return int(text.split("=")[1]) if text.startswith("created=") else None


def last_beat_ms(lab, app):
    """When the app last beat (its heartbeat file's time), Unix ms; None
    when it never beat."""
    mtime = heartbeat_mtime(lab, app)
    return None if mtime is None else int(mtime * 1000)


class Lifetimes:
    """The system's creation and exit times of the next processes of an
    image (stopwatch.exe lifetimes), armed before they start."""

    def __init__(self, lab, image, count=1, timeout_ms=60000):
        self.lab = lab
        self.proc = lab.start("stopwatch.exe", ["lifetimes", image, str(count), str(timeout_ms)])
        check(self.proc.wait_for_output(b"ready\n", 60), "the stopwatch did not start")

    def spans_ms(self, timeout=70):
        """Exit minus creation of each process watched, in ms (None: missed)."""
        self.proc.wait(timeout)
        spans = []
        for line in self.proc.stdout().decode().splitlines():
            fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
            if "created" in fields:
                spans.append(int(fields["ended"]) - int(fields["created"]))
            elif line.endswith("missed"):
                spans.append(None)
        return spans


def closed_within(lab, watch, limit_ms, what):
    """The one process watch saw ended no later than limit_ms after its start."""
    spans = watch.spans_ms()
    lab.log(f"{what}: ran {spans} ms")
    check(len(spans) == 1 and spans[0] is not None, f"{what}: not timed: {spans}")
    check(spans[0] <= limit_ms, f"{what}: ran {spans[0]} ms before it was closed")


def frozen_within(lab, app, limit_ms, what, since_ms=None):
    """The app is frozen, and its last beat came no later than limit_ms after
    since_ms (default: its creation); an app frozen before its first beat
    ran 0 ms."""
    wait_frozen(lab, app, 10)
    start = since_ms if since_ms is not None else created_ms(lab, app.pid)
    check(start is not None, f"{what}: no creation time")
    beat = last_beat_ms(lab, app)
    free = 0 if beat is None else max(0, beat - start)
    lab.log(f"{what}: ran {free} ms before it was frozen")
    check(free <= limit_ms, f"{what}: ran {free} ms before it was frozen")
