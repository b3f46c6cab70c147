#!/usr/bin/env python3
"""Soak of the tray's matched-app guard in the Wine lab, run by hand (not a
test):

    bench/soak_guard_bench.py [--keep]   # uses $QW_BUILD_ROOT (default build)

The proxy is off (the intent "off" before the tray starts, sing-box.exe not
running; the keep-closed question and the defaults check switched off so
nothing waits on a dialog) for $QW_SOAK_GUARD_SECONDS (default 3600). In
blocks of 60 s a matched app is started every $QW_SOAK_PERIOD seconds
(default 3): claude.exe in one block, node.exe running claude-code in the
next. A node.exe that runs another tool is started first and must outlive
the whole soak.

The closing windows: a claude.exe is in the process list from its creation
and the guard looks ten times a second, so it should end within about
100 ms; counted are those past 200 ms (two passes) and past 1 s. A node.exe
running claude-code is seen only through claude-pids.txt, which a
PowerShell query refreshes every 100 passes (about 10 s); counted are those
past 15 s (one refresh period and the query's own time under Wine).
Lifetimes are the system's creation and exit times of each process
(stopwatch.exe). Apps still running once the soak is over and their window
has passed are counted as left running.

Also printed: the tray's handle count and private memory at the start,
every tenth of the soak and at the end. Nothing passes or fails on these
numbers; the run fails only when the lab itself broke. Needs the windows and
windows-lab presets built.
"""

import os
import statistics
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import check  # noqa: E402
from lab.guard import (closed_line, launch_app, prepare_guard, start_app,  # noqa: E402
                       start_guarded_tray)
from lab.tray import TRAY, log_messages  # noqa: E402
from lab_bench.figures import describe_usage, print_figures, process_usage  # noqa: E402

SECONDS = float(os.environ.get("QW_SOAK_GUARD_SECONDS", "3600"))
PERIOD = float(os.environ.get("QW_SOAK_PERIOD", "3"))
BLOCK = 60.0
TIMEOUT = int(SECONDS) + 900
CLAUDE_CODE = ("C:\\Users\\me\\AppData\\Roaming\\npm\\node_modules\\@anthropic-ai\\"
               "claude-code\\cli.js")
# (image, arguments, closing windows in seconds) of the two blocks.
APPS = (("claude.exe", (), (0.2, 1.0)), ("node.exe", (CLAUDE_CODE,), (15.0,)))


def closed_by_log(lab):
    """The processes the tray's log says the guard closed."""
    head, tail = closed_line("{}").split("{}")
    return sum(int(m[len(head):-len(tail)]) for m in log_messages(lab)
               if m.startswith(head) and m.endswith(tail) and m[len(head):-len(tail)].isdigit())


def plan():
    """(seconds after the start, app index) of every start."""
    starts, at = [], 0.0
    while at < SECONDS:
        starts.append((at, int(at // BLOCK) % len(APPS)))
        at += PERIOD
    return starts


def start_stopwatch(lab, image, count):
    watch = lab.start("stopwatch.exe", ["lifetimes", image, str(count),
                                        str(int((SECONDS + 600) * 1000))])
    check(watch.wait_for_output(b"ready\n", 60), f"the {image} stopwatch did not start")
    return watch


def lifetimes(watch):
    """Seconds from creation to end of each ended process, and how many were
    gone before the stopwatch could open them."""
    times, missed = [], 0
    for line in watch.stdout().decode().splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        if "created" in fields:
            times.append((int(fields["ended"]) - int(fields["created"])) / 1000)
        elif line.endswith("missed"):
            missed += 1
    return times, missed


def describe_lifetimes(times, missed, windows, started):
    if not times:
        return f"none timed ({missed} gone before they could be timed, {started} started)"
    ordered = sorted(times)
    text = (f"{len(times)} timed of {started} started ({missed} gone before they could be "
            f"timed): median {statistics.median(ordered) * 1000:.0f} ms, 99th percentile "
            f"{ordered[int(0.99 * (len(ordered) - 1))] * 1000:.0f} ms, max "
            f"{ordered[-1] * 1000:.0f} ms")
    past = ", ".join(f"{sum(1 for t in times if t > w)} past {w:g} s" for w in windows)
    return f"{past}; {text}"


def scenario(lab):
    prepare_guard(lab, ask_keep_closed=False, enforce_defaults=False)
    figures = {}

    with lab.case("an hour of matched apps while off"):
        tray = start_guarded_tray(lab)
        bystander = start_app(lab, "node.exe", ["C:\\tools\\other-tool\\server.js"])
        starts = plan()
        counts = [sum(1 for _, i in starts if i == k) for k in range(len(APPS))]
        watches = [start_stopwatch(lab, image, counts[k]) for k, (image, _, _) in enumerate(APPS)]
        closed_before = closed_by_log(lab)
        samples = [("start", process_usage(lab, TRAY))]
        launched = []
        began = time.monotonic()
        tenth = max(1, len(starts) // 10)
        for n, (at, index) in enumerate(starts, 1):
            time.sleep(max(0.0, began + at - time.monotonic()))
            image, args, _ = APPS[index]
            launched.append((index, launch_app(lab, image, args)))
            if n % tenth == 0 and n != len(starts):
                samples.append((f"after {at + PERIOD:.0f} s", process_usage(lab, TRAY)))
                check(tray.running(), "the tray ended")
        # Every window has passed for the last start.
        time.sleep(max(w for _, _, ws in APPS for w in ws) + 5)
        samples.append(("end", process_usage(lab, TRAY)))
        left = [(APPS[i][0], app) for i, app in launched if app.running()]
        for watch in watches:
            watch.kill()
        check(tray.running(), "the tray ended")

        for k, (image, args, windows) in enumerate(APPS):
            times, missed = lifetimes(watches[k])
            label = f"{image} {'claude-code ' if args else ''}start to end"
            figures[label] = describe_lifetimes(times, missed, windows, counts[k])
        figures["apps left running"] = (f"{len(left)} of {len(launched)}" +
                                        (f" ({[image for image, _ in left][:10]})" if left else ""))
        figures["other node.exe"] = "still running" if bystander.running() else "CLOSED"
        figures["closed by the log's count"] = str(closed_by_log(lab) - closed_before)
        figures[f"{TRAY} start to end"] = describe_usage(samples[0][1], samples[-1][1],
                                                         f"{SECONDS:g} s")
        figures[f"{TRAY} over the soak"] = "; ".join(
            f"{name}: " + (f"{s['handles']} handles, {s['private_kib'] / 1024:.1f} MiB" if s
                           else "-") for name, s in samples)

    print_figures("soak: matched-app guard", figures)
