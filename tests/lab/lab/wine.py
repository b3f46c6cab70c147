"""Wine prefixes and running Windows programs under Wine: the template
prefix and each scenario's copy of it, Result (a run to its end) and Proc
(a program in the background), and the paths between host and prefix.

The template prefix is made once per build folder in <host
build>/lab/template-prefix (about 10 s). A scenario's prefix shares
windows/system32 and windows/syswow64 with the template through hard links
(most of the 700 MB) and copies the rest: to replace a file there, unlink
it first, never write into it."""

import contextlib
import fcntl
import os
import re
import shutil
import signal
import subprocess
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path, PureWindowsPath

TEMPLATE_STAMP = "lab-template-ready"

# How the lab starts Wine: without address-space randomization (Windows
# children inherit it). Debian's Wine 8 has no preloader to reserve the low
# addresses before the Unix loader places anything, and the kernel puts the
# heap of the non-PIE wine64 (at 0x7d000000) anywhere in the gigabyte above
# it: now and then over 0x7ffe0000, where Wine maps the shared user data
# first thing, and the new process ends at once with exit code 1 and only
# "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user
# data: c0000018". Without the randomization the heap starts right after
# wine64, 48 MB below that page.
UNRANDOMIZED = ("setarch", "-R")
WINE = (*UNRANDOMIZED, "wine")

# Wine's debug channels in every run: its errors only, so that a run Wine
# failed says why in its standard error. "-all" first also keeps Debian's
# wine script from printing its wine32 hint.
WINEDEBUG = "-all,err+all"
# A run that repeats a step Wine failed traces how its processes start.
WINEDEBUG_TRACE = "-all,err+all,+pid,+timestamp,+process,+loaddll,+module,+seh"

# A line of Wine's debug output ("0024:err:module:import_dll …", with +pid
# and +timestamp "12.345:0020:0024:trace:…", and without the thread's id
# before the first thread has one). Wine writes it to the Unix
# standard error of the process, which every Windows child shares with the
# program the lab started; the lab keeps these lines apart from the
# program's own output.
_WINE_DEBUG_LINE = re.compile(
    rb"^(?:\d+\.\d+:)?(?:[0-9a-f]{4,8}:){0,2}(?:err|warn|fixme|trace):[\w.-]*:[^\n]*(?:\n|$)",
    re.MULTILINE)


def split_wine_debug(stderr: bytes) -> tuple[bytes, bytes]:
    """(the program's own standard error, Wine's debug lines) of what a run
    wrote to its standard error."""
    wine = b"".join(m.group(0) for m in _WINE_DEBUG_LINE.finditer(stderr))
    if not wine:
        return stderr, b""
    return _WINE_DEBUG_LINE.sub(b"", stderr), wine


def wine_version() -> str:
    return subprocess.run(["wine", "--version"], capture_output=True, text=True,
                          check=True).stdout.strip()


