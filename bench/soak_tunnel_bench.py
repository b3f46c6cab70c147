#!/usr/bin/env python3
"""Soak of the tunnel's drops and restarts in the Wine lab, run by hand (not
a test):

    bench/soak_tunnel_bench.py [--keep]   # uses $QW_BUILD_ROOT (default build)

With the tray and the watcher running against one pinned exit IP, the fake
sing-box.exe is killed from the Unix side and started again
$QW_SOAK_DROPS times (default 1000). One cycle: kill; wait for the tray's
DOWN line (at most 10 s); keep the tunnel down 0.5 to 2 s in all; start it;
wait for the tray's "started" line and its next "on" write (the tunnel
verified again); keep it up 0.5 to 2.5 s. The random holds ($QW_SOAK_SEED,
default 1) move the drops across the watcher's 15 s poll.

Counted, as figures:
- DOWN lines missed: drops after which no new DOWN line came within 10 s;
  and the DOWN lines logged against the drops over the whole run.
- "on" written while the tunnel was down: every write of proxy-state.txt by
  the tray between a drop (the tunnel's connection closing) and the restart
  (its connection opening), split into those after the tray's DOWN line and
  those before it (a check answered before the drop, written as the drop
  happened).
- The banner. The watcher decides to show or hide only once per poll, from
  the exit IP of its lookup: the shared cache when it is fresh, else its
  own probe, which it then writes into the cache. The lab sees each lookup
  through fanotify (only the watcher's poll loop reads or writes
  exit-ip-cache.txt in that process; the events of one poll lie within
  milliseconds), and the cache's bytes right after the watcher's last read
  or write are the answer it classified. A poll whose answer is the pinned
  IP must leave the banner hidden, any other address shown; the inspector
  reads the banner 1 s after the poll's first lookup event. A poll is not
  judged when the tray wrote the cache within 50 ms of the watcher's
  lookup (the bytes read may be the tray's), or when the inspector's
  reading failed or ended after the next poll could have come. Printed:
  polls judged, polls on which the banner disagreed with the answer, and
  how often it was shown and hidden against how often the answers said it
  should be.
- Handle count and private memory of vidiz-ovuv.exe and quillon-watch.exe
  at the start, every tenth of the run and at the end.

Nothing passes or fails on these numbers; the run fails only when the lab
itself broke (a program ended, the tunnel would not start). Needs the
windows and windows-lab presets built, and root (fanotify).
"""

import os
import queue
import random
import statistics
import threading
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.bench import (LogTail, describe_usage, print_figures, process_usage,  # noqa: E402
                       wait_until, windows_pid)
from lab.file_events import ACCESS, MODIFY, FileEvents  # noqa: E402
from lab.guard import write_settings  # noqa: E402
from lab.state import pin, set_tunnel, state_folder  # noqa: E402
from lab.tray import (SING_BOX_DOWN, SING_BOX_STARTED, TRAY, log_messages, log_path,  # noqa: E402
                      start_tray)
from lab.watcher import WATCHER, banner_visible, start_watcher  # noqa: E402

DROPS = int(os.environ.get("QW_SOAK_DROPS", "1000"))
SEED = int(os.environ.get("QW_SOAK_SEED", "1"))
# A cycle takes about 5 s; the deadline leaves room for a slow machine.
TIMEOUT = 600 + DROPS * 20
SETTINGS = ("kill_on_off", "close_while_off", "ask_keep_closed", "auto_enable", "dns_watch",
            "enforce_defaults", "banner", "renew_countdown")
DOWN_WAIT = 10.0
VERIFY_WAIT = 30.0
# The banner is read this long after a poll's first lookup event.
BANNER_DELAY = 1.0
# The watcher's lookup events closer than this belong to one poll (its
# polls are 15 s apart, a probe of the lab's endpoints takes milliseconds).
POLL_GAP = 5.0
NEXT_POLL = 14.0
# A tray write of the cache this soon after the watcher's lookup may have
# come before the lab read the bytes.
RACE = 0.05


