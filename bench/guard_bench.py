#!/usr/bin/env python3
"""Figures of the tray's matched-app guard in the Wine lab, run by hand (not
a test):

    bench/guard_bench.py [--keep]      # uses $QW_BUILD_ROOT (default build)

Prints: the time from a claude.exe's start to its end while the intent is
"off" (median and 99th percentile over $QW_BENCH_STARTS starts, default 100;
the system's own creation and exit times of each process); the time from an
app's start to its freeze in the auto-enable path, read from its heartbeat,
against its start to its first beat with no guard ($QW_BENCH_FREEZES,
default 10, each in a fresh off period); the tray's CPU time per minute in
guard mode with no matched app (sing-box down and up), in reset mode, and of
an idle program under the same Wine; the CPU time of one resolver scan over 500
cached names and the tray's private memory before and after
$QW_BENCH_SCAN_MINUTES (default 10) minutes of scans. Nothing passes or
fails on the numbers. Needs the windows and windows-lab presets built.
"""

import os
import statistics
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from bench_common import run_in_lab
    run_in_lab(__file__)

from lab import DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.guard import (APPS_AUTO_ENABLING, VERIFIED, launch_app, restart_tray,  # noqa: E402
                       start_app_frozen_early, start_guarded_tray, write_intent, write_settings)
from lab.processes import windows_pid  # noqa: E402
from lab.state import pin, set_tunnel  # noqa: E402
from lab.tray import TRAY, log_messages, wait_log  # noqa: E402
from lab_bench.figures import print_figures  # noqa: E402
from lab_bench.rounds import wait_until  # noqa: E402
from lab_bench.usage import private_kib, ticks_cpu_seconds  # noqa: E402

TIMEOUT = 3600
MINUTE = 60.0
STARTS = int(os.environ.get("QW_BENCH_STARTS", "100"))
FREEZES = int(os.environ.get("QW_BENCH_FREEZES", "10"))
SCAN_MINUTES = float(os.environ.get("QW_BENCH_SCAN_MINUTES", "10"))


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def describe_ms(values, missed=0):
    if not values:
        return f"none measured ({missed} missed)"
    text = (f"median {statistics.median(values):.0f} ms, 99th percentile "
            f"{percentile(values, 0.99):.0f} ms, max {max(values):.0f} ms over {len(values)}")
    return text + (f" ({missed} gone before they could be timed)" if missed else "")


def cpu_minute(pid):
    before = ticks_cpu_seconds(pid)
    time.sleep(MINUTE)
    return ticks_cpu_seconds(pid) - before


def start_to_end(lab):
    """Starts claude.exe STARTS times while the guard keeps them closed."""
    watch = lab.start("stopwatch.exe", ["lifetimes", "claude.exe", str(STARTS), "900000"])
    check(watch.wait_for_output(b"ready\n", 60), "the stopwatch did not start")
    for _ in range(STARTS):
        app = launch_app(lab, "claude.exe")
        wait_until(lambda: not app.running(), 30, interval=0.02)
    watch.wait(60)
    times, missed = [], 0
    for line in watch.stdout().decode().splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        if "created" in fields:
            times.append(int(fields["ended"]) - int(fields["created"]))
        elif line.endswith("missed"):
            missed += 1
    return describe_ms(times, missed)


def created_ms(lab, pid):
    text = lab.run("stopwatch.exe", ["created", str(pid)]).text.strip()
    return int(text.split("=")[1]) if text.startswith("created=") else None


def clear_heartbeats(lab):
    """Wine hands out ids again: an earlier app's records must not pass for
    a new one's."""
    for record in lab.fakes.heartbeats.glob("*"):
        record.unlink(missing_ok=True)


def first_beats(lab, count):
    """Process creation to the fake app's first heartbeat with no guard in
    the way (the proxy counts as on): how long Wine takes to reach the app's
    own code."""
    times = []
    for _ in range(count):
        clear_heartbeats(lab)
        app = start_app_frozen_early(lab, "claude.exe")
        created = created_ms(lab, app.pid)
        record = lab.fakes.heartbeats / f"{app.pid}.cmdline"
        wait_until(record.exists, 20)
        if created is not None and record.exists():
            times.append(record.stat().st_mtime * 1000 - created)
        app.proc.kill()
    return times


