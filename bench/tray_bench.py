#!/usr/bin/env python3
"""Figures of vidiz-ovuv.exe in the Wine lab, run by hand (not a test):

    bench/tray_bench.py               # uses $QW_BUILD_ROOT (default build)

Prints the time from killing sing-box.exe to the tray's DOWN log line, the
tray's CPU time and resident memory over a minute with the tunnel up, and
the probes per minute of the tray alone and of the tray and the watcher
together (their shared cache should keep the pair near one probe per 25 s).
Nothing passes or fails on the numbers. Needs the windows preset built.
"""

import os
import sys
import threading
import time
from pathlib import Path

TIMEOUT = 900
MINUTE = 60.0
DROPS = int(os.environ.get("QW_BENCH_DROPS", "5"))


def windows_pid(image):
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                cmd = (entry / "cmdline").read_bytes().split(b"\0")[0]
            except OSError:
                continue
            if cmd.lower().endswith(b"\\" + image.encode()):
                return int(entry.name)
    return None


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def wait_until(predicate, timeout, interval=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(interval)
    return False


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


def describe(times):
    got = [t for t in times if t is not None]
    text = ", ".join("-" if t is None else f"{t * 1000:.0f}" for t in times)
    mean = f"mean {sum(got) / len(got) * 1000:.0f} ms" if got else "never logged"
    return f"{text} ms ({mean})"


def count_minute(lab):
    lab.endpoints.reset()
    time.sleep(MINUTE)
    return sum(lab.endpoints.counts())


def scenario(lab):
    from lab import DEFAULT_TUNNEL_IP, check

    state = lab.user_profile / ".quillon-watch"
    state.mkdir(parents=True, exist_ok=True)
    (state / "expected-exit-ip.txt").write_bytes(DEFAULT_TUNNEL_IP.encode())
    log = lab.host_path("C:\\quillon\\vidiz-ovuv.log")
    down = "[watch] sing-box not running \u2014 tunnel DOWN"
    lab.start("sing-box.exe")
    check(lab.tunnel.wait_connections(1, 30), "the fake tunnel did not come up")
    figures = {}

    with lab.case("a minute with the tunnel up"):
        proc = lab.start("vidiz-ovuv.exe")
        check(wait_until(lambda: windows_pid("vidiz-ovuv.exe") is not None, 30), "no tray process")
        pid = windows_pid("vidiz-ovuv.exe")
        time.sleep(5)
        cpu0, rss0 = cpu_seconds(pid), rss_kib(pid)
        probes = count_minute(lab)
        cpu1, rss1 = cpu_seconds(pid), rss_kib(pid)
        figures["resident memory"] = (f"{rss0 / 1024:.1f} MiB after start-up, {rss1 / 1024:.1f} MiB "
                                      "a minute later (Wine's runtime included)")
        figures["CPU time"] = f"{(cpu1 - cpu0) * 1000:.0f} ms over {MINUTE:.0f} s"
        figures["probes per minute, tray alone"] = f"{probes} requests to the echo endpoints"

    with lab.case("kill to DOWN log line"):
        results = [measure_drop(lab, log, down) for _ in range(DROPS)]
        figures["process end to DOWN line"] = describe([r[0] for r in results])
        figures["kill command start to DOWN line"] = describe([r[1] for r in results])

    with lab.case("tray and watcher together"):
        if not (lab.bin_dir / "quillon-watch.exe").exists():
            figures["probes per minute, tray and watcher"] = "skipped: quillon-watch.exe not built"
        else:
            lab.start("quillon-watch.exe")
            time.sleep(5)
            figures["probes per minute, tray and watcher"] = (
                f"{count_minute(lab)} requests (one per 25 s would be 2.4)")
        check(proc.running(), "the tray ended")

    print("\n==== vidiz-ovuv.exe figures ====")
    for name, value in figures.items():
        print(f"{name:38s} {value}")


if __name__ == "__main__":
    repo = Path(__file__).resolve().parent.parent
    root = Path(os.environ.get("QW_BUILD_ROOT", "build"))
    if not root.is_absolute():
        root = repo / root
    run = repo / "tests" / "lab" / "run.py"
    os.execv(sys.executable, [sys.executable, str(run), str(Path(__file__).resolve()),
                              "--bin-dir", str(root / "windows" / "bin"),
                              "--build-dir", str(root / "host")])
