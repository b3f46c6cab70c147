#!/usr/bin/env python3
"""Figures of vidiz-ovuv.exe in the Wine lab, run by hand (not a test):

    bench/tray_bench.py [--keep]      # uses $QW_BUILD_ROOT (default build)

Prints the time from killing sing-box.exe to the tray's DOWN log line, the
tray's CPU time and resident memory over a minute with the tunnel up, and
the probes per minute of the tray alone and of the tray and the watcher
together (their shared cache should keep the pair near one probe per 25 s).
Nothing passes or fails on the numbers. Needs the windows preset built.
"""

import os
import threading
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.bench import (describe_times, print_figures, rss_kib, ticks_cpu_seconds,  # noqa: E402
                       wait_until, windows_pid)
from lab.state import pin, set_tunnel  # noqa: E402
from lab.tray import SING_BOX_DOWN, TRAY, log_path  # noqa: E402
from lab.watcher import WATCHER  # noqa: E402

TIMEOUT = 900
MINUTE = 60.0
DROPS = int(os.environ.get("QW_BENCH_DROPS", "5"))


def measure_drop(lab, log, down):
    """Seconds from the tunnel process's end (its connection dropping) to the
    DOWN line, and from the start of the kill; None when it never came."""
    before = log.read_text().count(down)
    killer = threading.Thread(target=lab.taskkill, args=("sing-box.exe",))
    started = time.monotonic()
    killer.start()
    dropped = logged = None
    deadline = started + 30
    while time.monotonic() < deadline and logged is None:
        now = time.monotonic()
        if dropped is None and lab.tunnel.connections == 0:
            dropped = now
        if log.read_text().count(down) > before:
            logged = now
        time.sleep(0.005)
    killer.join()
    lab.start("sing-box.exe")
    lab.tunnel.wait_connections(1, 30)
    time.sleep(3)
    if logged is None:
        return None, None
    return (logged - dropped if dropped is not None else None), logged - started


def count_minute(lab):
    lab.endpoints.reset()
    time.sleep(MINUTE)
    return sum(lab.endpoints.counts())


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    log = log_path(lab)
    set_tunnel(lab, True)
    figures = {}

    with lab.case("a minute with the tunnel up"):
        proc = lab.start(TRAY)
        check(wait_until(lambda: windows_pid(TRAY) is not None, 30), "no tray process")
        pid = windows_pid(TRAY)
        time.sleep(5)
        cpu0, rss0 = ticks_cpu_seconds(pid), rss_kib(pid)
        probes = count_minute(lab)
        cpu1, rss1 = ticks_cpu_seconds(pid), rss_kib(pid)
        figures["resident memory"] = (f"{rss0 / 1024:.1f} MiB after start-up, {rss1 / 1024:.1f} MiB "
                                      "a minute later (Wine's runtime included)")
        figures["CPU time"] = f"{(cpu1 - cpu0) * 1000:.0f} ms over {MINUTE:.0f} s"
        figures["probes per minute, tray alone"] = f"{probes} requests to the echo endpoints"

    with lab.case("kill to DOWN log line"):
        results = [measure_drop(lab, log, SING_BOX_DOWN) for _ in range(DROPS)]
        figures["process end to DOWN line"] = describe_times([r[0] for r in results], "ms",
                                                             "never logged")
        figures["kill command start to DOWN line"] = describe_times([r[1] for r in results],
                                                                    "ms", "never logged")

    with lab.case("tray and watcher together"):
        if not (lab.bin_dir / WATCHER).exists():
            figures["probes per minute, tray and watcher"] = f"skipped: {WATCHER} not built"
        else:
            lab.start(WATCHER)
            time.sleep(5)
            figures["probes per minute, tray and watcher"] = (
                f"{count_minute(lab)} requests (one per 25 s would be 2.4)")
        check(proc.running(), "the tray ended")

    print_figures(TRAY, figures)
