"""The Lab object that a scenario receives, and the case/check helpers."""

import contextlib
import os
import re
import shutil
import subprocess
import time
import traceback
from pathlib import Path

from . import namespace
from .endpoints import Endpoints, Tunnel
from .fakes import FAKES_FOLDER, Fakes
from .screen import Screen
from .wine import Proc, Result, copy_prefix, ensure_template, to_host_path, to_windows_path

PROGRAM_FOLDER = "C:\\quillon"
# Host variables that would leak into the programs' environment and change
# what they do.
SCRUBBED_ENV = ("QUILLON_WATCH_TASK", "QUILLON_WATCH_KILL_EXCLUDE", "USERPROFILE",
                "WINEDLLOVERRIDES", "WINEPATH", "WINEDEBUG", "WINEPREFIX", "WINEARCH",
                "DISPLAY", "WINESERVER", "WINELOADER")


class CheckFailed(AssertionError):
    pass


class ScenarioAbort(BaseException):
    """The scenario's deadline passed or the test driver ended it: no case
    may swallow this."""


def check(condition, message: str) -> None:
    """Fails the current case with message when condition is false."""
    if not condition:
        raise CheckFailed(message)


def check_equal(actual, expected, what: str) -> None:
    if actual != expected:
        raise CheckFailed(f"{what}: expected {expected!r}, got {actual!r}")


def check_run(result, stdout: str, exit_code: int, stderr: str | None = None) -> None:
    """A one-shot run ended on its own with exactly stdout and exit_code (and
    stderr, when given)."""
    check(not result.timed_out, f"did not end: {result.describe()}")
    check_equal(result.text, stdout, "stdout")
    if stderr is not None:
        check_equal(result.stderr.decode("utf-8", "replace"), stderr, "stderr")
    check_equal(result.exit_code, exit_code, "exit code")


