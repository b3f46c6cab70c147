"""The processes of the scenario's PID namespace as /proc shows them: the
one place of the lab package that reads /proc (what the benches read of a
process's CPU and memory is bench/lab_bench/usage.py's). Every reader
answers None (or leaves a process out) when the process ended meanwhile."""

import os
import signal
from pathlib import Path

_PROC = Path("/proc")
_ADDR_NO_RANDOMIZE = 0x0040000


def pids() -> list[int]:
    """The id of every process in the namespace, in /proc's order."""
    return [int(entry.name) for entry in _PROC.iterdir() if entry.name.isdigit()]


def argv0(pid: int) -> bytes | None:
    """The first argument of a process: the Windows path of the program for
    a Windows process (Wine puts it there), empty in the middle of an exec."""
    cmdline = _cmdline(pid)
    return None if cmdline is None else cmdline.split(b"\0")[0]


def command_line(pid: int) -> str | None:
    """All arguments of a process, joined with blanks."""
    cmdline = _cmdline(pid)
    if cmdline is None:
        return None
    return cmdline.replace(b"\0", b" ").decode("utf-8", "replace").strip()


def state(pid: int) -> str | None:
    """The scheduler's state letter of a process ("Z" for a zombie)."""
    try:
        return (_PROC / str(pid) / "stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def address_randomized(pid: int) -> bool | None:
    """Whether the kernel randomizes the process's address space (no
    ADDR_NO_RANDOMIZE in its personality)."""
    try:
        personality = int((_PROC / str(pid) / "personality").read_text(), 16)
    except (OSError, ValueError):
        return None
    return not personality & _ADDR_NO_RANDOMIZE


def executable(pid: int) -> str | None:
    """The file the process runs now (it changes at every exec)."""
    try:
        return os.readlink(_PROC / str(pid) / "exe")
    except OSError:
        return None


def heap_start(pid: int) -> int | None:
    """Where the process's brk heap starts, None without one."""
    try:
        maps = (_PROC / str(pid) / "maps").read_text()
    except OSError:
        return None
    for line in maps.splitlines():
        if line.endswith("[heap]"):
            return int(line.split("-", 1)[0], 16)
    return None


def windows_programs() -> list[tuple[int, str]]:
    """(Unix id, Windows path) of every Windows program running."""
    found = []
    for pid in pids():
        first = argv0(pid)
        if first is None:
            continue
        path = first.decode("utf-8", "replace")
        if path.lower().endswith(".exe") and ":" in path:
            found.append((pid, path))
    return found


def windows_pid(image: str) -> int | None:
    """Unix id of the first process whose Windows image is image (e.g.
    "vidiz-ovuv.exe", in lower case), or None."""
    suffix = b"\\" + image.encode()
    for pid in pids():
        first = argv0(pid)
        if first is not None and first.lower().endswith(suffix):
            return pid
    return None


def wine_processes() -> list[int]:
    """Ids of the processes other than this one that run Wine or a Windows
    program (or are in the middle of an exec), zombies left out."""
    found = []
    for pid in pids():
        if pid == os.getpid() or state(pid) in (None, "Z"):
            continue
        first = argv0(pid)
        if first is None:
            continue
        first = first.lower()
        if not first or b"wine" in first or first.endswith(b".exe"):
            found.append(pid)
    return found


def kill_image(image: str) -> int:
    """Ends every Windows program of that image name (any letter case) at
    once with SIGKILL, as a crash would. Returns how many."""
    killed = 0
    for pid, path in windows_programs():
        if path.replace("\\", "/").rsplit("/", 1)[-1].lower() == image.lower():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                continue
            killed += 1
    return killed


def _cmdline(pid: int) -> bytes | None:
    try:
        return (_PROC / str(pid) / "cmdline").read_bytes()
    except OSError:
        return None
