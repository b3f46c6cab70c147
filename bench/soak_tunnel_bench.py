#!/usr/bin/env python3
"""Soak of the tunnel's drops and restarts in the Wine lab, run by hand (not
a test):

    bench/soak_tunnel_bench.py [--keep]   # uses $QW_BUILD_ROOT (default build)

With the tray and the watcher running against one pinned exit IP, the fake
sing-box.exe is killed from the Unix side and started again
$QW_SOAK_DROPS times (default 1000), once the watcher's start-up quiet
period (120 s) is over. One cycle: kill; wait for the tray's DOWN line (at
most 10 s); keep the tunnel down 0.5 to 2 s in all; start it; wait for the
tray's "started" line and its next "on" write (the tunnel verified again);
keep it up 0.5 to 2.5 s. The random holds ($QW_SOAK_SEED, default 1) move
the drops across the watcher's 15 s poll. Run it with --keep to keep the
tray's log (it lives in the prefix).

Counted, as figures:
- DOWN lines missed: drops after which no new DOWN line came within 10 s;
  the DOWN and "started" lines logged against the drops over the whole run
  (counted as they come: past 1 MiB the log moves aside and only one older
  file stays); the drops after which a "started" line came while the
  tunnel was still down (read between the kill and the restart).
- Drop to red banner: from the kill to the first reading of the watcher's
  RED at the strip's corner (one pixel read through Xlib, every 20 ms, on a
  thread of its own, so the cycle keeps its pace). The corner is read once
  right before each kill: a drop whose banner is red already (left from an
  earlier drop: the watcher does not poll when the tunnel starts) is
  counted apart and not timed. A watch ends at red, 10 s after the kill or
  at the next kill, whichever comes first; the drops that ended without
  red are counted, by which of the two ended them. Printed: median, 99th
  percentile and maximum of the timed drops, and the same over every drop
  watched with a drop that never turned red counted as longer than any.
- Restarts not verified: restarts after which no "on" came within 30 s.
- "on" written while the tunnel was down: every write of proxy-state.txt by
  the tray between a drop (the tunnel's connection closing) and the restart
  (its connection opening), split into those after the tray's DOWN line and
  those before it (a check answered before the drop, written as the drop
  happened). And the tray's writes of its tunnel-change mark.
- The banner. The watcher decides to show or hide once per poll, from the
  exit IP of its lookup: the shared cache when it is fresh (younger than
  25 s; the poll right after a tunnel process ended passes over it), else
  its own probe, which it then writes into the cache. The lab sees each
  lookup through fanotify (only the watcher's poll loop reads or writes
  exit-ip-cache.txt in that process): a read of the cache, and the bytes of
  the watcher's write, which go into a fresh file beside the cache that is
  then renamed onto it (a build that writes the cache in place writes the
  cache itself). The answer of a poll is the bytes of its write, or, when
  no write came within 0.5 s of a read (8 s for an entry too old to use),
  the entry it read. A poll whose answer is the pinned IP must leave the
  banner hidden, any other address shown; the inspector reads the banner
  1 s after the answer. A poll is not judged when another program wrote
  the very file the watcher's answer came from within 50 ms of it (the
  bytes the lab read may be that program's: only a write in place can do
  that), when its answer was a failed probe (the banner counts those), when
  its read found an entry too old and no write followed, or when the
  inspector's reading failed or ended after the watcher's next lookup.
  Printed: polls judged, polls on which the banner disagreed with the
  answer, and how often it was shown and hidden against how often the
  answers said it should be.
- Handle count and private memory of vidiz-ovuv.exe and quillon-watch.exe
  at the start, every tenth of the run and at the end.

Unverified restarts, drops that never turned the banner red and banner
disagreements are written to lab.log with their wall-clock times and the
tray's last log lines, to match against the tray's log. Nothing passes or
fails on these numbers; the run fails only when the lab itself broke (a
program ended, the tunnel would not start). Needs the windows and
windows-lab presets built, root (fanotify) and libX11.
"""

