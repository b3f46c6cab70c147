#!/usr/bin/env python3
"""Figures of quillon-watch.exe in the Wine lab, run by hand (not a test):

    bench/watcher_bench.py [--keep]   # uses $QW_BUILD_ROOT (default build)

Prints the watcher's resident memory and CPU time over a minute of polling,
the probes it sends per minute over IPv4 and over IPv6 (an IPv6 exit pinned
and answering), the time from a tunnel drop to the red banner, with and
without the cache deletion the tray controller makes on such a drop, and
the time from an IPv6 path appearing (an IPv6 exit that is not the pinned
one) to the red banner. Nothing passes or fails on the numbers. Needs the windows
preset built (tools/test or tools/demo does that).
"""

import os
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.processes import windows_pid  # noqa: E402
from lab.state import pin, pin_ipv6, set_tunnel, state_file  # noqa: E402
from lab.watcher import QUIET_SECS, WATCHER, banner_visible  # noqa: E402
from lab_bench.figures import describe_times, print_figures  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402
from lab_bench.usage import rss_kib, thread_cpu_seconds  # noqa: E402

TIMEOUT = 1200
MINUTE = 60.0
DROPS = int(os.environ.get("QW_BENCH_DROPS", "3"))
TUNNEL_IPV6 = "2001:db8:77::1"
RAW_IPV6 = "2001:db8:5::77"


def measure_ipv6_path(lab):
    """Seconds from the IPv6 endpoints answering an unpinned IPv6 exit to the
    banner being visible, None when it did not show within 90 s; the pinned
    IPv6 exit answers again afterwards."""
    v6 = lab.endpoints_v6
    v6.answer(RAW_IPV6)
    appeared = time.monotonic()
    shown = wait_until(lambda: banner_visible(lab) is True, 90)
    took = time.monotonic() - appeared if shown else None
    v6.answer(TUNNEL_IPV6)
    wait_until(lambda: banner_visible(lab) is False, 90)
    time.sleep(7)
    return took


def measure_drop(lab, cache, delete_cache):
    """Seconds from killing the tunnel to the banner being visible, None when
    it did not show within a minute; the tunnel is back afterwards."""
    lab.taskkill("sing-box.exe")
    lab.tunnel.wait_connections(0, 30)
    dropped = time.monotonic()
    if delete_cache:
        cache.unlink(missing_ok=True)
    shown = wait_until(lambda: banner_visible(lab) is True, 60)
    took = time.monotonic() - dropped if shown else None
    lab.start("sing-box.exe")
    lab.tunnel.wait_connections(1, 30)
    cache.unlink(missing_ok=True)
    wait_until(lambda: banner_visible(lab) is False, 60)
    # Land the next drop at a different point of the poll cycle.
    time.sleep(7)
    return took


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    pin_ipv6(lab, TUNNEL_IPV6)
    lab.endpoints_v6.answer(TUNNEL_IPV6)
    cache = state_file(lab, "exit-ip-cache.txt")
    set_tunnel(lab, True)
    figures = {}

    with lab.case("a minute of polling"):
        proc = lab.start(WATCHER)
        started = time.monotonic()
        check(wait_until(lambda: windows_pid(WATCHER) is not None, 30), "no watcher process")
        pid = windows_pid(WATCHER)
        time.sleep(5)
        lab.endpoints.reset()
        lab.endpoints_v6.reset_count()
        cpu0, rss0 = thread_cpu_seconds(pid), rss_kib(pid)
        time.sleep(MINUTE)
        cpu1, rss1 = thread_cpu_seconds(pid), rss_kib(pid)
        figures["resident memory"] = (f"{rss0 / 1024:.1f} MiB after start-up, "
                                      f"{rss1 / 1024:.1f} MiB a minute later "
                                      "(Wine's runtime included)")
        figures["CPU time"] = (f"{(cpu1 - cpu0) * 1000:.1f} ms over {MINUTE:.0f} s of polling "
                               "(the watcher's threads; wineserver not counted)")
        figures["probes per minute"] = (f"{sum(lab.endpoints.counts())} IPv4 and "
                                        f"{lab.endpoints_v6.request_count} IPv6 requests to the "
                                        "echo endpoints (the shared caches spare every other poll)")

    with lab.case("tunnel drop to red banner"):
        quiet_left = started + QUIET_SECS + 5 - time.monotonic()
        if quiet_left > 0:
            lab.log(f"waiting {quiet_left:.0f} s for the end of the start-up quiet period")
            time.sleep(quiet_left)
        plain = [measure_drop(lab, cache, delete_cache=False) for _ in range(DROPS)]
        tray = [measure_drop(lab, cache, delete_cache=True) for _ in range(DROPS)]
        figures["drop to red banner"] = describe_times(plain, "s", "never shown")
        figures["drop to red banner, cache deleted"] = describe_times(tray, "s", "never shown")

    with lab.case("IPv6 path to red banner"):
        paths = [measure_ipv6_path(lab) for _ in range(DROPS)]
        figures["IPv6 path to red banner"] = describe_times(paths, "s", "never shown")
        figures["resident memory at the end"] = f"{rss_kib(pid) / 1024:.1f} MiB"
        check(proc.running(), "the watcher ended")

    print_figures(WATCHER, figures)