def start_to_frozen(lab, tray):
    """Process creation to the freeze, seen through the heartbeat (a beat
    every 100 ms): an app frozen before its first beat, or the time of its
    last beat before the freeze. The tunnel answers a wrong exit IP until
    each sample is read, so the app stays frozen meanwhile."""
    last_beats, before_first_beat = [], 0
    for _ in range(FREEZES):
        lab.tunnel.exit_ip = "198.51.100.99"
        tray = restart_tray(lab, tray)
        count = log_messages(lab).count(APPS_AUTO_ENABLING)
        clear_heartbeats(lab)
        app = start_app_frozen_early(lab, "claude.exe")
        wait_log(lab, APPS_AUTO_ENABLING, 20, count + 1)
        created = created_ms(lab, app.pid)
        time.sleep(1.5)
        beat = lab.fakes.heartbeats / f"{app.pid}.txt"
        if not beat.exists():
            before_first_beat += 1
        elif created is not None:
            last_beats.append(beat.stat().st_mtime * 1000 - created)
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        wait_log(lab, VERIFIED, 60, count + 1)
        app.proc.kill()
        set_tunnel(lab, False)
    return tray, last_beats, before_first_beat


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    set_tunnel(lab, False)
    figures = {}

    with lab.case("idle program"):
        idle = lab.start("core-driver.exe", ["sleep", str(int(MINUTE * 1000 + 20000))])
        check(wait_until(lambda: windows_pid("core-driver.exe") is not None, 30), "no idle program")
        time.sleep(5)
        figures["CPU per minute, idle program"] = (
            f"{cpu_minute(windows_pid('core-driver.exe')) * 1000:.0f} ms (in 10 ms clock ticks)")
        idle.kill()

    write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
    write_intent(lab, "off")
    tray = start_guarded_tray(lab)
    pid = windows_pid(TRAY)

    with lab.case("guard mode, no matched app"):
        time.sleep(5)
        figures["CPU per minute, guard mode"] = (
            f"{cpu_minute(pid) * 1000:.0f} ms (intent off, sing-box down, so the sing-box "
            "watcher polls too; DNS watch on, Wine's resolver failing)")
        set_tunnel(lab, True)
        time.sleep(5)
        figures["CPU per minute, guard mode, tunnel up"] = (
            f"{cpu_minute(pid) * 1000:.0f} ms (intent off; the sing-box watcher waits on it)")
        set_tunnel(lab, False)

    with lab.case("start to end while off"):
        figures["claude.exe start to end"] = start_to_end(lab)

    with lab.case("reset mode"):
        set_tunnel(lab, True)
        write_intent(lab, "on")
        time.sleep(15)
        figures["CPU per minute, reset mode"] = f"{cpu_minute(pid) * 1000:.0f} ms (tunnel verified)"
        figures["app start to its first beat, no guard"] = describe_ms(first_beats(lab, FREEZES))
        set_tunnel(lab, False)

    with lab.case("start to frozen in the auto-enable path"):
        write_settings(lab, close_while_off=False, enforce_defaults=False)
        tray, last_beats, early = start_to_frozen(lab, tray)
        figures["app start to frozen, auto-enable path"] = (
            f"{early} of {FREEZES} frozen before their first beat; the others' last beat: "
            + describe_ms(last_beats))

    with lab.case("resolver scans over 500 names"):
        lab.install_dnsapi(["vidiz-ovuv.exe", "tray-lab-driver.exe"])
        names = [f"host{i}.example.org" for i in range(500)]
        write_settings(lab, enforce_defaults=False)
        write_intent(lab, "off")  # the scan asks only then
        # The tray's own scan, timed in a process of its own.
        for cache, label in ((names, "500 names"), ([], "an empty cache")):
            lab.fakes.dns_cache(cache)
            calls = len(lab.fakes.calls("dnsapi"))
            r = lab.run("tray-lab-driver.exe", ["dns-scan", "3000"], timeout=600)
            check(r.exit_code == 0, f"dns-scan: {r.describe()}")
            check(len(lab.fakes.calls("dnsapi")) - calls == 3001, "the driver's scans were not made")
            fields = dict(f.split("=", 1) for f in r.text.split() if "=" in f)
            figures[f"one resolver scan, {label}"] = (
                f"{float(fields['cpu_us']):.0f} µs CPU, {float(fields['wall_us']):.0f} µs wall "
                f"(mean of 3000; the fake resolver's own work included); private memory "
                f"{fields['private_kib']} -> {r.text.split('-> ')[1].split()[0]} KiB over them")
        lab.fakes.dns_cache(names)
        tray = restart_tray(lab, tray)
        pid = windows_pid(TRAY)
        time.sleep(5)
        memory_before = private_kib(pid)
        calls = len(lab.fakes.calls("dnsapi"))
        time.sleep(SCAN_MINUTES * MINUTE)
        memory_after = private_kib(pid)
        figures["tray's private memory, scanning 500 names"] = (
            f"{memory_before / 1024:.1f} MiB, {memory_after / 1024:.1f} MiB after "
            f"{SCAN_MINUTES:g} min ({len(lab.fakes.calls('dnsapi')) - calls} scans; Wine's "
            "runtime included)")
        check(tray.running(), "the tray ended")

    print_figures(f"{TRAY} guard", figures)