def ensure_template(template: Path, log) -> None:
    """Creates the template prefix once; parallel scenarios wait on the lock
    while the first one runs wineboot."""
    template.parent.mkdir(parents=True, exist_ok=True)
    version = wine_version()
    with open(template.parent / "template-prefix.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        stamp = template / TEMPLATE_STAMP
        if stamp.exists() and stamp.read_text() == version:
            return
        log(f"creating template prefix {template} ({version})")
        shutil.rmtree(template, ignore_errors=True)
        env = dict(os.environ, WINEPREFIX=str(template), WINEARCH="win64",
                   WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        env.pop("DISPLAY", None)
        subprocess.run([*UNRANDOMIZED, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=False)
        # The registry is written to disk when the wineserver exits.
        subprocess.run(["wineserver", "-w"], env=env, timeout=120, check=False)
        if not (template / "system.reg").exists():
            raise RuntimeError(f"wineboot did not create a prefix in {template}")
        stamp.write_text(version)


# Wine's own DLLs and programs, most of a prefix's 700 MB; nothing writes
# them in place, so scenario prefixes share them with the template.
SHARED_FOLDERS = ("drive_c/windows/system32", "drive_c/windows/syswow64")


def copy_prefix(template: Path, prefix: Path) -> None:
    """A private prefix: hard links for the shared folders, real copies of
    everything else (registry, profile, ini files). Replace a shared file by
    unlinking it first, never by writing into it."""
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cp", "-al", str(template), str(prefix)], check=True)
    shared = tuple(prefix / folder for folder in SHARED_FOLDERS)
    for path in prefix.rglob("*"):
        if path.is_symlink() or not path.is_file() or path.is_relative_to(shared[0]) \
                or path.is_relative_to(shared[1]):
            continue
        private = path.with_name(path.name + ".lab-copy")
        shutil.copy2(path, private)
        os.replace(private, path)


@contextlib.contextmanager
def setup_slot(folder: Path):
    """One of a few places to set a prefix up in: parallel scenarios take
    turns at filling their prefixes and starting their Wine sessions, the
    heaviest moment of a suite, so that the first cases of the early ones
    do not run in a storm of them. Half as many places as cores, at least
    two."""
    slots = max(2, len(os.sched_getaffinity(0)) // 2)
    folder.mkdir(parents=True, exist_ok=True)
    while True:
        for slot in range(slots):
            with open(folder / f"setup-slot-{slot}.lock", "w") as lock:
                try:
                    fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except BlockingIOError:
                    continue
                yield
                return
        time.sleep(0.2)


@dataclass
class Result:
    """Outcome of one program run. exit_code is None when the deadline passed
    and the program was killed. Wine passes exit codes modulo 256. stdout and
    stderr are bytes exactly as written; stderr is the program's own, Wine's
    debug lines are in wine_debug (and in the kept log_stem.stderr). text is
    stdout decoded, timed_out whether the deadline ended it, describe() a
    line for failure messages."""
    argv: list[str]
    exit_code: int | None
    stdout: bytes
    stderr: bytes
    seconds: float
    log_stem: Path
    wine_debug: bytes = b""

    @property
    def timed_out(self) -> bool:
        return self.exit_code is None

    @property
    def text(self) -> str:
        return self.stdout.decode("utf-8", "replace")

    def describe(self) -> str:
        code = "killed at its deadline" if self.timed_out else f"exit code {self.exit_code}"
        return (f"{' '.join(self.argv)}: {code} after {self.seconds:.1f} s\n"
                f"  stdout: {self.stdout[:2000]!r}\n  stderr: {self.stderr[:2000]!r}\n"
                f"  logs: {self.log_stem}.*")


@dataclass
class Proc:
    """A program started in the background. Its output goes to files so that
    nothing blocks on a pipe that a grandchild inherited. started is
    time.monotonic() just before the start; ended, once it has ended, the
    moment it did (a waiter thread takes it, so it does not depend on when
    the lab looks)."""
    argv: list[str]
    popen: subprocess.Popen
    log_stem: Path
    started: float = field(default_factory=time.monotonic)
    ended: float | None = None

    def __post_init__(self):
        threading.Thread(target=self._note_end, daemon=True).start()

    def _note_end(self) -> None:
        self.popen.wait()
        self.ended = time.monotonic()

    @property
    def pid(self) -> int:
        """Unix process id (the Windows id is a different number: core-driver
        find-pids gives those)."""
        return self.popen.pid

    def running(self) -> bool:
        return self.popen.poll() is None

    def stdout(self) -> bytes:
        return _read(self.log_stem.with_suffix(".stdout"))

    def stderr(self) -> bytes:
        """What the program (and its children) wrote to standard error,
        without Wine's debug lines."""
        return split_wine_debug(self._raw_stderr())[0]

    def wine_debug(self) -> bytes:
        """Wine's debug lines of the program and its children."""
        return split_wine_debug(self._raw_stderr())[1]

    def _raw_stderr(self) -> bytes:
        return _read(self.log_stem.with_suffix(".stderr"))

    def wait(self, timeout: float) -> Result:
        """Waits up to timeout seconds; kills the program if it is still running."""
        try:
            code = self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            code = None
        end = self.ended if code is not None and self.ended is not None else time.monotonic()
        stderr, wine_debug = split_wine_debug(self._raw_stderr())
        return Result(self.argv, code, self.stdout(), stderr, end - self.started, self.log_stem,
                      wine_debug)

    def kill(self) -> None:
        if self.popen.poll() is None:
            try:
                self.popen.send_signal(signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                self.popen.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    def wait_for_output(self, needle: bytes, timeout: float) -> bool:
        """True once needle shows up in stdout, false at the deadline or when
        the program ended without printing it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.stdout():
                return True
            if not self.running():
                return needle in self.stdout()
            time.sleep(0.05)
        return False


def _read(path: Path) -> bytes:
    try:
        return path.read_bytes()
    except OSError:
        return b""


def to_windows_path(host: Path, prefix: Path) -> str:
    """C:\\ path for files inside the prefix's drive_c, Z:\\ path otherwise."""
    host = Path(os.path.abspath(host))
    drive_c = prefix / "drive_c"
    try:
        rel = host.relative_to(drive_c)
        return str(PureWindowsPath("C:\\", *rel.parts))
    except ValueError:
        return "Z:" + str(host).replace("/", "\\")


def to_host_path(windows: str, prefix: Path) -> Path:
    win = PureWindowsPath(windows)
    drive = win.drive.upper()
    parts = win.parts[1:]
    if drive == "C:":
        return prefix.joinpath("drive_c", *parts)
    if drive == "Z:":
        return Path("/").joinpath(*parts)
    raise ValueError(f"no host folder for {windows}")
