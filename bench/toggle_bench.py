#!/usr/bin/env python3
"""Figures of the tray's ON/OFF toggle in the Wine lab, run by hand (not a test):

    bench/toggle_bench.py [--keep]    # uses $QW_BUILD_ROOT (default build)

Each round turns the proxy OFF with a real left click on the icon while two
matched apps run (claude.exe and a claude-code node.exe), then ON again
with a second click, against a tunnel task that starts at once. Prints the
time from the OFF click to the matched apps gone and to the tunnel task
ended (sing-box.exe gone), and from the ON click to the green icon.
QW_BENCH_ROUNDS sets the number of rounds (default 5). Nothing passes or
fails on the numbers. Needs the windows and windows-lab presets built.
"""

import os
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import check  # noqa: E402
from lab.guard import start_app, write_settings  # noqa: E402
from lab.menu import icon_point, start_verified_tray  # noqa: E402
from lab.tray import ICON_GREEN, TRAY, icon_counts, log_messages  # noqa: E402
from lab_bench.figures import describe_times, print_figures  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402

TIMEOUT = 900
ROUNDS = int(os.environ.get("QW_BENCH_ROUNDS", "5"))
COMPLETE = "toggle: actions complete"


def seconds_until(predicate, since, timeout, interval=0.01):
    """Seconds from since until predicate holds; None when it never does."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return time.monotonic() - since
        time.sleep(interval)
    return None


def is_green(lab):
    counts = icon_counts(lab.screen.screenshot("bench"))
    return max(counts, key=counts.get) == ICON_GREEN and counts[ICON_GREEN] >= 40


def turn_off(lab, point):
    """(click to apps gone, click to tunnel task ended), in seconds."""
    apps = [start_app(lab, "claude.exe"),
            start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])]
    done = log_messages(lab).count(COMPLETE) + 1
    clicked = time.monotonic()
    lab.screen.click(*point)
    gone = seconds_until(lambda: not any(a.running() for a in apps), clicked, 30)
    ended = seconds_until(lambda: lab.tunnel.connections == 0, clicked, 30)
    check(wait_until(lambda: log_messages(lab).count(COMPLETE) >= done, 60), "OFF did not finish")
    return gone, ended


def turn_on(lab, point):
    """Click to the green icon, in seconds (screenshots about every 0.3 s)."""
    done = log_messages(lab).count(COMPLETE) + 1
    clicked = time.monotonic()
    lab.screen.click(*point)
    green = seconds_until(lambda: is_green(lab), clicked, 60, interval=0)
    check(wait_until(lambda: log_messages(lab).count(COMPLETE) >= done, 60), "ON did not finish")
    return green


def scenario(lab):
    figures = {}
    gone, ended, green = [], [], []
    with lab.case("toggle rounds"):
        start_verified_tray(lab)
        point = icon_point(lab)
        # No keep-closed question piling up dialogs round after round.
        write_settings(lab, ask_keep_closed=False)
        for _ in range(ROUNDS):
            g, e = turn_off(lab, point)
            gone.append(g)
            ended.append(e)
            time.sleep(1)
            green.append(turn_on(lab, point))
            time.sleep(2)
    figures["OFF: click to matched apps gone"] = describe_times(gone, "ms", "never")
    figures["OFF: click to tunnel task ended"] = describe_times(ended, "ms", "never")
    figures["ON: click to green icon"] = describe_times(green, "ms", "never")
    figures["rounds"] = f"{ROUNDS} (two matched apps each OFF; tunnel task starts at once)"
    print_figures(TRAY + " toggle", figures)
