"""The Lab object that a scenario receives, and the case/check helpers."""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import time
import traceback
from pathlib import Path

from . import namespace, wine_faults
from .endpoints import Endpoints, Tunnel
from .fakes import FAKES_FOLDER, SYSTEM_FAKES, Fakes
from .screen import Screen
from .wine import (WINEDEBUG, WINEDEBUG_TRACE, Proc, Result, copy_prefix, ensure_template,
                   setup_slot, to_host_path, to_windows_path)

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
        # "signature: step" of every step that Wine's own fault made the lab
        # run once more; the runner prints them in the summary.
        self.reruns: list[str] = []
        # What the clean-up had to do beyond the wineserver's own end.
        self.notes: list[str] = []
        self._expected_panics: list[re.Pattern] = []
        self._case: str | None = None
        self._procs: list[Proc] = []
        self._runs = 0
        self._triggers = 0
        self._installed: set[str] = set()
        # The WINEDEBUG of the programs started now: a rerun's is a trace.
        self._winedebug = WINEDEBUG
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
        self.tunnel = Tunnel()
        hosts = namespace.endpoint_hosts(self.source_dir)
        self.endpoints = Endpoints(hosts, namespace.ENDPOINT_ADDRESSES, self.tunnel)
        with setup_slot(self.template.parent):
            copy_prefix(self.template, self.prefix)
            self.fakes = Fakes(self.prefix, self.lab_bin_dir)
            self.screen = Screen(self.out / "screens")
            subprocess.run(["wineserver", "-p"], env=self.wine_env(), check=True, timeout=60)
            self._warm_up()
        self.log(f"lab ready: prefix {self.prefix}, display {self.screen.display}")

    def _warm_up(self) -> None:
        """Starts the prefix's session (services, device manager) and its
        desktop (explorer.exe /desktop, which Wine starts for the first window
        and gives up waiting for after some seconds on a loaded machine, so
        that the window fails) with throw-away programs, so that no
        scenario's program pays for them. On a loaded machine the very first
        start in a new prefix now and then hangs; a second try gets through.
        Both are reported as reruns."""
        r = self.run("core-driver.exe", ["unix-now"], timeout=45)
        if r.timed_out:
            self._note_rerun("first start in a new prefix hung", "warm-up core-driver.exe unix-now",
                             r)
            with self._traced():
                r = self.run("core-driver.exe", ["unix-now"], timeout=45)
            self._note_trace(r.log_stem)
        if r.exit_code != 0:
            raise RuntimeError(f"Wine did not start a program in the fresh prefix: {r.describe()}")
        # The first console program pays for the console machinery.
        r = self.run("cmd.exe", ["/c", "exit", "0"], timeout=60)
        if r.exit_code != 0:
            raise RuntimeError(f"Wine did not run cmd.exe in the fresh prefix: {r.describe()}")
        r = self.run("inspector.exe", ["desktop"], timeout=60)
        if r.text == "desktop=0\n":
            self._note_rerun("the desktop came too late for the first window",
                             "warm-up inspector.exe desktop", r)
            with self._traced():
                r = self.run("inspector.exe", ["desktop"], timeout=60)
            self._note_trace(r.log_stem)
        if r.text != "desktop=1\n":
            raise RuntimeError(f"Wine did not start the prefix's desktop: {r.describe()}")

    def stop_programs(self) -> None:
        """Kills every program the scenario started and ends the wineserver,
        which flushes the registry and closes every file."""
        for proc in self._procs:
            proc.kill()
        env = self.wine_env()
        # A program that a Windows process was starting while the wineserver
        # went down connects to a new one afterwards (seen with a tray's
        # "reg query" and with a console host on a loaded machine): end the
        # wineserver again until two looks half a second apart find no Wine
        # process. One that a new wineserver keeps alive past the deadline
        # (its "-w" then waits in vain) is ended from the Unix side, and the
        # summary says so.
        deadline = time.monotonic() + 20
        quiet = 0
        killed_at = None
        while quiet < 2:
            alive = _wine_processes()
            if not alive:
                quiet += 1
            elif time.monotonic() < deadline:
                quiet = 0
                with contextlib.suppress(Exception):
                    subprocess.run(["wineserver", "-k"], env=env, timeout=10)
                    subprocess.run(["wineserver", "-w"], env=env, timeout=10)
            elif killed_at is None:
                quiet = 0
                killed_at = time.monotonic()
                names = ", ".join(_command_line(pid) for pid in alive)
                self.notes.append(f"clean-up: ended from the Unix side what the wineserver did "
                                  f"not end: {names}")
                self.log(self.notes[-1])
                for pid in alive:
                    with contextlib.suppress(OSError):
                        os.kill(pid, signal.SIGKILL)
            elif time.monotonic() > killed_at + 5:
                break  # left to the namespace's own check, which fails the run
            time.sleep(0.5)

    def close(self, keep_prefix: bool) -> None:
        self.stop_programs()
        for part in (self.endpoints, self.tunnel, self.screen):
            if part is not None:
                with contextlib.suppress(Exception):
                    part.stop()
        if not keep_prefix:
            shutil.rmtree(self.prefix, ignore_errors=True)

    # --- the tray's PANIC lines ----------------------------------------------
    def expect_panic(self, pattern: str) -> None:
        """Declares that the scenario provokes a "PANIC: …" log line matching
        the regular expression pattern (whole message); any other PANIC line
        in a tray log fails the scenario."""
        self._expected_panics.append(re.compile(pattern))

    def check_panics(self) -> None:
        """Fails the scenario for each PANIC line in any vidiz-ovuv.log of
        the prefix that it did not declare with expect_panic. Run by the
        runner once the programs are stopped."""
        drive_c = self.prefix / "drive_c"
        if not drive_c.is_dir():
            return
        for top in sorted(drive_c.iterdir()):
            if top.name.lower() == "windows" or not top.is_dir():
                continue
            for log in sorted(top.rglob("vidiz-ovuv.log")):
                for line in log.read_bytes().decode("utf-8", "replace").split("\n"):
                    message = line.split("] ", 1)[-1]
                    if message.startswith("PANIC:") and not any(
                            p.fullmatch(message) for p in self._expected_panics):
                        self._fail("PANIC check", f"{message!r} in {self.win_path(log)}, "
                                                  "not provoked by the scenario")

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
        env.update(WINEPREFIX=str(self.prefix), WINEARCH="win64", WINEDEBUG=self._winedebug,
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
            started = time.monotonic()
            popen = subprocess.Popen(["wine", *argv], env=self.wine_env(env), cwd=folder,
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        proc = Proc(argv, popen, stem, started)
        self._procs.append(proc)
        return proc

    def run(self, exe: str, args=(), env: dict | None = None, cwd: str | Path | None = None,
            timeout: float = 60, prepare_rerun=None) -> Result:
        """Runs a program under Wine to its end, killed after timeout seconds.
        When Wine's own fault ended the run (wine_faults), it is run once more
        and the rerun reported; prepare_rerun(), when given, first restores
        what the step needs (for a step that is not the same when repeated),
        and args may be a function that gives the arguments for each run."""
        def arguments():
            return list(args()) if callable(args) else list(args)

        what = (f"{exe} <arguments from {args.__name__}()>" if callable(args)
                else " ".join([exe, *map(str, args)]))
        return self._step(what, self.resolve(exe),
                          lambda: self._finish(self.start(exe, arguments(), env, cwd), timeout),
                          prepare_rerun)

    def start_line(self, command_line: str, env: dict | None = None,
                   cwd: str | Path | None = None) -> Proc:
        """Starts a Windows command line exactly as written (no re-quoting),
        for example 'cmd.exe /c schtasks /Run /TN "my tun"'."""
        extra = dict(env or {}, QW_LAB_COMMAND_LINE=command_line)
        self.log(f"line {command_line}")
        return self.start("launch.exe", (), extra, cwd)

    def run_line(self, command_line: str, env: dict | None = None,
                 cwd: str | Path | None = None, timeout: float = 60,
                 prepare_rerun=None) -> Result:
        return self._step(command_line, self.resolve("launch.exe"),
                          lambda: self._finish(self.start_line(command_line, env, cwd), timeout),
                          prepare_rerun)

    def start_until(self, exe: str, ready, timeout: float, what: str, args=(),
                    env: dict | None = None, cwd: str | Path | None = None) -> Proc:
        """Starts a long-running program and waits until ready() is true;
        fails the case with what when the deadline passes or the program
        ends first. A start that Wine itself failed is made once more."""
        target = self.resolve(exe)
        for attempt in (1, 2):
            traces = self._traces(target)
            with self._traced(attempt == 2):
                proc = self.start(exe, args, env, cwd)
            if attempt == 2:
                self._note_trace(proc.log_stem)
            state = wait_for(lambda: ("ready" if ready() else None)
                             or (None if proc.running() else "ended"), timeout, what)
            if state == "ready":
                return proc
            result = proc.wait(0)
            fault = self._fault(result, traces, target)
            if fault is None or attempt == 2:
                break
            self._note_rerun(fault, f"start {' '.join([exe, *map(str, args)])}", result)
        raise CheckFailed(f"{what}: the program ended first: {result.describe()}")

    def armed(self, exe: str, args=(), env: dict | None = None):
        """Starts inspector.exe (its --on is put before args) or launch.exe
        (QW_LAB_LAUNCH_ON) armed on a trigger file, and waits until it is
        armed; returns (fire, proc). fire() makes it act within milliseconds,
        since its Wine start is paid for already: for steps whose moment
        matters however loaded the machine is."""
        self._triggers += 1
        trigger = f"{FAKES_FOLDER}\\trigger-{self._triggers}"
        host = self.host_path(trigger)
        if wine_faults.program_name(exe) == "launch.exe":
            env = dict(env or {}, QW_LAB_LAUNCH_ON=trigger)
        else:
            args = ["--on", trigger, *args]
        proc = self.start_until(exe, host.with_name(host.name + ".armed").exists, 60,
                                f"{exe} to be armed", args, env)
        return host.touch, proc

    def wait_end(self, proc: Proc, timeout: float, again=None) -> Result:
        """Waits for a program that was asked to end. When Wine's own fault at
        its exit hid its exit code, again() (which starts it anew, asks it to
        end and returns the new Proc) is the rerun."""
        result = proc.wait(timeout)
        fault = wine_faults.signature(self.speaks_on_failure(proc.argv[0]), result,
                                      wrote_files=True)
        if fault is None or again is None:
            return result
        self._note_rerun(fault, f"end of {' '.join(proc.argv)}", result)
        with self._traced():
            rerun = again()
        self._note_trace(rerun.log_stem)
        return rerun.wait(timeout)

    def _finish(self, proc: Proc, timeout: float) -> Result:
        result = proc.wait(timeout)
        self.log(f"  -> {'killed at deadline' if result.timed_out else result.exit_code} "
                 f"in {result.seconds:.1f} s, stdout {result.stdout[:300]!r}"
                 + (f", stderr {result.stderr[:300]!r}" if result.stderr else ""))
        return result

    # --- Wine's own faults ----------------------------------------------------
    def _step(self, what: str, target: str | None, attempt, prepare_rerun):
        """attempt() once, and once more, traced, when Wine's own fault ended
        it. target: the Windows path of the program the step runs."""
        before = self._windows_pids()
        traces = self._traces(target)
        result = attempt()
        fault = self._fault(result, traces, target)
        if fault is None:
            return result
        self._note_rerun(fault, what, result)
        self._settle(before)
        if prepare_rerun is not None:
            prepare_rerun()
        traces = self._traces(target)
        with self._traced():
            result = attempt()
        self._note_trace(result.log_stem)
        again = self._fault(result, traces, target)
        if again is not None:
            self._note_rerun(again, what + " (the rerun too: not run a third time)", result)
        return result

    def speaks_on_failure(self, target: str | None) -> bool:
        """Whether the program at this Windows path (as resolve gives it)
        prints a line on every failure of its own, so that a silent exit 1
        at once can only be Wine's: every program of the lab and the product
        programs (wine_faults.speaks_on_failure)."""
        return wine_faults.speaks_on_failure(
            target, FAKES_FOLDER, [p.name for p in self.bin_dir.glob("*.exe")],
            [f"C:\\windows\\{folder}\\{name}".replace("/", "\\")
             for name, folder in SYSTEM_FAKES.items()])

    def _fault(self, result: Result, traces, target: str | None) -> str | None:
        wrote = traces != self._traces(target)
        return wine_faults.signature(self.speaks_on_failure(target), result, wrote)

    @contextlib.contextmanager
    def _traced(self, on: bool = True):
        """The programs started inside run with Wine's start-up trace
        (wine.WINEDEBUG_TRACE): a rerun's log says how Wine started it."""
        if not on:
            yield
            return
        self._winedebug = WINEDEBUG_TRACE
        try:
            yield
        finally:
            self._winedebug = WINEDEBUG

    def _note_rerun(self, fault: str, what: str, failed: Result | None = None) -> None:
        line = f"{fault}: {what}" + (f" [case {self._case!r}]" if self._case else "")
        self.reruns.append(line)
        self.log(f"RERUN {line}")
        if failed is not None:
            lines = failed.wine_debug.decode("utf-8", "replace").splitlines()
            self.log(f"  Wine's lines of the failed run ({failed.log_stem}.stderr): "
                     + ("\n    ".join(["", *lines[-40:]]) if lines else "none"))

    def _note_trace(self, log_stem: Path | None) -> None:
        """Names the kept trace of the rerun just started, in lab.log and in
        the rerun's line of the summary."""
        if log_stem is None:
            return
        trace = log_stem.with_suffix(".stderr")
        self.log(f"  the rerun runs with WINEDEBUG={WINEDEBUG_TRACE}; Wine's trace: {trace}")
        with contextlib.suppress(ValueError):
            trace = trace.relative_to(self.out)
        self.reruns[-1] += f" (Wine's trace of the rerun: {trace})"

    def _traces(self, target: str | None) -> dict:
        """Size and time of every file a program of the lab writes to (the
        fakes' call logs, its own folder's log, the state folder), to tell a
        silent run from one that wrote something. Only for the programs that
        speak on failure."""
        if not self.speaks_on_failure(target):
            return {}
        folders = [self.fakes.logs, self.fakes.folder, self.user_profile / ".quillon-watch"]
        if target and re.match(r"^[A-Za-z]:\\", target):
            folders.append(self.host_path(target).parent)
        seen = {}
        for folder in folders:
            with contextlib.suppress(OSError):
                for entry in os.scandir(folder):
                    with contextlib.suppress(OSError):
                        if entry.is_file():
                            st = entry.stat()
                            seen[entry.path] = (st.st_size, st.st_mtime_ns)
        return seen

    def _windows_pids(self) -> set[int]:
        return {pid for pid, _ in self._windows_process_table()}

    def _settle(self, before: set[int], timeout: float = 20) -> None:
        """Before a rerun: waits until the Windows programs that the failed
        attempt started have ended (the tunnel, the fake apps and Wine's own
        services live on by design)."""
        deadline = time.monotonic() + timeout
        while True:
            left = [path for pid, path in self._windows_process_table()
                    if pid not in before and wine_faults.program_name(path) not in _LIVE_ON]
            if not left:
                return
            if time.monotonic() >= deadline:
                self.log(f"  rerun: still running after {timeout:g} s: {left}")
                return
            time.sleep(0.2)

    def driver(self, *args, env: dict | None = None, timeout: float = 60,
               exe: str = "core-driver.exe", prepare_rerun=None) -> Result:
        """Runs core-driver.exe with args; fails the case when it does not end
        with exit code 0."""
        result = self.run(exe, args, env=env, timeout=timeout, prepare_rerun=prepare_rerun)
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

    def kill_from_unix(self, image: str) -> int:
        """Ends every Windows program of that image at once from the Unix side
        (SIGKILL), as a crash would; no Wine process has to start for it, so
        the moment does not depend on the machine's load. Returns how many."""
        killed = 0
        for pid, path in self._windows_process_table():
            if wine_faults.program_name(path) == image.lower():
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
                    killed += 1
        self.log(f"killed {killed} {image} from the Unix side")
        return killed

    def taskkill(self, image: str) -> Result:
        """taskkill /F /IM for the harness itself: not recorded, never denied."""
        return self.run(f"{FAKES_FOLDER}\\taskkill.exe", ["/F", "/IM", image],
                        env={"QW_LAB_UNRECORDED": "1"})

    def windows_processes(self) -> list[str]:
        """Windows programs running in this scenario's wineserver, by path."""
        return [path for _, path in self._windows_process_table()]

    @staticmethod
    def _windows_process_table() -> list[tuple[int, str]]:
        found = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                with contextlib.suppress(OSError):
                    cmd = (entry / "cmdline").read_bytes().split(b"\0")[0]
                    text = cmd.decode("utf-8", "replace")
                    if text.lower().endswith(".exe") and ":" in text:
                        found.append((int(entry.name), text))
        return found


def _command_line(pid: int) -> str:
    with contextlib.suppress(OSError):
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(
            "utf-8", "replace").strip()
    return f"pid {pid}"


def _wine_processes() -> list[int]:
    """Ids of this namespace's processes that run Wine or a Windows program."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) != os.getpid():
            with contextlib.suppress(OSError, IndexError):
                if (entry / "stat").read_text().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
                argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0].lower()
                # An empty command line: a process in the middle of an exec.
                if not argv0 or b"wine" in argv0 or argv0.endswith(b".exe"):
                    found.append(int(entry.name))
    return found


def _slug(text: str) -> str:
    return re.sub(r"[^A-Za-z0-9.-]+", "_", text.split("\\")[-1])[:40]


# Programs that may outlive the step that started them: the tunnel, the
# fake apps, and the services Wine starts for a prefix on demand.
_LIVE_ON = frozenset({"sing-box.exe", "claude.exe", "node.exe", "services.exe",
                      "winedevice.exe", "plugplay.exe", "explorer.exe", "rpcss.exe",
                      "svchost.exe", "conhost.exe"})
