"""What /proc tells the benches of a Unix process of the lab: its memory,
its CPU time, the process of a thread, the wineserver of a prefix, how
many processes run an image. The lab's own readers (ids, images, states)
are lab.processes'; these only give figures."""

import os
from pathlib import Path

from lab.processes import argv0, pids

_PROC = Path("/proc")


def count_image(image: str) -> int:
    """How many processes run the Windows image image (in lower case)."""
    suffix = b"\\" + image.encode()
    return sum(1 for pid in pids() if (argv0(pid) or b"").lower().endswith(suffix))


def wineserver_in(folder_match) -> int | None:
    """Id of the first wineserver whose working folder folder_match(path)
    accepts, or None."""
    for pid in pids():
        try:
            if not (_PROC / str(pid) / "comm").read_text().startswith("wineserver"):
                continue
            cwd = os.readlink(_PROC / str(pid) / "cwd")
        except OSError:
            continue
        if folder_match(cwd):
            return pid
    return None


def thread_group(tid: int) -> int | None:
    """The process of a thread."""
    try:
        status = (_PROC / str(tid) / "status").read_text()
        return int(status.split("\nTgid:", 1)[1].split()[0])
    except (OSError, IndexError, ValueError):
        return None


def rss_kib(pid: int) -> int:
    """Resident memory of a Unix process (VmRSS), shared pages included."""
    for line in (_PROC / str(pid) / "status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def private_kib(pid: int) -> int:
    """Private (not shared) memory of a Unix process, from smaps_rollup."""
    total = 0
    for line in (_PROC / str(pid) / "smaps_rollup").read_text().splitlines():
        if line.startswith(("Private_Clean:", "Private_Dirty:")):
            total += int(line.split()[1])
    return total


def ticks_cpu_seconds(pid: int) -> float:
    """User and system time of the whole process, ended threads included, in
    clock ticks (10 ms)."""
    fields = (_PROC / str(pid) / "stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid: int) -> float:
    """CPU time of the process's live threads, from the scheduler's nanosecond
    counters (finer than ticks_cpu_seconds, but blind to ended threads)."""
    total = 0
    for task in (_PROC / str(pid) / "task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9
