#!/usr/bin/env python3
"""What the tray costs while nothing happens, this build beside an earlier
one, in the Wine lab, run by hand (not a test):

    bench/cost_bench.py [--against REV] [--only new|previous] [--cpus quiet|all|4,5] [--keep]

The CPU time of the tray and of the prefix's wineserver (which serves every
process list a program takes under Wine) over $QW_COST_SECONDS (default 60)
in five states: an idle program instead of the tray (the floor); the proxy
on and verified; the intent off with the tunnel running; the intent off
with the tunnel process absent; and the same with $QW_COST_PROCESSES
(default 160) idle processes in the prefix, as a real desktop has. Each in
ms per minute and as a share of one core, the range over $QW_COST_ROUNDS
rounds (default 2). Then the process lists the tray takes per second in each
state, per thread (the guard's and the sing-box watcher's), counted through
Wine's relay trace in a tray run of its own, since the trace costs time
itself. For the build under $QW_BUILD_ROOT (default build) and for REV
(default e8df587), built from a clean checkout. The whole lab runs pinned
to two cores, by default the two least busy when the bench starts (--cpus
quiet): on a shared machine the spread between rounds is then a quarter or
less of what it is on all cores (--cpus all). The question and the
defaults check are off, the DNS watch on (Wine's resolver cache failing),
and the namespace has a default route (over a veth pair of its own) as a
real machine does, so the tray's route reads find one. Each tray state is
also given as its distance from the floor (the mean of the rounds), the
measure of the bar "verified on within 0.2 % of a core above an idle
program". Nothing passes or fails on the numbers. About 15
minutes per build; needs the windows and windows-lab presets built.
"""

import os
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from side_by_side import run_against
    # Two cores of a shared machine give steadier figures than all of them.
    run_against(__file__, "cost: CPU while nothing happens", cpus="quiet")

from lab import DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.guard import start_guarded_tray, write_intent, write_settings  # noqa: E402
from lab.paths import RouteOut  # noqa: E402
from lab.processes import windows_pid  # noqa: E402
from lab.state import pin, set_tunnel, state_file  # noqa: E402
from lab.tray import ICON_GREEN, TRAY, start_tray, wait_icon  # noqa: E402
from lab_bench.cost import (IDLE_IMAGE, RELAY_ENV, ListCounter, describe_lists,  # noqa: E402
                            enable_list_trace, program_and_server_minute, start_idle_processes,
                            stop_idle_processes)
from lab_bench.figures import save_figures  # noqa: E402
from lab_bench.rounds import end_any_tray, wait_until  # noqa: E402

TIMEOUT = 4 * 3600
SECONDS = float(os.environ.get("QW_COST_SECONDS", "60"))
ROUNDS = int(os.environ.get("QW_COST_ROUNDS", "2"))
PROCESSES = int(os.environ.get("QW_COST_PROCESSES", "160"))
SETTLE_S = 10.0
COUNT_S = 15.0
FLOOR = "an idle program (the floor)"
VERIFIED_ON = "proxy on and verified"
OFF_RUNNING = "intent off, tunnel running"
OFF_ABSENT = "intent off, tunnel process absent"
CROWD = f"intent off, tunnel absent, {PROCESSES} processes in the prefix"
STATES = (FLOOR, VERIFIED_ON, OFF_RUNNING, OFF_ABSENT, CROWD)


