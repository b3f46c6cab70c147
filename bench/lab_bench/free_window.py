"""How long a matched app ran free, for the benchmarks: a fake claude.exe or
node.exe is followed from its creation (the system's time, as stopwatch.exe
run reports it) through its heartbeat (a beat every
BEAT_MS, lab.conf app.beat_ms) to its end. A pause in the beats longer than
GAP_MS is a freeze; the app ran wherever it was not frozen, between its
creation and its end. An app frozen before it ever beat counts as frozen
from its creation. Nothing here passes or fails on a number."""

import statistics
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

from lab.cases import check, wait_for
from lab.fakes import FAKES_FOLDER

BEAT_MS = 20
# A pause this long is a freeze, not a busy machine's late beat.
GAP_MS = 250
# Wine's start of a fake app, from its creation to its own first line of
# code, takes 0.1 to 0.5 s on a loaded machine; a first beat later than
# this came after a freeze that caught it before it beat.
FIRST_BEAT_MS = 1500
# An app whose last beat is this old is taken as frozen for good.
SETTLED_MS = 1000
POLL_S = 0.02


def now_ms():
    return time.time() * 1000.0


def wall_ms(monotonic):
    """A time.monotonic() of the lab (the tunnel's changes) as Unix ms."""
    return (time.time() - time.monotonic() + monotonic) * 1000.0


@dataclass
class App:
    """One claude.exe or node.exe as the watch saw it; times in Unix ms."""
    pid: int
    image: str
    created: float | None          # None: gone before it could be opened
    ended: float | None = None
    first_code: float | None = None  # its first line of code ran (.cmdline written)
    last_beat: float | None = None
    freezes: list = field(default_factory=list)  # (from, to) pauses of its beat

    def alive(self):
        return self.created is not None and self.ended is None

    def frozen_since(self, at):
        """The time it has been frozen from, as seen at at (None: running)."""
        if not self.alive():
            return None
        last = self.last_beat if self.last_beat is not None else self.first_code
        if last is None:
            return self.created if at - self.created > FIRST_BEAT_MS else None
        return last if at - last > GAP_MS else None

    def settled(self, at):
        """Ended, or frozen for long enough that it will not beat again soon."""
        since = self.frozen_since(at)
        return not self.alive() or (since is not None and at - since > SETTLED_MS)

    def running_free(self, at):
        return self.alive() and self.frozen_since(at) is None

    def stopped_intervals(self, at):
        """Where it did not run between its creation and at: its freezes."""
        stops = list(self.freezes)
        if self.first_code is not None and self.first_code - self.created > FIRST_BEAT_MS:
            stops.append((self.created, self.first_code))
        if self.ended is not None:
            if self.last_beat is not None and self.ended - self.last_beat > GAP_MS:
                stops.append((self.last_beat, self.ended))  # frozen, then closed
            stops.append((self.ended, max(self.ended, at)))
        else:
            since = self.frozen_since(at)
            if since is not None:
                stops.append((since, at))
        return stops

    def ran_ms(self, start, end):
        """How long it ran (not frozen, not ended) between start and end."""
        start = max(start, self.created)
        if end <= start:
            return 0.0
        stopped = 0.0
        merged = []
        for a, b in sorted(self.stopped_intervals(end)):
            a, b = max(a, start), min(b, end)
            if b <= a:
                continue
            if merged and a <= merged[-1][1]:
                merged[-1][1] = max(merged[-1][1], b)
            else:
                merged.append([a, b])
        for a, b in merged:
            stopped += b - a
        return end - start - stopped