class Polls:
    """The watcher's polls as fanotify shows them, and the tray's writes of
    the intent file; fed on the reader thread."""

    def __init__(self, watcher_pid, tray_pid, pinned):
        self.watcher_pid, self.tray_pid, self.pinned = watcher_pid, tray_pid, pinned
        self.last_lookup = None     # (time, cache bytes) of the watcher's last lookup event
        self.disturbed = False      # the tray rewrote the cache right after it
        self.marks = queue.Queue()  # the time of each poll's first lookup event
        self.on_writes = []         # times of the tray's writes of "on"
        self.other_intent_writes = []
        self.tray_lookups = []      # (time, cache bytes) of the tray's reads and writes

    def answer(self):
        """The exit IP of the watcher's last lookup; None when the tray
        rewrote the cache right after it, so its bytes may be the tray's."""
        if self.last_lookup is None or self.disturbed:
            return None
        return self.last_lookup[1].decode("ascii", "replace").partition(" ")[2]

    def on_event(self, event):
        if event.name == "exit-ip-cache.txt":
            if event.pid == self.watcher_pid:
                # Only the poll loop reads or writes the cache: a read, then
                # when that was stale or absent a probe and a write.
                if self.last_lookup is None or event.at - self.last_lookup[0] > POLL_GAP:
                    self.marks.put(event.at)
                self.last_lookup, self.disturbed = (event.at, event.content), False
            else:
                if event.pid == self.tray_pid:
                    self.tray_lookups.append((event.at, event.content))
                if MODIFY in event.kinds and self.last_lookup is not None and \
                        event.at - self.last_lookup[0] < RACE:
                    self.disturbed = True
        elif event.name == "proxy-state.txt" and event.pid == self.tray_pid and \
                MODIFY in event.kinds:
            if event.content == b"on":
                self.on_writes.append(event.at)
            else:
                self.other_intent_writes.append((event.at, event.content))


class BannerJudge:
    """Reads the banner after each poll and compares it with what the
    poll's answer asks for."""

    def __init__(self, lab, polls, judge_from):
        self.lab, self.polls, self.judge_from = lab, polls, judge_from
        self.rows = []        # (expected visible, seen visible) per judged poll
        self.disturbed = self.unread = 0
        self.disagreements = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(60)

    def _run(self):
        while not self._stop.is_set() or not self.polls.marks.empty():
            try:
                at = self.polls.marks.get(timeout=0.5)
            except queue.Empty:
                continue
            if at < self.judge_from:
                continue
            time.sleep(max(0.0, at + BANNER_DELAY - time.monotonic()))
            answer = self.polls.answer()
            seen = banner_visible(self.lab)
            if answer is None:
                self.disturbed += 1
                continue
            if seen is None or time.monotonic() > at + NEXT_POLL:
                self.unread += 1
                continue
            expected = answer != self.polls.pinned
            self.rows.append((expected, seen))
            if expected != seen:
                self.disagreements.append(f"poll at {at:.1f}: answer {answer!r}, banner "
                                          f"{'shown' if seen else 'hidden'}")


def tray_lookup_before(polls, at, dropped):
    """", the tray's last cache lookup X ms before the drop: <ip>" for an
    "on" write at at."""
    earlier = [(t, c) for t, c in polls.tray_lookups if t <= at]
    if not earlier:
        return ""
    t, content = earlier[-1]
    ip = content.decode("ascii", "replace").partition(" ")[2]
    side = f"{(dropped - t) * 1000:.0f} ms before" if t < dropped else \
        f"{(t - dropped) * 1000:.0f} ms after"
    return f" (the tray's last cache lookup {side} the drop: {ip or 'empty'})"


def transitions(states):
    shown = sum(1 for a, b in zip(states, states[1:]) if not a and b)
    hidden = sum(1 for a, b in zip(states, states[1:]) if a and not b)
    return shown, hidden