import collections
import ctypes
import math
import os
import queue
import random
import statistics
import threading
import time
from dataclasses import dataclass

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.guard import write_settings  # noqa: E402
from lab.processes import windows_pid  # noqa: E402
from lab.state import pin, set_tunnel, state_folder  # noqa: E402
from lab.tray import SING_BOX_DOWN, SING_BOX_STARTED, TRAY, log_path, start_tray  # noqa: E402
from lab.watcher import RED, WATCHER, banner_visible, start_watcher  # noqa: E402
from lab_bench.figures import describe_usage, print_figures, process_usage  # noqa: E402
from lab_bench.file_events import MODIFY, FileEvents  # noqa: E402
from lab_bench.log_tail import LogTail  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402

DROPS = int(os.environ.get("QW_SOAK_DROPS", "1000"))
SEED = int(os.environ.get("QW_SOAK_SEED", "1"))
# A cycle takes about 5 s; the deadline leaves room for a slow machine.
TIMEOUT = 600 + DROPS * 20
SETTINGS = ("kill_on_off", "close_while_off", "ask_keep_closed", "auto_enable", "dns_watch",
            "enforce_defaults", "banner", "renew_countdown")
CACHE = "exit-ip-cache.txt"
INTENT = "proxy-state.txt"
CHANGE_MARK = "tunnel-change.txt"
DOWN_WAIT = 10.0
VERIFY_WAIT = 30.0
# The banner is read this long after a poll's answer.
BANNER_DELAY = 1.0
# The watcher's cache entries count while younger than this many seconds.
CACHE_MAX_AGE = 25
# A probe of the lab's endpoints takes milliseconds: a read of an entry the
# watcher may use that no write follows this soon was the poll's answer.
WRITE_AFTER_FRESH_READ = 0.5
# After a read of an entry too old to use, a write must follow.
WRITE_AFTER_STALE_READ = 8.0
# How soon fanotify's events reach the bench, at most.
LOOKUP_LAG = 0.05
# A write in place by another program this soon after the watcher's lookup
# may have come before the lab read the bytes.
RACE = 0.05
# The strip's top left corner, and how long and how often it is watched
# after a kill.
CORNER = (2, 2)
RED_WAIT = 10.0
RED_INTERVAL = 0.02
# Tray log lines kept for the notes in lab.log.
RECENT_LINES = 40


def wall(monotonic_at):
    """The wall-clock time of a time.monotonic() reading."""
    return time.time() - (time.monotonic() - monotonic_at)


def stamp(monotonic_at):
    """"12:34:56.789 (1766000000)": a moment as lab.log and the tray's log
    (Unix seconds) show it."""
    at = wall(monotonic_at)
    return f"{time.strftime('%H:%M:%S', time.localtime(at))}.{int(at % 1 * 1000):03d} ({int(at)})"


@dataclass
class Lookup:
    """One read or write of the cache by the watcher's poll loop."""
    at: float           # time.monotonic() of the event
    wrote: bool
    content: bytes
    inode: int
    disturbed: bool = False  # another program wrote this file in place right after

    def ip(self):
        return self.content.decode("ascii", "replace").partition(" ")[2].strip()

    def age(self):
        """The entry's age in whole seconds at the event, as the watcher
        counts it; None when the bytes hold no entry."""
        written = self.content.decode("ascii", "replace").partition(" ")[0]
        try:
            return int(wall(self.at)) - int(written)
        except ValueError:
            return None


