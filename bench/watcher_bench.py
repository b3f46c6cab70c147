#!/usr/bin/env python3
"""Figures of quillon-watch.exe in the Wine lab, run by hand (not a test):

    bench/watcher_bench.py            # uses $QW_BUILD_ROOT (default build)

Prints the watcher's resident memory and CPU time over a minute of polling,
the probes it sends per minute, and the time from a tunnel drop to the red
banner, with and without the cache deletion the tray controller makes on
such a drop. Nothing passes or fails on the numbers. Needs the windows
preset built (tools/test or tools/demo does that).
"""

import os
import sys
import time
from pathlib import Path

TIMEOUT = 1200
MINUTE = 60.0
DROPS = int(os.environ.get("QW_BENCH_DROPS", "3"))


def watcher_pid():
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                cmd = (entry / "cmdline").read_bytes().split(b"\0")[0]
            except OSError:
                continue
            if cmd.lower().endswith(b"\\quillon-watch.exe"):
                return int(entry.name)
    return None


def cpu_seconds(pid):
    """CPU time of all the process's threads, from the scheduler's nanosecond
    counters (utime and stime count in 10 ms ticks)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def visible(lab):
    """True or False as the inspector sees the banner; None when the
    inspector could not be run (Wine under load, now and then)."""
    for _ in range(3):
        text = lab.run("inspector.exe", ["window", "QuillonWatchWnd"]).text
        if text.startswith("window "):
            return " visible=1 " in text
        time.sleep(0.5)
    return None


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def measure_drop(lab, cache, delete_cache):
    """Seconds from killing the tunnel to the banner being visible, None when
    it did not show within a minute; the tunnel is back afterwards."""
    lab.taskkill("sing-box.exe")
    lab.tunnel.wait_connections(0, 30)
    dropped = time.monotonic()
    if delete_cache:
        cache.unlink(missing_ok=True)
    shown = wait_until(lambda: visible(lab) is True, 60)
    took = time.monotonic() - dropped if shown else None
    lab.start("sing-box.exe")
    lab.tunnel.wait_connections(1, 30)
    cache.unlink(missing_ok=True)
    wait_until(lambda: visible(lab) is False, 60)
    # Land the next drop at a different point of the poll cycle.
    time.sleep(7)
    return took


def describe(times):
    got = [t for t in times if t is not None]
    text = ", ".join("-" if t is None else f"{t:.1f}" for t in times)
    mean = f"mean {sum(got) / len(got):.1f} s" if got else "never shown"
    return f"{text} s ({mean})"


def scenario(lab):
    from lab import DEFAULT_TUNNEL_IP, check

    state = lab.user_profile / ".quillon-watch"
    state.mkdir(parents=True, exist_ok=True)
    (state / "expected-exit-ip.txt").write_bytes(DEFAULT_TUNNEL_IP.encode())
    cache = state / "exit-ip-cache.txt"
    lab.start("sing-box.exe")
    check(lab.tunnel.wait_connections(1, 30), "the fake tunnel did not come up")
    figures = {}

    with lab.case("a minute of polling"):
        proc = lab.start("quillon-watch.exe")
        started = time.monotonic()
        check(wait_until(lambda: watcher_pid() is not None, 30), "no watcher process")
        pid = watcher_pid()
        time.sleep(5)
        lab.endpoints.reset()
        cpu0, rss0 = cpu_seconds(pid), rss_kib(pid)
        time.sleep(MINUTE)
        cpu1, rss1 = cpu_seconds(pid), rss_kib(pid)
        figures["resident memory"] = (f"{rss0 / 1024:.1f} MiB after start-up, "
                                      f"{rss1 / 1024:.1f} MiB a minute later "
                                      "(Wine's runtime included)")
        figures["CPU time"] = (f"{(cpu1 - cpu0) * 1000:.1f} ms over {MINUTE:.0f} s of polling "
                               "(the watcher's threads; wineserver not counted)")
        figures["probes per minute"] = (f"{sum(lab.endpoints.counts())} requests to the echo "
                                        "endpoints (the shared cache spares every other poll)")

    with lab.case("tunnel drop to red banner"):
        quiet_left = started + 125 - time.monotonic()
        if quiet_left > 0:
            lab.log(f"waiting {quiet_left:.0f} s for the end of the start-up quiet period")
            time.sleep(quiet_left)
        plain = [measure_drop(lab, cache, delete_cache=False) for _ in range(DROPS)]
        tray = [measure_drop(lab, cache, delete_cache=True) for _ in range(DROPS)]
        figures["drop to red banner"] = describe(plain)
        figures["drop to red banner, cache deleted"] = describe(tray)
        figures["resident memory at the end"] = f"{rss_kib(pid) / 1024:.1f} MiB"
        check(proc.running(), "the watcher ended")

    print("\n==== quillon-watch.exe figures ====")
    for name, value in figures.items():
        print(f"{name:36s} {value}")


if __name__ == "__main__":
    repo = Path(__file__).resolve().parent.parent
    root = Path(os.environ.get("QW_BUILD_ROOT", "build"))
    if not root.is_absolute():
        root = repo / root
    run = repo / "tests" / "lab" / "run.py"
    os.execv(sys.executable, [sys.executable, str(run), str(Path(__file__).resolve()),
                              "--bin-dir", str(root / "windows" / "bin"),
                              "--build-dir", str(root / "host")])
