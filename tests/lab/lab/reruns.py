"""Steps that Wine's own fault ended (wine_faults.py), run once more with
Wine's start-up trace, and the record of every such rerun."""

import contextlib
import os
import re
import time
from pathlib import Path

from . import processes, wine_faults
from .fakes import FAKES_FOLDER, SYSTEM_FAKES
from .wine import WINEDEBUG, WINEDEBUG_TRACE, Result

# Programs that may outlive the step that started them: the tunnel, the
# fake apps, and the services Wine starts for a prefix on demand.
_LIVE_ON = frozenset({"sing-box.exe", "claude.exe", "node.exe", "services.exe",
                      "winedevice.exe", "plugplay.exe", "explorer.exe", "rpcss.exe",
                      "svchost.exe", "conhost.exe"})


class Reruns:
    """The reruns of one scenario. Its thread makes them; the runner reads
    lines for the summary."""

    def __init__(self, lab, cases):
        self._lab = lab
        self._cases = cases
        # "signature: step" of every step that Wine's own fault made the lab
        # run once more.
        self.lines: list[str] = []
        # The WINEDEBUG of the programs started now: a rerun's is a trace.
        self.winedebug = WINEDEBUG

    def step(self, what: str, target: str | None, attempt, prepare_rerun) -> Result:
        """attempt() once, and once more, traced, when Wine's own fault ended
        it. target: the Windows path of the program the step runs."""
        before = _windows_pids()
        traces = self.traces(target)
        result = attempt()
        fault = self.fault(result, traces, target)
        if fault is None:
            return result
        self.note(fault, what, result)
        self._settle(before)
        if prepare_rerun is not None:
            prepare_rerun()
        traces = self.traces(target)
        with self.traced():
            result = attempt()
        self.note_trace(result.log_stem)
        again = self.fault(result, traces, target)
        if again is not None:
            self.note(again, what + " (the rerun too: not run a third time)", result)
        return result

    def speaks_on_failure(self, target: str | None) -> bool:
        """Whether the program at this Windows path (as Lab.resolve gives it)
        prints a line on every failure of its own, so that a silent exit 1
        at once can only be Wine's: every program of the lab and the product
        programs (wine_faults.speaks_on_failure)."""
        return wine_faults.speaks_on_failure(
            target, FAKES_FOLDER, [p.name for p in self._lab.bin_dir.glob("*.exe")],
            [f"C:\\windows\\{folder}\\{name}".replace("/", "\\")
             for name, folder in SYSTEM_FAKES.items()])

    def fault(self, result: Result, traces, target: str | None) -> str | None:
        """The Wine fault that ended a run of target, given the files' traces
        taken before it, or None."""
        wrote = traces != self.traces(target)
        return wine_faults.signature(self.speaks_on_failure(target), result, wrote)

    def exit_fault(self, result: Result, target: str | None) -> str | None:
        """The Wine fault that ended a program asked to end, or None: only
        one at its exit can match, as it may have written its files."""
        return wine_faults.signature(self.speaks_on_failure(target), result, wrote_files=True)

    @contextlib.contextmanager
    def traced(self, on: bool = True):
        """The programs started inside run with Wine's start-up trace
        (wine.WINEDEBUG_TRACE): a rerun's log says how Wine started it."""
        if not on:
            yield
            return
        self.winedebug = WINEDEBUG_TRACE
        try:
            yield
        finally:
            self.winedebug = WINEDEBUG

    def note(self, fault: str, what: str, failed: Result | None = None) -> None:
        """Records a rerun of what, and quotes Wine's lines of the failed run."""
        case = self._cases.current
        line = f"{fault}: {what}" + (f" [case {case!r}]" if case else "")
        self.lines.append(line)
        self._lab.log(f"RERUN {line}")
        if failed is not None:
            lines = failed.wine_debug.decode("utf-8", "replace").splitlines()
            self._lab.log(f"  Wine's lines of the failed run ({failed.log_stem}.stderr): "
                          + ("\n    ".join(["", *lines[-40:]]) if lines else "none"))

    def note_trace(self, log_stem: Path | None) -> None:
        """Names the kept trace of the rerun just started, in lab.log and in
        the rerun's line of the summary."""
        if log_stem is None:
            return
        trace = log_stem.with_suffix(".stderr")
        self._lab.log(f"  the rerun runs with WINEDEBUG={WINEDEBUG_TRACE}; Wine's trace: {trace}")
        with contextlib.suppress(ValueError):
            trace = trace.relative_to(self._lab.out)
        self.lines[-1] += f" (Wine's trace of the rerun: {trace})"

    def traces(self, target: str | None) -> dict:
        """Size and time of every file a program of the lab writes to (the
        fakes' call logs, its own folder's log, the state folder), to tell a
        silent run from one that wrote something. Only for the programs that
        speak on failure."""
        if not self.speaks_on_failure(target):
            return {}
        lab = self._lab
        folders = [lab.fakes.logs, lab.fakes.folder, lab.user_profile / ".quillon-watch"]
        if target and re.match(r"^[A-Za-z]:\\", target):
            folders.append(lab.host_path(target).parent)
        seen = {}
        for folder in folders:
            with contextlib.suppress(OSError):
                for entry in os.scandir(folder):
                    with contextlib.suppress(OSError):
                        if entry.is_file():
                            st = entry.stat()
                            seen[entry.path] = (st.st_size, st.st_mtime_ns)
        return seen

    def _settle(self, before: set[int], timeout: float = 20) -> None:
        """Before a rerun: waits until the Windows programs that the failed
        attempt started have ended (the tunnel, the fake apps and Wine's own
        services live on by design)."""
        deadline = time.monotonic() + timeout
        while True:
            left = [path for pid, path in processes.windows_programs()
                    if pid not in before and wine_faults.program_name(path) not in _LIVE_ON]
            if not left:
                return
            if time.monotonic() >= deadline:
                self._lab.log(f"  rerun: still running after {timeout:g} s: {left}")
                return
            time.sleep(0.2)


def _windows_pids() -> set[int]:
    return {pid for pid, _ in processes.windows_programs()}