class AppWatch:
    """Starts fake apps through stopwatch.exe run --hold, which reports each
    one's id and creation time at once and its exit time as it ends (an app
    the guard closes within milliseconds is never missed) and keeps its id
    taken until release(), and follows their heartbeats until stop()."""

    def __init__(self, lab):
        self.lab = lab
        lab.fakes.set(app__beat_ms=BEAT_MS)
        self._apps: list[tuple[App, Path]] = []  # with its launcher's stdout
        # Starts Wine refused (the launcher's "failed error=…"), made once more.
        self.refused: list[str] = []
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._thread = threading.Thread(target=self._follow, daemon=True)
        self._thread.start()

    def stop(self):
        self._stopping.set()
        self._thread.join(5)
        self.release()

    def release(self):
        """Lets the ids of the apps that ended go (their launchers end)."""
        with self._lock:
            # An adopted child's end is never seen: it goes with the others.
            self._apps = [(app, out) for app, out in self._apps
                          if app.alive() and out is not None]
        self.lab.kill_from_unix("stopwatch.exe")

    def start(self, image, args=(), timeout=30):
        """Starts a fake app of C:\\lab (claude.exe, node.exe) and returns it
        once its id and creation time are known. A start that Wine's
        CreateProcess refuses is made once more and noted in refused."""
        for attempt in range(2):
            # Held: no later app gets the id of one that ended, as on Windows.
            proc = self.lab.start("stopwatch.exe", ["run", "--hold",
                                                    f"{FAKES_FOLDER}\\{image}", *args])
            stdout = proc.log_stem.with_suffix(".stdout")
            fields = wait_for(lambda: _fields(stdout) or (not proc.running() and
                                                          {"failed": proc.stdout()}),
                              timeout, f"{image} to start")
            if "pid" in fields:
                created = float(fields["created"]) if "created" in fields else None
                app = App(int(fields["pid"]), image, created)
                with self._lock:
                    self._apps.append((app, stdout))
                return app
            self.refused.append(f"{image}: {proc.stdout().decode(errors='replace').strip()}")
            self.lab.log(f"stopwatch run {image} refused ({self.refused[-1]})"
                         + (": started once more" if attempt == 0 else ""))
        check(False, f"{image} could not be started: {self.refused[-2:]}")
        return None

    def adopt(self, image, pid, created):
        """Follows a process the lab did not start itself (a child a fake
        app started) from its creation, Unix ms: its end is not seen, only
        its beats, which is all its free window needs."""
        app = App(pid, image, created)
        with self._lock:
            self._apps.append((app, None))
        return app

    def wait_until_all(self, apps, decided, timeout):
        """Waits until decided(app, now in Unix ms) holds for every app; False
        after timeout seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            at = now_ms()
            with self._lock:
                if all(decided(app, at) for app in apps):
                    return True
            time.sleep(POLL_S)
        return False

    def running_free(self, app):
        with self._lock:
            return app.running_free(now_ms())

    def running_at(self, app, at):
        """It ran, unfrozen, at that moment (as far as the beats tell now)."""
        with self._lock:
            if at < app.created or (app.ended is not None and at >= app.ended):
                return False
            return not any(a <= at < b for a, b in app.stopped_intervals(now_ms()))

    def ran_ms(self, app, start, end):
        with self._lock:
            return app.ran_ms(start, end)

    # --- the follower thread -------------------------------------------------
    def _follow(self):
        while not self._stopping.is_set():
            with self._lock:
                alive = [(app, out) for app, out in self._apps if app.alive()]
            for app, out in alive:
                try:
                    fields = _fields(out) if out is not None else {}
                except OSError:
                    continue
                with self._lock:
                    self._read_beat(app)
                    if "ended" in fields:
                        app.ended = float(fields["ended"])
            time.sleep(POLL_S)

    def _read_beat(self, app):
        """Takes in the app's heartbeat files; an earlier process of the same
        id left older ones."""
        folder = self.lab.fakes.heartbeats
        if app.created is None:
            return
        if app.first_code is None:
            try:
                mtime = (folder / f"{app.pid}.cmdline").stat().st_mtime * 1000.0
            except OSError:
                mtime = None
            if mtime is not None and mtime >= app.created - 5:
                app.first_code = mtime
        try:
            beat = (folder / f"{app.pid}.txt").stat().st_mtime * 1000.0
        except OSError:
            return
        if beat < app.created - 5 or beat == app.last_beat:
            return
        if app.last_beat is not None and beat - app.last_beat > GAP_MS:
            app.freezes.append((app.last_beat, beat))
        elif app.last_beat is None and app.first_code is not None \
                and beat - app.first_code > GAP_MS:
            app.freezes.append((app.first_code, beat))
        app.last_beat = beat


def _fields(path):
    """The key=value words of a launcher's output so far."""
    try:
        words = path.read_bytes().decode("utf-8", "replace").split()
    except OSError:
        return {}
    return dict(w.split("=", 1) for w in words if "=" in w)


# --- the figures ----------------------------------------------------------

UNBOUNDED = float("inf")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def describe_free(values, cap_s, missed=0):
    """"p50 95 ms, p99 140 ms, max 160 ms over 30" of free windows in ms,
    UNBOUNDED for an app still running free at the cap."""
    if not values:
        return f"none measured ({missed} gone before they could be timed)"
    unbounded = sum(1 for v in values if v == UNBOUNDED)
    if unbounded == len(values):
        text = f"still running after {cap_s:g} s: {unbounded} of {len(values)}"
    else:
        def ms(v):
            return f"> {cap_s:g} s" if v == UNBOUNDED else f"{v:,.0f} ms"
        text = (f"p50 {ms(percentile(values, 0.5))}, p99 {ms(percentile(values, 0.99))}, "
                f"max {ms(max(values))} over {len(values)}")
        finite = [v for v in values if v != UNBOUNDED]
        if unbounded:
            text += f"; still running after {cap_s:g} s: {unbounded} of {len(values)}"
        elif len(finite) > 1:
            text += f" (mean {statistics.mean(finite):,.0f})"
    if missed:
        text += f" ({missed} gone before they could be timed)"
    return text
