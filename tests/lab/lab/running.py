"""Running the scenario's programs under Wine: which program a name means,
the environment it gets, starting it, waiting for its end, and the steps
that Wine's own fault makes the lab run once more (reruns.py). Scenarios
call these as the lab's methods (lab.run, lab.start, lab.driver, …).

- exe is resolved as: a Windows path (C:\…) as is; a lab program
  (core-driver.exe, inspector.exe, the fakes) from C:\lab; a program of the
  Windows bin folder (quillon-watch.exe, vidiz-ovuv.exe) copied once to
  C:\quillon so its program folder (log, expected-exit-ip.txt, …) belongs
  to this scenario; anything else (cmd.exe, reg, notepad.exe) goes to
  Wine. install(program, windows_folder) makes another copy elsewhere, e.g.
  to test a program folder that holds expected-exit-ip.txt.
- env: variables added to the Windows environment; a value of None removes
  one. USERPROFILE, QUILLON_WATCH_* and Wine's own variables of the host are
  never passed through. Wine sets USERPROFILE itself; to test an empty or
  odd value use core-driver's --set/--unset.
- cwd: a host path or a Windows path; default C:\.
- run(…, prepare_rerun=None): args may be a function that gives the
  arguments for each run (the first and the rerun). run_line(command_line,
  env=None, cwd=None, timeout=60, prepare_rerun=None) and start_line(…) run
  a Windows command line exactly as written, through launch.exe (wine would
  re-quote separate arguments).
- driver(*args, env=None, timeout=60, prepare_rerun=None) runs
  core-driver.exe and fails the case unless it exits 0.
- Result and Proc are wine.py's.

Every program runs with Wine's error channel on (WINEDEBUG=-all,err+all),
so a run that Wine failed says why; a rerun runs with a start-up trace
(wine.WINEDEBUG_TRACE) and its summary line names the kept file. Wine
writes these lines ("0024:err:module:…") to the Unix standard error that
every Windows child shares with the program the lab started: they stay in
the kept logs/NNN-<program>.stderr, and lab.log quotes the failed run's;
what checks read (Result.stderr, Proc.stderr()) is the programs' own
output only, and Result.wine_debug holds Wine's."""

import os
import re
import shutil
import subprocess
import time
from pathlib import Path

from . import processes, wine_faults
from .cases import CheckFailed, check, wait_for
from .fakes import FAKES_FOLDER, Fakes
from .wine import WINE, Proc, Result

PROGRAM_FOLDER = "C:\\quillon"
# Host variables that would leak into the programs' environment and change
# what they do.
SCRUBBED_ENV = ("QUILLON_WATCH_TASK", "QUILLON_WATCH_KILL_EXCLUDE", "USERPROFILE",
                "WINEDLLOVERRIDES", "WINEPATH", "WINEDEBUG", "WINEPREFIX", "WINEARCH",
                "DISPLAY", "WINESERVER", "WINELOADER")