class Polls:
    """The watcher's cache lookups as fanotify shows them, and the tray's
    writes of the intent file; fed on the reader thread."""

    def __init__(self, watcher_pid, tray_pid, pinned):
        self.watcher_pid, self.tray_pid, self.pinned = watcher_pid, tray_pid, pinned
        self.lookups = queue.Queue()  # every Lookup, for the judge
        self.last_lookup = None       # the newest Lookup
        self.on_writes = []           # times of the tray's writes of "on"
        self.other_intent_writes = []
        self.tray_lookups = []        # (time, wrote, cache bytes) of the tray's reads and writes
        self.change_marks = []        # (time, bytes) of the tray's writes of the change mark

    def on_event(self, event):
        target = event.target
        wrote = MODIFY in event.kinds
        if target == CACHE:
            if event.pid == self.watcher_pid:
                lookup = Lookup(event.at, wrote, event.content, event.inode)
                self.last_lookup = lookup
                self.lookups.put(lookup)
                return
            if event.pid == self.tray_pid:
                self.tray_lookups.append((event.at, wrote, event.content))
            last = self.last_lookup
            if wrote and last is not None and event.inode == last.inode and \
                    event.at - last.at < RACE:
                last.disturbed = True
        elif target == CHANGE_MARK and event.pid == self.tray_pid and wrote:
            self.change_marks.append((event.at, event.content))
        elif target == INTENT and event.pid == self.tray_pid and wrote:
            if event.content == b"on":
                self.on_writes.append(event.at)
            else:
                self.other_intent_writes.append((event.at, event.content))


class BannerJudge:
    """Takes each poll's answer from the watcher's lookups, reads the banner
    after it and compares the two."""

    def __init__(self, lab, polls, judge_from):
        self.lab, self.polls, self.judge_from = lab, polls, judge_from
        self.rows = []        # (expected visible, seen visible) per judged poll
        self.disturbed = self.failed_probes = self.unanswered = self.unread = 0
        self.disagreements = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(60)

    def _run(self):
        read = None  # a read that a write of the same poll may still follow
        while True:
            try:
                lookup = self.polls.lookups.get(timeout=0.05)
            except queue.Empty:
                lookup = None
            if lookup is not None and lookup.wrote:
                # The poll probed: the read before it was of an entry it did
                # not use.
                read = None
                self._judge(lookup)
            elif lookup is not None:
                if read is not None:
                    self._judge_read(read)
                read = lookup
            elif read is not None and time.monotonic() - read.at > self._patience(read):
                self._judge_read(read)
                read = None
            elif self._stop.is_set() and self.polls.lookups.empty():
                if read is not None:
                    self._judge_read(read)
                return

    @staticmethod
    def _usable(read):
        """Whether the watcher may have used the entry it read: younger than
        25 s by its own second, give or take one of the lab's."""
        age = read.age()
        return age is not None and -1 <= age <= CACHE_MAX_AGE

    def _patience(self, read):
        return WRITE_AFTER_FRESH_READ if self._usable(read) else WRITE_AFTER_STALE_READ

    def _judge_read(self, read):
        if self._usable(read):
            self._judge(read)
        elif read.at >= self.judge_from:
            self.unanswered += 1

    def _judge(self, answer):
        if answer.at < self.judge_from:
            return
        time.sleep(max(0.0, answer.at + BANNER_DELAY - time.monotonic()))
        seen = banner_visible(self.lab)
        # A lookup made while the inspector read reaches the lab within
        # moments.
        time.sleep(LOOKUP_LAG)
        if answer.disturbed:
            self.disturbed += 1
            return
        ip = answer.ip()
        if ip == "-":
            self.failed_probes += 1
            return
        if seen is None or self.polls.last_lookup is not answer:
            self.unread += 1
            return
        expected = ip != self.polls.pinned
        self.rows.append((expected, seen))
        if expected != seen:
            note = (f"{'write' if answer.wrote else 'read'} at {stamp(answer.at)}: answer "
                    f"{ip!r}, banner {'shown' if seen else 'hidden'}")
            self.disagreements.append(note)
            self.lab.log(f"banner disagreed with the poll's answer: {note}")


