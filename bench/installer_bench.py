#!/usr/bin/env python3
"""Figures of quillon-watch-setup.exe in the Wine lab, run by hand (not a test):

    bench/installer_bench.py [--keep]   # uses $QW_BUILD_ROOT (default build)

Prints the sizes of the three programs and the wall time of a silent
install (/S, into the default folder, with the pin probe) and of a silent
uninstall (until the uninstaller ends, and until its deferred removal of
the setup copy is done), QW_BENCH_RUNS times (default 5). Nothing passes
or fails on the numbers. Needs the windows preset built.
"""

import os
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import check  # noqa: E402
from lab.installer import (PROGRAMS, SETUP, clear_install, default_folder,  # noqa: E402
                           wait_running)
from lab.state import pin, set_tunnel  # noqa: E402
from lab_bench.figures import describe_times, print_figures  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402

TIMEOUT = 900
RUNS = int(os.environ.get("QW_BENCH_RUNS", "5"))


def timed(lab, exe, args):
    started = time.monotonic()
    result = lab.run(exe, args, timeout=120)
    return time.monotonic() - started, result


def scenario(lab):
    figures = {}
    for name in (SETUP,) + PROGRAMS:
        figures[f"size of {name}"] = f"{(lab.bin_dir / name).stat().st_size} bytes"
    folder = default_folder(lab)
    copy = lab.host_path(folder) / SETUP
    installs, uninstalls, removals = [], [], []
    set_tunnel(lab, False)
    pin(lab, None)
    lab.run(SETUP, ["--extract", "C:\\warm-up"])  # the first start of a program costs extra
    with lab.case("silent install and uninstall"):
        for _ in range(RUNS):
            clear_install(lab)
            seconds, r = timed(lab, SETUP, ["/S"])
            check(r.exit_code == 0, f"install failed: {r.describe()}")
            installs.append(seconds)
            wait_running(lab, folder, PROGRAMS)
            seconds, r = timed(lab, SETUP, ["--uninstall", "/S"])
            check(r.exit_code == 0, f"uninstall failed: {r.describe()}")
            uninstalls.append(seconds)
            started = time.monotonic() - seconds
            removals.append(time.monotonic() - started if wait_until(lambda: not copy.exists(), 30)
                            else None)
    figures["silent install (/S)"] = describe_times(installs, "s", "never done")
    figures["silent uninstall, to its exit"] = describe_times(uninstalls, "s", "never done")
    figures["silent uninstall, to the setup copy's removal"] = describe_times(
        removals, "s", "never removed")
    print_figures(SETUP, figures)
