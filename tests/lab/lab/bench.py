"""Figures for the benchmarks under bench/, which run in the lab like a
scenario: the Unix id, memory and waits of a Windows program, and how the
numbers are printed. Nothing here passes or fails on a number."""

import json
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


def process_usage(lab, image):
    """The handle count (entries in the system's handle table) and private
    memory in KiB of the first running process of that Windows image, from
    stopwatch.exe: {"handles": n, "private_kib": k}, or None when it could
    not be read."""
    for line in lab.run("stopwatch.exe", ["usage", image], timeout=60).text.splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        if "handles" in fields:
            return {"handles": int(fields["handles"]), "private_kib": int(fields["private_kib"])}
    return None


def describe_usage(before, after, span):
    """"handles 41 -> 43, private memory 8.0 -> 8.1 MiB over span"."""
    if before is None or after is None:
        return "could not be read"
    return (f"handles {before['handles']} -> {after['handles']}, private memory "
            f"{before['private_kib'] / 1024:.1f} -> {after['private_kib'] / 1024:.1f} MiB "
            f"over {span}")


class LogTail:
    """The lines appended to a program's log since the tail was made, read
    from where the last call stopped."""

    def __init__(self, path):
        self.path = path
        self.offset = path.stat().st_size if path.exists() else 0
        self.partial = b""

    def new_messages(self):
        """Messages of the complete lines appended since the last call."""
        try:
            with open(self.path, "rb") as log:
                log.seek(self.offset)
                data = log.read()
        except OSError:
            return []
        self.offset += len(data)
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        return [line.decode("utf-8", "replace").split("] ", 1)[-1] for line in lines]


def save_figures(program, figures):
    """Prints the figures as print_figures does and, when the bench runs for
    a side-by-side comparison (bench/side_by_side.py sets QW_BENCH_FIGURES),
    also writes them there as JSON, in order."""
    build = os.environ.get("QW_BENCH_BUILD")
    print_figures(f"{program} ({build})" if build else program, figures)
    target = os.environ.get("QW_BENCH_FIGURES")
    if target:
        Path(target).write_text(json.dumps(figures, ensure_ascii=False, indent=1) + "\n",
                                encoding="utf-8")