class ScreenPixel:
    """One pixel of the lab's display, read through Xlib (a 1-by-1 image of
    the root window): a millisecond, where a screenshot takes a tenth of a
    second and writes files. Callers on several threads take turns."""

    _ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    _ALL_PLANES = 0xFFFFFFFF
    _Z_PIXMAP = 2

    def __init__(self, display):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler.restype = ctypes.c_void_p
        x11.XSetErrorHandler.argtypes = [self._ERROR_HANDLER]
        self._x11 = x11
        # A capture that meets a window of another depth being mapped fails
        # with BadMatch, and Xlib's own handler would end the lab: such a
        # reading fails instead.
        self._on_error = self._ERROR_HANDLER(lambda display, error: 0)
        x11.XSetErrorHandler(self._on_error)
        self._display = x11.XOpenDisplay(display.encode())
        check(self._display, f"cannot open the display {display}")
        self._root = x11.XDefaultRootWindow(self._display)
        self._lock = threading.Lock()

    def read(self, x, y):
        """(r, g, b), or None when the capture failed."""
        with self._lock:
            if self._display is None:
                return None
            image = self._x11.XGetImage(self._display, self._root, x, y, 1, 1,
                                        self._ALL_PLANES, self._Z_PIXMAP)
            if not image:
                return None
            value = self._x11.XGetPixel(image, 0, 0)
            self._x11.XDestroyImage(image)
        # The lab's display is 24-bit TrueColor: 0xRRGGBB.
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    def close(self):
        with self._lock:
            if self._display is not None:
                self._x11.XCloseDisplay(self._display)
                self._display = None


class BannerTimer:
    """Times each drop's red banner on the screen, one drop at a time, on a
    thread of its own: the watch of a drop ends at red, RED_WAIT after the
    kill, or at the next kill."""

    def __init__(self, lab, pixel):
        self.lab, self.pixel = lab, pixel
        self.times = []        # seconds from the kill to red, per timed drop
        self.already_red = []  # drops whose banner was red right before the kill
        self.late = []         # drops not red within RED_WAIT
        self.overtaken = []    # drops not red before the next kill: (drop, seconds watched)
        self.unread = 0        # readings that failed
        self._watch = None     # (drop, kill time) being watched; guarded by _cond
        self._stopping = False
        self._cond = threading.Condition()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def red(self):
        """Whether the corner shows the watcher's RED; None when unread."""
        colour = self.pixel.read(*CORNER)
        if colour is None:
            with self._cond:
                self.unread += 1
            return None
        return colour == RED

    def before_kill(self, drop):
        """Ends the watch of the drop before and reads the corner: True when
        the banner is red already."""
        with self._cond:
            if self._watch is not None:
                earlier, killed_at = self._watch
                self.overtaken.append((earlier, time.monotonic() - killed_at))
                self._watch = None
        red = self.red()
        if red:
            self.already_red.append(drop)
        return red

    def watch(self, drop, killed_at):
        with self._cond:
            self._watch = (drop, killed_at)
            self._cond.notify()

    def stop(self):
        """Lets the last watch run out, then ends the thread."""
        with self._cond:
            self._stopping = True
            self._cond.notify()
        self._thread.join(RED_WAIT + 5)

    def _run(self):
        while True:
            with self._cond:
                while self._watch is None and not self._stopping:
                    self._cond.wait()
                if self._watch is None:
                    return
                watch = self._watch
            drop, killed_at = watch
            while True:
                red = self.red()
                now = time.monotonic()
                with self._cond:
                    if self._watch is not watch:
                        break
                    if red:
                        self.times.append(now - killed_at)
                        self._watch = None
                        break
                    if now - killed_at > RED_WAIT:
                        self.late.append(drop)
                        self._watch = None
                        self.lab.log(f"drop {drop}: no red banner within {RED_WAIT:.0f} s of "
                                     f"the kill at {stamp(killed_at)}")
                        break
                time.sleep(RED_INTERVAL)


class TrayLog:
    """The tray's new log messages, counted as they come."""

    def __init__(self, lab):
        self.path = log_path(lab)
        self.tail = LogTail(self.path)
        self.counts = collections.Counter()

    def read(self):
        messages = self.tail.new_messages()
        self.counts.update(messages)
        return messages

    def wait(self, message, timeout):
        """The time message was seen among the new lines, or None."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if message in self.read():
                return time.monotonic()
            time.sleep(0.01)
        return None

    def last_lines(self):
        """The log's last lines as written, with their times."""
        try:
            with open(self.path, "rb") as log:
                start = max(0, self.path.stat().st_size - 8192)
                log.seek(start)
                lines = log.read().decode("utf-8", "replace").split("\n")[:-1]
        except OSError:
            return []
        # A read from the middle begins within a line.
        return lines[1 if start else 0:][-RECENT_LINES:]


