"""The Lab object that a scenario receives. Its API is the sum of its parts,
each a module of one job; the checks are here too for the modules and
scenarios that import them from this one."""

import os
import time
from pathlib import Path

from . import lifecycle, registry
from .cases import (Cases, CheckFailed, ScenarioAbort, check, check_equal,  # noqa: F401
                    check_run, wait_for)
from .panics import Panics
from .reruns import Reruns
from .running import PROGRAM_FOLDER, Programs, windows_processes  # noqa: F401
from .wine import to_host_path, to_windows_path


class _Part:
    """A method of the lab that is the same method of one of its parts. An
    assignment to the lab's attribute still wins, as with a method."""

    def __init__(self, part: str, method):
        self._part = part
        self._name = method.__name__
        self.__doc__ = method.__doc__

    def __get__(self, lab, owner=None):
        if lab is None:
            return self
        return getattr(getattr(lab, self._part), self._name)


class Lab:
    """Everything one scenario owns: prefix, wineserver, display, endpoints,
    tunnel, fakes and the programs it runs. Made by the runner; scenarios get
    it as their argument. Its parts: the cases (cases.py), the declared
    PANIC lines (panics.py), the programs (running.py) and the reruns after
    Wine's faults (reruns.py); its making and clean-up are lifecycle.py's,
    the registry is registry.py's. Only the scenario's thread uses it.

    Paths: prefix, out (the scenario's output folder), user_profile (the
    host folder of %USERPROFILE%), win_path(host path), host_path(Windows
    path)."""

    def __init__(self, name: str, source_dir: Path, bin_dir: Path, lab_bin_dir: Path,
                 build_dir: Path, chosen_cases: tuple[str, ...] = ()):
        self.name = name
        self.source_dir = source_dir
        self.bin_dir = bin_dir
        self.lab_bin_dir = lab_bin_dir
        self.out = build_dir / "lab" / "out" / name
        self.template = build_dir / "lab" / "template-prefix"
        self.prefix = self.out / "prefix"
        self.logs = self.out / "logs"
        # What the clean-up had to do beyond the wineserver's own end.
        self.notes: list[str] = []
        # The log goes through the lab's own attribute, which a scenario may
        # replace (the demo keeps it to the file). chosen_cases: the runner's
        # --case patterns.
        self._cases = Cases(lambda message: self.log(message), chosen_cases)
        self._panics = Panics()
        self._reruns = Reruns(self, self._cases)
        self._programs = Programs(self, self._reruns)
        # Made by open().
        self.screen = self.endpoints = self.endpoints_v6 = self.tunnel = self.fakes = None

    # --- life cycle (used by the runner) ----------------------------------
    def open(self) -> None:
        lifecycle.open_lab(self)

    def stop_programs(self) -> None:
        """Kills every program the scenario started and ends the wineserver,
        which flushes the registry and closes every file."""
        lifecycle.stop_programs(self)

    def close(self, keep_prefix: bool) -> None:
        lifecycle.close_lab(self, keep_prefix)

    def log(self, message: str) -> None:
        line = f"[{time.strftime('%H:%M:%S')}] {message}"
        print(line, flush=True)
        with open(self.out / "lab.log", "a", encoding="utf-8") as f:
            f.write(line + "\n")

    # --- cases -------------------------------------------------------------
    case = _Part("_cases", Cases.case)

    @property
    def failures(self) -> list[str]:
        return self._cases.failures

    @property
    def passes(self) -> list[str]:
        return self._cases.passes

    @property
    def skipped(self) -> list[str]:
        """The cases --case left out, in the order the scenario met them."""
        return self._cases.skipped

    def unmatched_cases(self) -> list[str]:
        """The --case patterns that chose no case so far."""
        return self._cases.unmatched()

    @property
    def reruns(self) -> list[str]:
        """"signature: step" of every step that Wine's own fault made the lab
        run once more; the runner prints them in the summary."""
        return self._reruns.lines

    def expect_panic(self, pattern: str) -> None:
        """Declares that the scenario provokes a "PANIC: …" log line matching
        the regular expression pattern (whole message); any other PANIC line
        in a tray log fails the scenario."""
        self._panics.expect(pattern)

    def check_panics(self) -> None:
        """Fails the scenario for each PANIC line in any vidiz-ovuv.log of
        the prefix that it did not declare with expect_panic. Run by the
        runner once the programs are stopped."""
        for message, log in self._panics.unexpected(self.prefix):
            self._cases.fail("PANIC check", f"{message!r} in {self.win_path(log)}, "
                                            "not provoked by the scenario")

    # --- paths -------------------------------------------------------------
    def win_path(self, host: Path | str) -> str:
        return to_windows_path(Path(host), self.prefix)

    def host_path(self, windows: str) -> Path:
        return to_host_path(windows, self.prefix)

    @property
    def user_profile(self) -> Path:
        """The host folder of the prefix's %USERPROFILE%."""
        return self.prefix / "drive_c" / "users" / os.environ.get("USER", "root")

    # --- running programs (running.py) ---------------------------------------
    install = _Part("_programs", Programs.install)
    resolve = _Part("_programs", Programs.resolve)
    wine_env = _Part("_programs", Programs.wine_env)
    start = _Part("_programs", Programs.start)
    run = _Part("_programs", Programs.run)
    start_line = _Part("_programs", Programs.start_line)
    run_line = _Part("_programs", Programs.run_line)
    start_until = _Part("_programs", Programs.start_until)
    armed = _Part("_programs", Programs.armed)
    wait_end = _Part("_programs", Programs.wait_end)
    driver = _Part("_programs", Programs.driver)
    taskkill = _Part("_programs", Programs.taskkill)
    kill_from_unix = _Part("_programs", Programs.kill_from_unix)
    windows_processes = staticmethod(windows_processes)

    # --- Wine's own faults (reruns.py) ---------------------------------------
    speaks_on_failure = _Part("_reruns", Reruns.speaks_on_failure)

    # --- the Windows side (registry.py) ----------------------------------------
    def reg_query(self, key: str, value: str) -> str | None:
        """The data of a registry value as Wine's reg.exe prints it, None when absent."""
        return registry.reg_query(self, key, value)

    def install_dnsapi(self, programs=("vidiz-ovuv.exe", "inspector.exe")) -> None:
        """The fake resolver cache for these programs (registry.install_dnsapi)."""
        registry.install_dnsapi(self, programs)
