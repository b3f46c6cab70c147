"""What the tray costs the machine, for the benchmarks: the CPU time of a
Windows program and of the wineserver that serves its prefix (every
process list a program takes is the server's work under Wine), a crowd of
idle processes that a real desktop would have, and the process lists a
program takes, counted per thread through Wine's relay trace. Nothing here
passes or fails on a number."""

import collections
import os
import re
import time
from pathlib import Path

from lab.cases import check
from lab.processes import windows_pid

from .rounds import wait_until
from .usage import count_image, ticks_cpu_seconds, wineserver_in

IDLE_IMAGE = "core-driver.exe"
# Wine names the server's folder after the prefix's device and inode.
SERVER_FOLDER = re.compile(r"/server-([0-9a-f]+)-([0-9a-f]+)$")


def wineserver_pid(lab):
    """Unix id of the wineserver of the scenario's prefix (wineserver64, whose
    working folder ends in server-<dev>-<inode> of the prefix), or None."""
    info = os.stat(lab.prefix)

    def of_prefix(cwd):
        match = SERVER_FOLDER.search(cwd)
        return bool(match) and (int(match[1], 16), int(match[2], 16)) == (info.st_dev, info.st_ino)
    return wineserver_in(of_prefix)


def cpu_seconds(pid):
    """User and system CPU seconds of a Unix process so far, None once it is gone."""
    try:
        return ticks_cpu_seconds(pid)
    except (OSError, IndexError, ValueError):
        return None


def measure_cpu(pids, seconds):
    """CPU seconds each process (name -> Unix id) used over the next seconds
    of wall time; None for one that ended meanwhile."""
    before = {name: cpu_seconds(pid) for name, pid in pids.items()}
    started = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - started
    used = {}
    for name, pid in pids.items():
        after = cpu_seconds(pid)
        used[name] = None if after is None or before[name] is None else after - before[name]
    return used, elapsed


def per_minute_ms(cpu, elapsed):
    return None if cpu is None else cpu * 60000.0 / elapsed


def describe_cpu(program_ms, server_ms, program="tray"):
    """"tray 290 ms/min, wineserver 310 ms/min, together 1.0 % of one core"."""
    if program_ms is None or server_ms is None:
        return "could not be read (a process ended)"
    share = (program_ms + server_ms) / 60000.0 * 100
    return (f"{program} {program_ms:,.0f} ms/min, wineserver {server_ms:,.0f} ms/min, together "
            f"{share:.1f} % of one core")


def program_and_server_minute(lab, image, seconds=60.0):
    """CPU ms per minute of the first process of that Windows image and of
    the prefix's wineserver over seconds: (program_ms, server_ms)."""
    program = windows_pid(image)
    server = wineserver_pid(lab)
    check(program is not None, f"{image} is not running")
    check(server is not None, "the prefix's wineserver was not found")
    used, elapsed = measure_cpu({"program": program, "server": server}, seconds)
    return per_minute_ms(used["program"], elapsed), per_minute_ms(used["server"], elapsed)


def idle_count():
    return count_image(IDLE_IMAGE.lower())


def start_idle_processes(lab, count, seconds):
    """count idle lab processes (core-driver.exe sleep) that live about
    seconds, started a few at a time; returns their Procs once the
    namespace shows all of them."""
    before = idle_count()
    procs = []
    for n in range(count):
        procs.append(lab.start(IDLE_IMAGE, ["sleep", str(int(seconds * 1000))]))
        if n % 10 == 9:
            # Wine's loader is heavy; a burst of 160 at once starves the machine.
            wait_until(lambda: idle_count() >= before + n + 1 - 5, 60, interval=0.2)
    check(wait_until(lambda: idle_count() >= before + count, 120),
          f"only {idle_count() - before} of {count} idle processes started")
    return procs


def stop_idle_processes(procs):
    for proc in procs:
        proc.kill()


# --- process lists counted through Wine's relay trace -----------------------

# Relay tracing limited to the calls that read the process list: one line
# per call, prefixed with the calling thread's id.
RELAY_KEY = "HKCU\\Software\\Wine\\Debug"
RELAY_CALLS = "ntdll.NtQuerySystemInformation;kernel32.CreateToolhelp32Snapshot"
RELAY_ENV = {"WINEDEBUG": "-all,+relay"}
TOOLHELP_CALL = re.compile(r"^([0-9a-f]{4}):Call (?i:kernel32)\.CreateToolhelp32Snapshot\(")
QUERY_CALL = re.compile(r"^([0-9a-f]{4}):Call ntdll\.NtQuerySystemInformation\((\w+),")
QUERY_RET = re.compile(r"^([0-9a-f]{4}):Ret  ntdll\.NtQuerySystemInformation\(\) retval=(\w+)")
PROCESS_INFORMATION = "00000005"
SUCCESS = "00000000"


def count_lists(trace):
    """Per thread, the process lists read in a relay trace: each Toolhelp
    snapshot, and each SystemProcessInformation query that succeeded (one
    that found its buffer too small is a call, not a list); and per thread
    the queries that came back too small."""
    lists, short = collections.Counter(), collections.Counter()
    pending = set()  # threads inside a process-list query
    for line in trace.splitlines():
        if match := TOOLHELP_CALL.match(line):
            lists[match[1]] += 1
        elif match := QUERY_CALL.match(line):
            if match[2] == PROCESS_INFORMATION:
                pending.add(match[1])
        elif (match := QUERY_RET.match(line)) and match[1] in pending:
            pending.discard(match[1])
            if match[2] == SUCCESS:
                lists[match[1]] += 1
            else:
                short[match[1]] += 1
    return lists, short


def enable_list_trace(lab):
    """Limits Wine's relay trace in the prefix to the process-list calls; a
    program started with RELAY_ENV then writes one stderr line per call."""
    r = lab.run("reg", ["add", RELAY_KEY, "/v", "RelayInclude", "/d", RELAY_CALLS, "/f"])
    check(r.exit_code == 0, f"RelayInclude: {r.describe()}")


class ListCounter:
    """Counts the process-list calls in a traced program's stderr from now
    on, per thread."""

    def __init__(self, stderr_path):
        self.path = Path(stderr_path)
        self.offset = self.path.stat().st_size if self.path.exists() else 0
        self.started = time.monotonic()

    def per_thread(self):
        """({thread id: lists per second}, {thread id: queries per second
        whose buffer was too small}) since the counter was made."""
        with open(self.path, "rb") as trace:
            trace.seek(self.offset)
            data = trace.read()
        elapsed = time.monotonic() - self.started
        lists, short = count_lists(data.decode("utf-8", "replace"))
        return ({tid: n / elapsed for tid, n in lists.items()},
                {tid: n / elapsed for tid, n in short.items()})


def describe_lists(rates, floor=0.05):
    """"9.5 + 9.5 per s" (one term per thread, busiest first), and the
    queries that found their buffer too small, when there were any."""
    lists, short = rates
    busy = sorted((r for r in lists.values() if r >= floor), reverse=True)
    text = " + ".join(f"{r:.1f}" for r in busy) + " per s" if busy else "0 per s"
    retried = sum(short.values())
    if retried >= floor:
        text += f" (and {retried:.1f} queries per s whose buffer was too small)"
    return text