class Bench:
    def __init__(self, lab):
        self.lab = lab
        self.tray = None
        self.crowd = []
        # state -> [(program ms/min, wineserver ms/min)] over the rounds
        self.cpu = {state: [] for state in STATES}
        self.lists = {}

    def end_tray(self):
        end_any_tray(self.lab, self.tray)
        self.tray = None
        state_file(self.lab, "exit-ip-cache.txt").unlink(missing_ok=True)

    def start_tray(self, intent, tunnel, env=None):
        """A fresh tray with the intent and tunnel asked; returns once it
        watches (and, for "on", once its icon is green)."""
        self.end_tray()
        set_tunnel(self.lab, tunnel)
        write_intent(self.lab, intent)
        if intent == "on":
            self.tray = verified_tray(self.lab, env)
        else:
            self.tray = start_guarded_tray(self.lab, env=env)

    def measure(self, state, image=TRAY):
        time.sleep(SETTLE_S)
        self.cpu[state].append(program_and_server_minute(self.lab, image, SECONDS))

    def one_round(self):
        lab = self.lab
        self.end_tray()
        set_tunnel(lab, False)
        idle = lab.start(IDLE_IMAGE, ["sleep", str(int((SECONDS + SETTLE_S + 30) * 1000))])
        check(wait_until(lambda: windows_pid(IDLE_IMAGE) is not None, 30), "no idle program")
        self.measure(FLOOR, IDLE_IMAGE)
        idle.kill()
        self.start_tray("on", True)
        self.measure(VERIFIED_ON)
        self.start_tray("off", True)
        self.measure(OFF_RUNNING)
        set_tunnel(lab, False)
        self.measure(OFF_ABSENT)
        self.crowd = start_idle_processes(lab, PROCESSES, 24 * 3600)
        self.measure(CROWD)
        stop_idle_processes(self.crowd)
        self.end_tray()

    def count_lists(self):
        """The process lists per second and thread in each tray state, each
        in a traced tray of its own."""
        lab = self.lab
        enable_list_trace(lab)
        for state, intent, tunnel, crowd in ((VERIFIED_ON, "on", True, False),
                                             (OFF_RUNNING, "off", True, False),
                                             (OFF_ABSENT, "off", False, False),
                                             (CROWD, "off", False, True)):
            if crowd:
                self.crowd = start_idle_processes(lab, PROCESSES, 24 * 3600)
            self.start_tray(intent, tunnel, env=RELAY_ENV)
            time.sleep(SETTLE_S)
            counter = ListCounter(self.tray.log_stem.with_suffix(".stderr"))
            time.sleep(COUNT_S)
            self.lists[state] = counter.per_thread()
            self.end_tray()
            if crowd:
                stop_idle_processes(self.crowd)

    def figures(self):
        figures = {}
        floor = mean_share([r for r in self.cpu[FLOOR] if None not in r])
        for state in STATES:
            rows = [r for r in self.cpu[state] if None not in r]
            program = "program" if state == FLOOR else "tray"
            figures[f"{state}: CPU"] = describe_rounds(rows, program)
            share = mean_share(rows)
            if state != FLOOR and share is not None and floor is not None:
                figures[f"{state}: above the floor"] = f"{share - floor:+.2f} % of one core"
            if state in self.lists:
                figures[f"{state}: process lists"] = describe_lists(self.lists[state])
        return figures


def verified_tray(lab, env):
    """The tray started over a running, pinned tunnel, once its icon is green
    and the checker wrote "on"."""
    proc = start_tray(lab, env=env)
    wait_icon(lab, ICON_GREEN, 60, "green")
    intent = state_file(lab, "proxy-state.txt")
    check(wait_until(lambda: intent.exists() and intent.read_bytes() == b"on", 30),
          "no \"on\" from the checker")
    return proc


def span(values, digits=0):
    lo, hi = min(values), max(values)
    if round(lo, digits) == round(hi, digits):
        return f"{lo:,.{digits}f}"
    return f"{lo:,.{digits}f}\u2013{hi:,.{digits}f}"


def mean_share(rows):
    """The program and wineserver together, as a mean % of one core; None
    when nothing was measured."""
    if not rows:
        return None
    return sum(p + s for p, s in rows) / len(rows) / 60000.0 * 100


def describe_rounds(rows, program):
    """"tray 290–339 ms/min, wineserver 271–348 ms/min, together 1.0–1.1 % of
    one core (2 rounds)"."""
    if not rows:
        return "not measured"
    shares = [(p + s) / 60000.0 * 100 for p, s in rows]
    return (f"{program} {span([p for p, _ in rows])} ms/min, wineserver "
            f"{span([s for _, s in rows])} ms/min, together {span(shares, 1)} % of one core "
            f"({len(rows)} round{'s' if len(rows) != 1 else ''})")


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
    bench = Bench(lab)
    route = RouteOut(lab, "qwcost0", "10.79.0")
    route.add()
    for n in range(ROUNDS):
        with lab.case(f"CPU, round {n + 1}"):
            bench.one_round()
        stop_idle_processes(bench.crowd)
        bench.end_tray()
    with lab.case("process lists"):
        bench.count_lists()
    stop_idle_processes(bench.crowd)
    bench.end_tray()
    route.remove()
    save_figures(f"{TRAY} cost", bench.figures())