def wait_for(predicate, timeout: float, what: str, interval: float = 0.1):
    """Polls predicate until it returns a true value and returns that value;
    fails the case with what when timeout seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise CheckFailed(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


class Lab:
    """Everything one scenario owns: prefix, wineserver, display, endpoints,
    tunnel and fakes. Made by the runner; scenarios get it as their argument."""

    def __init__(self, name: str, source_dir: Path, bin_dir: Path, lab_bin_dir: Path,
                 build_dir: Path):
        self.name = name
        self.source_dir = source_dir
        self.bin_dir = bin_dir
        self.lab_bin_dir = lab_bin_dir
        self.out = build_dir / "lab" / "out" / name
        self.template = build_dir / "lab" / "template-prefix"
        self.prefix = self.out / "prefix"
        self.logs = self.out / "logs"
        self.failures: list[str] = []
        self.passes: list[str] = []
        self._case: str | None = None
        self._procs: list[Proc] = []
        self._runs = 0
        self._installed: set[str] = set()
        self.screen = self.endpoints = self.tunnel = self.fakes = None

    # --- life cycle (used by the runner) ----------------------------------
    def open(self) -> None:
        shutil.rmtree(self.out, ignore_errors=True)
        self.logs.mkdir(parents=True)
        for name in ("core-driver.exe", "sing-box.exe"):
            if not (self.lab_bin_dir / name).exists():
                raise RuntimeError(f"lab programs missing: {self.lab_bin_dir / name} "
                                   "(build the windows-lab preset's lab-programs target)")
        ensure_template(self.template, self.log)
        copy_prefix(self.template, self.prefix)
        self.fakes = Fakes(self.prefix, self.lab_bin_dir)
        self.screen = Screen(self.out / "screens")
        self.tunnel = Tunnel()
        hosts = namespace.endpoint_hosts(self.source_dir)
        self.endpoints = Endpoints(hosts, namespace.ENDPOINT_ADDRESSES, self.tunnel)
        subprocess.run(["wineserver", "-p"], env=self.wine_env(), check=True, timeout=60)
        self._warm_up()
        self.log(f"lab ready: prefix {self.prefix}, display {self.screen.display}")

    def _warm_up(self) -> None:
        """Starts the prefix's session (services, device manager) with a
        throw-away program, so that no scenario's first program pays for it.
        On a loaded machine the very first start now and then hangs; a second
        try gets through."""
        for attempt in (1, 2):
            r = self.run("core-driver.exe", ["unix-now"], timeout=45)
            if r.exit_code == 0:
                return
            self.log(f"warm-up attempt {attempt} failed: {r.describe()}")
        raise RuntimeError("Wine did not start a program in the fresh prefix")

    def close(self, keep_prefix: bool) -> None:
        for proc in self._procs:
            proc.kill()
        env = self.wine_env()
        # A program that a Windows process was starting while the wineserver
        # went down connects to a new one afterwards (seen with a tray's
        # "reg query" on a loaded machine): end the wineserver again until
        # no Wine process is left.
        deadline = time.monotonic() + 20
        while True:
            with contextlib.suppress(Exception):
                subprocess.run(["wineserver", "-k"], env=env, timeout=30)
                subprocess.run(["wineserver", "-w"], env=env, timeout=30)
            if not _wine_processes() or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        for part in (self.endpoints, self.tunnel, self.screen):
            if part is not None:
                with contextlib.suppress(Exception):
                    part.stop()
        if not keep_prefix:
            shutil.rmtree(self.prefix, ignore_errors=True)

    # --- cases -------------------------------------------------------------
    @contextlib.contextmanager
    def case(self, name: str):
        """Names a case: a failure inside is recorded under this name and the
        scenario goes on with the next case."""
        self._case = name
        self.log(f"--- case: {name}")
        try:
            yield
        except ScenarioAbort as abort:
            self._fail(name, str(abort))
            raise
        except CheckFailed as failure:
            self._fail(name, str(failure))
        except Exception:
            self._fail(name, traceback.format_exc())
        else:
            self.passes.append(name)
            self.log(f"PASS {name}")
        finally:
            self._case = None

    def _fail(self, name: str, message: str) -> None:
        self.failures.append(f"{name}: {message}")
        self.log(f"FAIL {name}: {message}")

    def log(self, message: str) -> None:
        line = f"[{time.strftime('%H:%M:%S')}] {message}"
        print(line, flush=True)
        with open(self.out / "lab.log", "a", encoding="utf-8") as f:
            f.write(line + "\n")

    # --- paths -------------------------------------------------------------
    def win_path(self, host: Path | str) -> str:
        return to_windows_path(Path(host), self.prefix)

    def host_path(self, windows: str) -> Path:
        return to_host_path(windows, self.prefix)

    @property
    def user_profile(self) -> Path:
        """The host folder of the prefix's %USERPROFILE%."""
        return self.prefix / "drive_c" / "users" / os.environ.get("USER", "root")

    def install_dnsapi(self, programs=("vidiz-ovuv.exe", "inspector.exe")) -> None:
        """The fake resolver cache (fakes.dns_cache) for these programs
        (image names, wherever they run from): they load system32's
        dnsapi.dll native first, which the lab replaced by the fake; every
        other program keeps Wine's own."""
        for program in programs:
            r = self.run("reg", ["add", Fakes.dnsapi_override_key(program), "/v", "dnsapi",
                                 "/d", "native,builtin", "/f"])
            check(r.exit_code == 0, f"dnsapi override for {program}: {r.describe()}")

    def install(self, program: str, windows_folder: str) -> str:
        """Copies a program of the Windows bin folder (or of bin/lab) into a
        folder of the prefix; returns its Windows path."""
        source = self.bin_dir / program
        if not source.exists():
            source = self.lab_bin_dir / program
        if not source.exists():
            raise RuntimeError(f"no such program: {program} in {self.bin_dir}")
        folder = self.host_path(windows_folder)
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, folder / program)
        return windows_folder.rstrip("\\") + "\\" + program

    def resolve(self, exe: str) -> str:
        """A Windows path or bare name, a lab program (C:\\lab), or a product
        program (copied once to C:\\quillon, so that its program folder is
        this scenario's own)."""
        if re.match(r"^[A-Za-z]:\\", exe) or "\\" in exe:
            return exe
        if exe.startswith("/"):
            return exe
        if (self.fakes.folder / exe).exists():
            return f"{FAKES_FOLDER}\\{exe}"
        if (self.bin_dir / exe).exists():
            if exe not in self._installed:
                self.install(exe, PROGRAM_FOLDER)
                self._installed.add(exe)
            return f"{PROGRAM_FOLDER}\\{exe}"
        return exe

    # --- running programs --------------------------------------------------
    def wine_env(self, extra: dict | None = None) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items() if k not in SCRUBBED_ENV}
        env.update(WINEPREFIX=str(self.prefix), WINEARCH="win64", WINEDEBUG="-all",
                   WINEPATH=FAKES_FOLDER, LC_ALL="C.UTF-8",
                   WINEDLLOVERRIDES=Fakes.dll_overrides() + ";winemenubuilder.exe=d")
        if self.screen is not None:
            env.update(self.screen.env())
        for key, value in (extra or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def start(self, exe: str, args=(), env: dict | None = None, cwd: str | Path | None = None
              ) -> Proc:
        """Starts a program under Wine in the background. env adds variables
        (None removes one); cwd is a host path or a Windows path."""
        self._runs += 1
        target = self.resolve(exe)
        argv = [target, *map(str, args)]
        stem = self.logs / f"{self._runs:03d}-{_slug(exe)}"
        folder = self._cwd(cwd)
        self.log(f"run {' '.join(argv)}" + (f"  env {env}" if env else ""))
        with open(stem.with_suffix(".stdout"), "wb") as out, \
                open(stem.with_suffix(".stderr"), "wb") as err:
            popen = subprocess.Popen(["wine", *argv], env=self.wine_env(env), cwd=folder,
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        proc = Proc(argv, popen, stem)
        self._procs.append(proc)
        return proc

    def run(self, exe: str, args=(), env: dict | None = None, cwd: str | Path | None = None,
            timeout: float = 60) -> Result:
        """Runs a program under Wine to its end, killed after timeout seconds."""
        result = self._run_once(exe, args, env, cwd, timeout)
        if _wine_start_failure(exe, result):
            self.log("  -> Wine ended it at once, silent (a start failure under load); once more")
            result = self._run_once(exe, args, env, cwd, timeout)
        return result

    def _run_once(self, exe, args, env, cwd, timeout) -> Result:
        result = self.start(exe, args, env, cwd).wait(timeout)
        self.log(f"  -> {'killed at deadline' if result.timed_out else result.exit_code} "
                 f"in {result.seconds:.1f} s, stdout {result.stdout[:300]!r}")
        return result

    def start_line(self, command_line: str, env: dict | None = None,
                   cwd: str | Path | None = None) -> Proc:
        """Starts a Windows command line exactly as written (no re-quoting),
        for example 'cmd.exe /c schtasks /Run /TN "my tun"'."""
        extra = dict(env or {}, QW_LAB_COMMAND_LINE=command_line)
        self.log(f"line {command_line}")
        return self.start("launch.exe", (), extra, cwd)

    def run_line(self, command_line: str, env: dict | None = None,
                 cwd: str | Path | None = None, timeout: float = 60) -> Result:
        result = self.start_line(command_line, env, cwd).wait(timeout)
        self.log(f"  -> {'killed at deadline' if result.timed_out else result.exit_code} "
                 f"in {result.seconds:.1f} s, stdout {result.stdout[:300]!r}")
        return result

    def driver(self, *args, env: dict | None = None, timeout: float = 60,
               exe: str = "core-driver.exe") -> Result:
        """Runs core-driver.exe with args; fails the case when it does not end
        with exit code 0."""
        result = self.run(exe, args, env=env, timeout=timeout)
        check(result.exit_code == 0, f"core-driver failed: {result.describe()}")
        return result

    def _cwd(self, cwd) -> Path:
        if cwd is None:
            return self.prefix / "drive_c"
        if isinstance(cwd, Path) or str(cwd).startswith("/"):
            return Path(cwd)
        return self.host_path(str(cwd))

    # --- the Windows side ---------------------------------------------------
    def reg_query(self, key: str, value: str) -> str | None:
        """The data of a registry value as Wine's reg.exe prints it, None when absent."""
        result = self.run("reg", ["query", key, "/v", value], timeout=60)
        if result.exit_code != 0:
            return None
        for line in result.text.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0] == value and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def taskkill(self, image: str) -> Result:
        """taskkill /F /IM for the harness itself: not recorded, never denied."""
        return self.run(f"{FAKES_FOLDER}\\taskkill.exe", ["/F", "/IM", image],
                        env={"QW_LAB_UNRECORDED": "1"})

    def windows_processes(self) -> list[str]:
        """Windows programs running in this scenario's wineserver, by path."""
        found = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                with contextlib.suppress(OSError):
                    cmd = (entry / "cmdline").read_bytes().split(b"\0")[0]
                    text = cmd.decode("utf-8", "replace")
                    if text.lower().endswith(".exe") and ":" in text:
                        found.append(text)
        return found


def _wine_processes() -> list[int]:
    """Ids of this namespace's processes that run Wine or a Windows program."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) != os.getpid():
            with contextlib.suppress(OSError):
                argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0].lower()
                if b"wine" in argv0 or argv0.endswith(b".exe"):
                    found.append(int(entry.name))
    return found


def _slug(text: str) -> str:
    return re.sub(r"[^A-Za-z0-9.-]+", "_", text.split("\\")[-1])[:40]


# Programs that never end with exit code 1 without a word on stdout or
# stderr. On a loaded machine Wine now and then ends a new process at once,
# before it ran, with exactly that; for these programs it cannot be their own
# outcome, so such a run is made once more.
_SPEAKS_ON_FAILURE = {"quillon-watch.exe", "vidiz-ovuv.exe", "core-driver.exe", "inspector.exe",
                      "tray-lab-driver.exe"}


def _wine_start_failure(exe: str, result: Result) -> bool:
    name = exe.replace("\\", "/").rsplit("/", 1)[-1].lower()
    return (name in _SPEAKS_ON_FAILURE and result.exit_code == 1 and not result.stdout
            and not result.stderr)