def tray_lookup_before(polls, at, dropped):
    """", the tray's last cache lookup X ms before the drop: <ip>" for an
    "on" write at at."""
    earlier = [(t, c) for t, _, c in polls.tray_lookups if t <= at]
    if not earlier:
        return ""
    t, content = earlier[-1]
    ip = content.decode("ascii", "replace").partition(" ")[2]
    side = f"{(dropped - t) * 1000:.0f} ms before" if t < dropped else \
        f"{(t - dropped) * 1000:.0f} ms after"
    return f" (the tray's last cache lookup {side} the drop: {ip or 'empty'})"


def note_unverified(lab, polls, tray_log, drop, dropped, restarted):
    """What lab.log keeps of a restart that was not verified: the tray's
    change marks and cache lookups from the drop on, in ms from the
    restart."""
    def ms(t):
        return f"{(t - restarted) * 1000:+.0f} ms"

    marks = [f"{ms(t)} {c!r}" for t, c in polls.change_marks if t >= dropped]
    lookups = [f"{ms(t)} {'write' if wrote else 'read'} {c!r}"
               for t, wrote, c in polls.tray_lookups if t >= dropped]
    lab.log(f"drop {drop}: restart at {stamp(restarted)} (the drop at {ms(dropped)}) not "
            f"verified within {VERIFY_WAIT:.0f} s; the tray's change marks: "
            f"{'; '.join(marks) or 'none'}; its cache lookups: {'; '.join(lookups) or 'none'}; "
            "its last log lines:\n  " + "\n  ".join(tray_log.last_lines()))


def transitions(states):
    shown = sum(1 for a, b in zip(states, states[1:]) if not a and b)
    hidden = sum(1 for a, b in zip(states, states[1:]) if a and not b)
    return shown, hidden


def usage_pair(lab):
    return {TRAY: process_usage(lab, TRAY), WATCHER: process_usage(lab, WATCHER)}


def percentile(ordered, fraction):
    return ordered[int(fraction * (len(ordered) - 1))]


def describe_ms(values):
    """Median, 99th percentile and maximum; an infinite value (no banner)
    reads "none"."""
    if not values:
        return "none"
    ordered = sorted(values)

    def ms(value):
        return "none" if math.isinf(value) else f"{value * 1000:.0f} ms"

    return (f"median {ms(statistics.median_low(ordered))}, 99th percentile "
            f"{ms(percentile(ordered, 0.99))}, max {ms(ordered[-1])}")


def banner_figures(timer, drops):
    """The drop-to-banner rows."""
    missed = len(timer.late) + len(timer.overtaken)
    watched = len(timer.times) + missed
    overtaken_after = [seconds for _, seconds in timer.overtaken]
    figures = {
        "drop to red banner": (f"{describe_ms(timer.times)} ({len(timer.times)} drops timed, "
                               f"{sum(1 for t in timer.times if t < 2.0)} of them under 2 s)"),
        "  counting drops never red": (
            describe_ms(timer.times + [math.inf] * missed) +
            f" ({watched} drops watched)"),
        "  banner already red": (f"{len(timer.already_red)} of {drops} drops (red right before "
                                 "the kill, not timed)"),
        "  never red": (
            f"{missed}: {len(timer.late)} not within {RED_WAIT:.0f} s of the kill, "
            f"{len(timer.overtaken)} not before the next kill" +
            (f" (median {statistics.median(overtaken_after):.1f} s after theirs)"
             if overtaken_after else "")),
        "  screen readings failed": str(timer.unread),
    }
    if timer.late:
        figures["  not red within 10 s"] = f"drops {timer.late[:20]}"
    return figures


