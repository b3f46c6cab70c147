#!/usr/bin/env python3
"""Figures of vidiz-ovuv.exe in the Wine lab, run by hand (not a test):

    bench/tray_bench.py [--keep]      # uses $QW_BUILD_ROOT (default build)

Prints the time from killing sing-box.exe to the tray's DOWN log line, the
tray's CPU time and resident memory over a minute with the tunnel up, the
probes per minute over IPv4 and over IPv6 (an IPv6 exit pinned and
answering) of the tray alone and of the tray and the watcher together
(their shared caches should keep the pair near one probe per 25 s of each
family), and the time from an IPv6 path appearing (an IPv6 exit that is
not the pinned one) to a matched app frozen and to the red icon.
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
from lab.guard import is_frozen, start_app, write_settings  # noqa: E402
from lab.processes import windows_pid  # noqa: E402
from lab.state import pin, pin_ipv6, set_tunnel  # noqa: E402
from lab.tray import ICON_RED, SING_BOX_DOWN, TRAY, icon_colour, log_path  # noqa: E402
from lab.watcher import WATCHER  # noqa: E402
from lab_bench.figures import describe_times, print_figures  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402
from lab_bench.usage import rss_kib, ticks_cpu_seconds  # noqa: E402

TIMEOUT = 900
MINUTE = 60.0
DROPS = int(os.environ.get("QW_BENCH_DROPS", "5"))
TUNNEL_IPV6 = "2001:db8:77::1"
RAW_IPV6 = "2001:db8:5::77"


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
    """IPv4 and IPv6 requests over a minute."""
    lab.endpoints.reset()
    lab.endpoints_v6.reset_count()
    time.sleep(MINUTE)
    return f"{sum(lab.endpoints.counts())} IPv4 and {lab.endpoints_v6.request_count} IPv6"


def measure_ipv6_path(lab, app, run):
    """Seconds from the IPv6 endpoints answering an unpinned IPv6 exit to the
    app frozen and to the red icon (None when not within 90 s); the pinned
    IPv6 exit answers again afterwards and the app thaws."""
    v6 = lab.endpoints_v6
    v6.answer(RAW_IPV6)
    appeared = time.monotonic()
    frozen = red = None
    while time.monotonic() < appeared + 90 and (frozen is None or red is None):
        now = time.monotonic()
        if frozen is None and is_frozen(lab, app, window=1.0):
            frozen = now - appeared
        if red is None and icon_colour(lab, f"ipv6-path-{run}") == ICON_RED:
            red = now - appeared
        time.sleep(0.2)
    v6.answer(TUNNEL_IPV6)
    wait_until(lambda: app.running() and lab.fakes.is_beating(app.pid), 90)
    time.sleep(7)
    return frozen, red


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    pin_ipv6(lab, TUNNEL_IPV6)
    lab.endpoints_v6.answer(TUNNEL_IPV6)
    # Frozen rather than closed on a leak, so that one app serves every run.
    write_settings(lab, close_while_off=False, enforce_defaults=False)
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

    with lab.case("IPv6 path to frozen app and red icon"):
        app = start_app(lab, "claude.exe")
        results = [measure_ipv6_path(lab, app, run) for run in range(min(DROPS, 3))]
        figures["IPv6 path to app frozen"] = describe_times([r[0] for r in results], "s",
                                                           "never frozen")
        figures["IPv6 path to red icon"] = describe_times([r[1] for r in results], "s",
                                                         "never red")
        app.proc.kill()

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
                f"{count_minute(lab)} requests (one per 25 s would be 2.4 of each)")
        check(proc.running(), "the tray ended")

    print_figures(TRAY, figures)
