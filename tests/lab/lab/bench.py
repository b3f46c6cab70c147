"""Figures for the benchmarks under bench/, which run in the lab like a
scenario: the Unix id, memory and waits of a Windows program, and how the
numbers are printed. Nothing here passes or fails on a number."""

import os
import time
from pathlib import Path


def windows_pid(image):
    """Unix id of the first process in the namespace whose Windows image is
    image (e.g. "vidiz-ovuv.exe"), or None."""
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                cmd = (entry / "cmdline").read_bytes().split(b"\0")[0]
            except OSError:
                continue
            if cmd.lower().endswith(b"\\" + image.encode()):
                return int(entry.name)
    return None


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def ticks_cpu_seconds(pid):
    """User and system time of the whole process, ended threads included, in
    clock ticks (10 ms)."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid):
    """CPU time of the process's live threads, from the scheduler's nanosecond
    counters (finer than ticks_cpu_seconds, but blind to ended threads)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def wait_until(predicate, timeout, interval=0.2):
    """Polls predicate; True once it holds, False after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(interval)
    return False


def describe_times(times, unit, missing):
    """A row of measured seconds (None: not seen) and their mean, in "ms" or
    "s"; missing is said when none was seen."""
    scale, digits = {"ms": (1000, 0), "s": (1, 1)}[unit]

    def number(seconds):
        return f"{seconds * scale:.{digits}f}"

    got = [t for t in times if t is not None]
    text = ", ".join("-" if t is None else number(t) for t in times)
    mean = f"mean {number(sum(got) / len(got))} {unit}" if got else missing
    return f"{text} {unit} ({mean})"


def print_figures(program, figures):
    """Prints the figures (name -> text) of program as an aligned table."""
    print(f"\n==== {program} figures ====")
    width = max((len(name) for name in figures), default=0) + 2
    for name, value in figures.items():
        print(f"{name:{width}s} {value}")