def scenario(lab):
    rng = random.Random(SEED)
    pin(lab, DEFAULT_TUNNEL_IP)
    write_settings(lab, **{key: True for key in SETTINGS})
    set_tunnel(lab, True)
    figures = {}

    with lab.case("drops and restarts"):
        tray = start_tray(lab)
        watcher, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
        tray_pid, watcher_pid = windows_pid(TRAY), windows_pid(WATCHER)
        check(tray_pid and watcher_pid, "no tray or watcher process")
        polls = Polls(watcher_pid, tray_pid, DEFAULT_TUNNEL_IP)
        events = FileEvents(state_folder(lab), polls.on_event).start()
        check(wait_until(lambda: polls.on_writes, 60), "the tray never verified the tunnel")
        judge = BannerJudge(lab, polls, quiet_end + 1)
        judge.start()
        pixel = ScreenPixel(lab.screen.display)
        timer = BannerTimer(lab, pixel)
        samples = [("start", usage_pair(lab))]
        left = quiet_end + 1 - time.monotonic()
        if left > 0:
            lab.log(f"waiting {left:.0f} s for the watcher's start-up quiet period")
            time.sleep(left)

        tray_log = TrayLog(lab)
        down_lines = started_lines = 0
        missed, unverified, down_latency, intervals, cycles = [], [], [], [], []
        started_while_down = []
        soak_began = time.monotonic()
        for drop in range(1, DROPS + 1):
            began = time.monotonic()
            # Lines of the cycle before are not this drop's.
            tray_log.read()
            red_before = timer.before_kill(drop)
            killed_at = time.monotonic()
            check(lab.kill_from_unix("sing-box.exe") == 1, f"drop {drop}: no sing-box.exe to kill")
            if not red_before:
                timer.watch(drop, killed_at)
            check(lab.tunnel.wait_connections(0, 10), f"drop {drop}: the tunnel stayed up")
            dropped = lab.tunnel.changed_at(0)
            started_before = tray_log.counts[SING_BOX_STARTED]
            down_at = tray_log.wait(SING_BOX_DOWN, DOWN_WAIT)
            if down_at is None:
                missed.append(drop)
            else:
                down_lines += 1
                down_latency.append(down_at - dropped)
            time.sleep(max(0.0, dropped + rng.uniform(0.5, 2.0) - time.monotonic()))
            tray_log.read()
            if tray_log.counts[SING_BOX_STARTED] > started_before:
                started_while_down.append(drop)
            writes_before = len(polls.on_writes)
            lab.start("sing-box.exe")
            check(lab.tunnel.wait_connections(1, 30), f"drop {drop}: sing-box.exe did not start")
            restarted = lab.tunnel.changed_at(1)
            intervals.append((dropped, down_at, restarted))
            if tray_log.wait(SING_BOX_STARTED, DOWN_WAIT) is not None:
                started_lines += 1
            if not wait_until(lambda: len(polls.on_writes) > writes_before, VERIFY_WAIT, 0.02):
                unverified.append(drop)
                note_unverified(lab, polls, tray_log, drop, dropped, restarted)
            time.sleep(rng.uniform(0.5, 2.5))
            cycles.append(time.monotonic() - began)
            if drop % max(1, DROPS // 10) == 0 and drop != DROPS:
                samples.append((f"after {drop} drops", usage_pair(lab)))
                lab.log(f"{drop} drops, mean cycle {statistics.mean(cycles):.2f} s, "
                        f"{len(timer.times)} red banners timed "
                        f"({describe_ms(timer.times)}), {len(unverified)} restarts not verified")
        # The last poll that may still see the last drop.
        time.sleep(17)
        timer.stop()
        pixel.close()
        judge.stop()
        events.stop()
        tray_log.read()
        samples.append(("end", usage_pair(lab)))
        logged = tray_log.counts[SING_BOX_DOWN]
        check(tray.running() and watcher.running(), "the tray or the watcher ended")
        check(not events.errors, f"file events failed: {events.errors[:3]}")

        on_after_down, on_before_down = [], []
        for at in polls.on_writes:
            for dropped, down_at, restarted in intervals:
                if dropped <= at < restarted:
                    row = f"+{(at - dropped) * 1000:.0f} ms after the drop" + \
                          tray_lookup_before(polls, at, dropped)
                    if down_at is not None and at >= down_at:
                        on_after_down.append(row)
                    else:
                        on_before_down.append(row)
        expected = [row[0] for row in judge.rows]
        seen = [row[1] for row in judge.rows]
        exp_shown, exp_hidden = transitions(expected)
        got_shown, got_hidden = transitions(seen)
        span = f"{DROPS} drops"

        figures["drops"] = (f"{DROPS}, mean cycle {statistics.mean(cycles):.2f} s, "
                            f"{sum(cycles) / 60:.1f} min in all")
        figures["DOWN lines missed"] = (f"{len(missed)}" + (f" (drops {missed[:20]})" if missed
                                                           else ""))
        figures["DOWN lines logged"] = (f"{logged} for {DROPS} drops ({down_lines} of them "
                                        f"within {DOWN_WAIT:.0f} s of their drop)")
        figures["started lines logged"] = (
            f"{tray_log.counts[SING_BOX_STARTED]} for {DROPS} restarts ({started_lines} of them "
            f"within {DOWN_WAIT:.0f} s of their restart)")
        figures["  \"started\" while down"] = (
            f"{len(started_while_down)} drops (a started line between the kill and the restart)"
            + (f": drops {started_while_down[:20]}" if started_while_down else ""))
        figures["drop to DOWN line"] = describe_ms(down_latency)
        figures.update(banner_figures(timer, DROPS))
        figures["restarts not verified"] = (
            f"{len(unverified)} (no \"on\" write within {VERIFY_WAIT:.0f} s of the restart)" +
            (f": drops {unverified[:20]}" if unverified else ""))
        figures["\"on\" written while down"] = (
            f"{len(on_after_down) + len(on_before_down)}: {len(on_after_down)} after the DOWN "
            f"line, {len(on_before_down)} before it ({len(polls.on_writes)} \"on\" writes in all)")
        for label, rows in (("after DOWN", on_after_down), ("before DOWN", on_before_down)):
            if rows:
                figures[f"  \"on\" {label}"] = "; ".join(rows[:5])
        figures["other intent writes"] = str(len(polls.other_intent_writes))
        marks = sum(1 for t, _ in polls.change_marks if t >= soak_began)
        figures["tunnel changes marked"] = (f"{marks} by the tray for {DROPS} drops and "
                                            f"{DROPS} restarts (a build without the mark: 0)")
        figures["watcher polls judged"] = (
            f"{len(judge.rows)} (not judged: {judge.disturbed} as another program rewrote the "
            f"cache in place right after the lookup, {judge.failed_probes} failed probes, "
            f"{judge.unanswered} reads of an entry too old with no write after them, "
            f"{judge.unread} as the banner reading failed or came after the next lookup)")
        figures["banner disagreed with the answer"] = (
            f"{len(judge.disagreements)}" +
            (f" (first: {judge.disagreements[:3]})" if judge.disagreements else ""))
        figures["banner shown"] = f"{got_shown} times (the answers: {exp_shown})"
        figures["banner hidden"] = f"{got_hidden} times (the answers: {exp_hidden})"
        figures["polls whose answer was a leak"] = f"{sum(expected)} of {len(expected)}"
        for image in (TRAY, WATCHER):
            figures[f"{image} start to end"] = describe_usage(samples[0][1][image],
                                                              samples[-1][1][image], span)
            figures[f"{image} over the run"] = ", ".join(
                f"{s[1][image]['handles']}/{s[1][image]['private_kib'] / 1024:.1f}"
                if s[1][image] else "-" for s in samples) + " (handles/MiB, each tenth)"

    print_figures("soak: tunnel drops", figures)
