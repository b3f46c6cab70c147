#!/usr/bin/env python3
"""Figures of vidiz-ovuv.exe --doctor in the Wine lab, run by hand (not a
test):

    bench/doctor_bench.py [--keep]    # uses $QW_BUILD_ROOT (default build)

Prints the doctor's wall time on a set-up where every command answers (and
every check passes), and with one command hanging: the keep-alive query's
schtasks never answering within the doctor's 8 s time-out, and the same
for netsh. Also the defaults check's own time (tray-lab-driver.exe calling
the tray's check_network_defaults), with every query answering. Runs
QW_BENCH_RUNS (default 5) of each. Nothing passes or fails on the numbers.
Needs the windows and windows-lab presets built.
"""

import os
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import check  # noqa: E402
from lab.defaults import VERIFIED, DefaultsSite  # noqa: E402
from lab.doctor import healthy, run_doctor  # noqa: E402
from lab_bench.figures import describe_times, print_figures  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402

TIMEOUT = 1500
RUNS = int(os.environ.get("QW_BENCH_RUNS", "5"))
HANG_MS = 12000  # past the doctor's 8 s time-out per command


def doctor_times(lab, expect_code, hanging=None):
    """Wall times of RUNS doctor runs. hanging: the image of the command
    that hangs; the abandoned one is let finish before the next run, since
    it holds doctor-tmp.txt open until then."""
    times = []
    for _ in range(RUNS):
        started = time.monotonic()
        r = run_doctor(lab)
        times.append(time.monotonic() - started)
        check(r.exit_code == expect_code, f"doctor: {r.describe()}")
        if hanging:
            wait_until(lambda: lab.driver("find-pids", hanging).text.strip() == "none",
                       HANG_MS / 1000 + 30, interval=0.5)
    return times


def scenario(lab):
    figures = {}
    with lab.case("set-up"):
        deadline = time.strftime("%Y-%m-%d", time.gmtime(time.time() + 40 * 86400))
        healthy(lab, deadline)

    with lab.case("every command answering"):
        figures["doctor, every command answering"] = describe_times(
            doctor_times(lab, 0), "s", "no run")

    with lab.case("schtasks hanging"):
        lab.fakes.schtasks(delay_ms=HANG_MS)
        figures["doctor, schtasks hanging"] = describe_times(
            doctor_times(lab, 1, "schtasks.exe"), "s", "no run")
        lab.fakes.schtasks()

    with lab.case("netsh hanging"):
        lab.fakes.netsh("bbr2", delay_ms=HANG_MS)
        figures["doctor, netsh hanging"] = describe_times(
            doctor_times(lab, 1, "netsh.exe"), "s", "no run")
        lab.fakes.netsh("bbr2")

    with lab.case("defaults check, every query answering"):
        site = DefaultsSite(lab)
        times = []
        for _ in range(RUNS):
            started = time.monotonic()
            check(site.run() == [VERIFIED], "the check did not verify")
            times.append(time.monotonic() - started)
        figures["defaults check (driver start included)"] = describe_times(times, "s", "no run")

    print_figures("vidiz-ovuv.exe --doctor", figures)