def wait_message(tail, message, timeout):
    """Waits for message among the log's new lines; the time it was seen, or
    None. Other new lines are dropped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if message in tail.new_messages():
            return time.monotonic()
        time.sleep(0.01)
    return None


def usage_pair(lab):
    return {TRAY: process_usage(lab, TRAY), WATCHER: process_usage(lab, WATCHER)}


def describe_ms(values):
    if not values:
        return "none"
    ordered = sorted(values)
    return (f"median {statistics.median(ordered) * 1000:.0f} ms, 99th percentile "
            f"{ordered[int(0.99 * (len(ordered) - 1))] * 1000:.0f} ms, max "
            f"{ordered[-1] * 1000:.0f} ms")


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
        samples = [("start", usage_pair(lab))]
        left = quiet_end + 1 - time.monotonic()
        if left > 0:
            lab.log(f"waiting {left:.0f} s for the watcher's start-up quiet period")
            time.sleep(left)

        tail = LogTail(log_path(lab))
        logged_before = log_messages(lab).count(SING_BOX_DOWN)
        down_lines = started_lines = 0
        missed, unverified, down_latency, intervals, cycles = [], 0, [], [], []
        for drop in range(1, DROPS + 1):
            began = time.monotonic()
            check(lab.kill_from_unix("sing-box.exe") == 1, f"drop {drop}: no sing-box.exe to kill")
            check(lab.tunnel.wait_connections(0, 10), f"drop {drop}: the tunnel stayed up")
            dropped = lab.tunnel.changed_at(0)
            down_at = wait_message(tail, SING_BOX_DOWN, DOWN_WAIT)
            if down_at is None:
                missed.append(drop)
            else:
                down_lines += 1
                down_latency.append(down_at - dropped)
            time.sleep(max(0.0, dropped + rng.uniform(0.5, 2.0) - time.monotonic()))
            writes_before = len(polls.on_writes)
            lab.start("sing-box.exe")
            check(lab.tunnel.wait_connections(1, 30), f"drop {drop}: sing-box.exe did not start")
            restarted = lab.tunnel.changed_at(1)
            intervals.append((dropped, down_at, restarted))
            if wait_message(tail, SING_BOX_STARTED, DOWN_WAIT) is not None:
                started_lines += 1
            if not wait_until(lambda: len(polls.on_writes) > writes_before, VERIFY_WAIT, 0.02):
                unverified += 1
            time.sleep(rng.uniform(0.5, 2.5))
            cycles.append(time.monotonic() - began)
            if drop % max(1, DROPS // 10) == 0 and drop != DROPS:
                samples.append((f"after {drop} drops", usage_pair(lab)))
                lab.log(f"{drop} drops, mean cycle {statistics.mean(cycles):.2f} s")
        # The last poll that may still see the last drop.
        time.sleep(17)
        judge.stop()
        events.stop()
        samples.append(("end", usage_pair(lab)))
        logged = log_messages(lab).count(SING_BOX_DOWN) - logged_before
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
        figures["started lines logged"] = f"{started_lines} of {DROPS} restarts"
        figures["drop to DOWN line"] = describe_ms(down_latency)
        figures["restarts not verified"] = (f"{unverified} (no \"on\" write within "
                                            f"{VERIFY_WAIT:.0f} s of the restart)")
        figures["\"on\" written while down"] = (
            f"{len(on_after_down) + len(on_before_down)}: {len(on_after_down)} after the DOWN "
            f"line, {len(on_before_down)} before it ({len(polls.on_writes)} \"on\" writes in all)")
        for label, rows in (("after DOWN", on_after_down), ("before DOWN", on_before_down)):
            if rows:
                figures[f"  \"on\" {label}"] = "; ".join(rows[:5])
        figures["other intent writes"] = str(len(polls.other_intent_writes))
        figures["watcher polls judged"] = (
            f"{len(judge.rows)} ({judge.disturbed} not judged as the tray rewrote the cache "
            f"right after the lookup, {judge.unread} as the banner reading failed or came late)")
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
        lab.log("banner disagreements:\n  " + "\n  ".join(judge.disagreements))

    print_figures("soak: tunnel drops", figures)