class Programs:
    """The programs one scenario runs. Only the scenario's thread starts
    programs; the clean-up (lifecycle.stop_programs) kills every one."""

    def __init__(self, lab, reruns):
        self._lab = lab
        self._reruns = reruns
        # Every program started, for the clean-up.
        self.procs: list[Proc] = []
        self._runs = 0
        self._triggers = 0
        self._installed: set[str] = set()

    def install(self, program: str, windows_folder: str) -> str:
        """Copies a program of the Windows bin folder (or of bin/lab) into a
        folder of the prefix; returns its Windows path."""
        lab = self._lab
        source = lab.bin_dir / program
        if not source.exists():
            source = lab.lab_bin_dir / program
        if not source.exists():
            raise RuntimeError(f"no such program: {program} in {lab.bin_dir}")
        folder = lab.host_path(windows_folder)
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
        if (self._lab.fakes.folder / exe).exists():
            return f"{FAKES_FOLDER}\\{exe}"
        if (self._lab.bin_dir / exe).exists():
            if exe not in self._installed:
                self.install(exe, PROGRAM_FOLDER)
                self._installed.add(exe)
            return f"{PROGRAM_FOLDER}\\{exe}"
        return exe

    def wine_env(self, extra: dict | None = None) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items() if k not in SCRUBBED_ENV}
        env.update(WINEPREFIX=str(self._lab.prefix), WINEARCH="win64",
                   WINEDEBUG=self._reruns.winedebug, WINEPATH=FAKES_FOLDER, LC_ALL="C.UTF-8",
                   WINEDLLOVERRIDES=Fakes.dll_overrides() + ";winemenubuilder.exe=d")
        if self._lab.screen is not None:
            env.update(self._lab.screen.env())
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
        stem = self._lab.logs / f"{self._runs:03d}-{_slug(exe)}"
        folder = self._cwd(cwd)
        self._lab.log(f"run {' '.join(argv)}" + (f"  env {env}" if env else ""))
        with open(stem.with_suffix(".stdout"), "wb") as out, \
                open(stem.with_suffix(".stderr"), "wb") as err:
            started = time.monotonic()
            popen = subprocess.Popen([*WINE, *argv], env=self.wine_env(env), cwd=folder,
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        proc = Proc(argv, popen, stem, started)
        self.procs.append(proc)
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
        return self._reruns.step(
            what, self.resolve(exe),
            lambda: self._finish(self.start(exe, arguments(), env, cwd), timeout), prepare_rerun)

    def start_line(self, command_line: str, env: dict | None = None,
                   cwd: str | Path | None = None) -> Proc:
        """Starts a Windows command line exactly as written (no re-quoting),
        for example 'cmd.exe /c schtasks /Run /TN "my tun"'."""
        extra = dict(env or {}, QW_LAB_COMMAND_LINE=command_line)
        self._lab.log(f"line {command_line}")
        return self.start("launch.exe", (), extra, cwd)

    def run_line(self, command_line: str, env: dict | None = None,
                 cwd: str | Path | None = None, timeout: float = 60,
                 prepare_rerun=None) -> Result:
        """Runs a Windows command line exactly as written to its end (see run)."""
        return self._reruns.step(
            command_line, self.resolve("launch.exe"),
            lambda: self._finish(self.start_line(command_line, env, cwd), timeout), prepare_rerun)

    def start_until(self, exe: str, ready, timeout: float, what: str, args=(),
                    env: dict | None = None, cwd: str | Path | None = None) -> Proc:
        """Starts a long-running program and waits until ready() is true;
        fails the case with what when the deadline passes or the program
        ends first. A start that Wine itself failed is made once more."""
        target = self.resolve(exe)
        for attempt in (1, 2):
            traces = self._reruns.traces(target)
            with self._reruns.traced(attempt == 2):
                proc = self.start(exe, args, env, cwd)
            if attempt == 2:
                self._reruns.note_trace(proc.log_stem)
            state = wait_for(lambda: ("ready" if ready() else None)
                             or (None if proc.running() else "ended"), timeout, what)
            if state == "ready":
                return proc
            result = proc.wait(0)
            fault = self._reruns.fault(result, traces, target)
            if fault is None or attempt == 2:
                break
            self._reruns.note(fault, f"start {' '.join([exe, *map(str, args)])}", result)
        raise CheckFailed(f"{what}: the program ended first: {result.describe()}")

    def armed(self, exe: str, args=(), env: dict | None = None):
        """Starts inspector.exe (its --on is put before args) or launch.exe
        (QW_LAB_LAUNCH_ON) armed on a trigger file, and waits until it is
        armed; returns (fire, proc). fire() makes it act within milliseconds,
        since its Wine start is paid for already: for steps whose moment
        matters however loaded the machine is."""
        self._triggers += 1
        trigger = f"{FAKES_FOLDER}\\trigger-{self._triggers}"
        host = self._lab.host_path(trigger)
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
        fault = self._reruns.exit_fault(result, proc.argv[0])
        if fault is None or again is None:
            return result
        self._reruns.note(fault, f"end of {' '.join(proc.argv)}", result)
        with self._reruns.traced():
            rerun = again()
        self._reruns.note_trace(rerun.log_stem)
        return rerun.wait(timeout)

    def driver(self, *args, env: dict | None = None, timeout: float = 60,
               exe: str = "core-driver.exe", prepare_rerun=None) -> Result:
        """Runs core-driver.exe with args; fails the case when it does not end
        with exit code 0."""
        result = self.run(exe, args, env=env, timeout=timeout, prepare_rerun=prepare_rerun)
        check(result.exit_code == 0, f"core-driver failed: {result.describe()}")
        return result

    def taskkill(self, image: str) -> Result:
        """taskkill /F /IM for the harness itself: not recorded, never denied."""
        return self.run(f"{FAKES_FOLDER}\\taskkill.exe", ["/F", "/IM", image],
                        env={"QW_LAB_UNRECORDED": "1"})

    def kill_from_unix(self, image: str) -> int:
        """Ends every Windows program of that image at once from the Unix side
        (SIGKILL), as a crash would; no Wine process has to start for it, so
        the moment does not depend on the machine's load. Returns how many."""
        killed = processes.kill_image(image)
        self._lab.log(f"killed {killed} {image} from the Unix side")
        return killed

    def _finish(self, proc: Proc, timeout: float) -> Result:
        result = proc.wait(timeout)
        self._lab.log(f"  -> {'killed at deadline' if result.timed_out else result.exit_code} "
                      f"in {result.seconds:.1f} s, stdout {result.stdout[:300]!r}"
                      + (f", stderr {result.stderr[:300]!r}" if result.stderr else ""))
        return result

    def _cwd(self, cwd) -> Path:
        if cwd is None:
            return self._lab.prefix / "drive_c"
        if isinstance(cwd, Path) or str(cwd).startswith("/"):
            return Path(cwd)
        return self._lab.host_path(str(cwd))


def windows_processes() -> list[str]:
    """Windows programs running in this scenario's wineserver, by path."""
    return [path for _, path in processes.windows_programs()]


def _slug(text: str) -> str:
    return re.sub(r"[^A-Za-z0-9.-]+", "_", text.split("\\")[-1])[:40]
