"""The cases of a scenario and the checks that fail them."""

import sys
import time
import traceback


class CheckFailed(AssertionError):
    """A check failed: the case under way fails with its message."""


class ScenarioAbort(BaseException):
    """The scenario's deadline passed or the test driver ended it: no case
    may swallow this."""


def check(condition, message: str) -> None:
    """Fails the current case with message when condition is false."""
    if not condition:
        raise CheckFailed(message)


def check_equal(actual, expected, what: str) -> None:
    """Fails the current case with "what: expected …, got …" unless equal."""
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


class _Skipped(Exception):
    """Raised before the first instruction of a case that --case left out;
    the case's own exit swallows it."""


class _Case:
    """One `with lab.case(name):` block. A chosen case runs as always; one
    left out logs SKIP and raises _Skipped before its first instruction, so
    that its body never runs and the scenario goes on after it.

    A context manager cannot skip its block by itself: the skip traces the
    scenario's frame for that one next instruction, which lies inside the
    block (CPython ends tracing when a trace function raises; the exit puts
    the previous trace back)."""

    def __init__(self, cases, name: str, chosen: bool):
        self._cases = cases
        self._name = name
        self._chosen = chosen
        self._trace = None

    def __enter__(self):
        if not self._chosen:
            self._cases.skip(self._name)
            self._trace = sys.gettrace()
            sys.settrace(lambda *_: None)
            frame = sys._getframe(1)
            frame.f_trace_opcodes = True
            frame.f_trace = self._skip_next
            return None
        self._cases.current = self._name
        self._cases.log(f"--- case: {self._name}")
        return None

    @staticmethod
    def _skip_next(frame, _event, _arg):
        frame.f_trace_opcodes = False
        raise _Skipped()

    def __exit__(self, kind, error, trace) -> bool:
        name = self._name
        if not self._chosen:
            sys.settrace(self._trace)
            if kind is _Skipped:
                return True
            self._cases.fail(name, "left out by --case, but its body ran all the same")
            return kind is not None and issubclass(kind, Exception)
        self._cases.current = None
        if kind is None:
            self._cases.passes.append(name)
            self._cases.log(f"PASS {name}")
        elif issubclass(kind, ScenarioAbort):
            self._cases.fail(name, str(error))
        elif issubclass(kind, CheckFailed):
            self._cases.fail(name, str(error))
            return True
        elif issubclass(kind, Exception):
            text = "".join(traceback.format_exception(kind, error, trace))
            self._cases.fail(name, text + self._cases.left_out_hint(error))
            return True
        return False


class Cases:
    """The cases of one scenario: the one under way, the names of those that
    passed, failed and were left out, and which of the --case patterns
    chose one. The scenario's thread writes and reads them; the runner reads
    them for the summary."""

    def __init__(self, log, chosen: tuple[str, ...] = ()):
        # log(message) writes a line of the scenario's log.
        self.log = log
        self.failures: list[str] = []
        self.passes: list[str] = []
        self.skipped: list[str] = []
        # The name of the case under way, None between cases.
        self.current: str | None = None
        # --case patterns (substrings of a case's name, the whole name
        # included); none means every case runs.
        self.chosen = tuple(chosen)
        self.matched: set[str] = set()

    def case(self, name: str) -> _Case:
        """Names a case: a failure inside is recorded under this name and the
        scenario goes on with the next case. With --case patterns given, a
        case whose name holds none of them is skipped, its body not run."""
        hits = {pattern for pattern in self.chosen if pattern in name}
        self.matched |= hits
        return _Case(self, name, not self.chosen or bool(hits))

    def skip(self, name: str) -> None:
        self.skipped.append(name)
        self.log(f"SKIP {name} (not chosen by --case)")

    def unmatched(self) -> list[str]:
        """The --case patterns that chose no case."""
        return [pattern for pattern in self.chosen if pattern not in self.matched]

    def left_out_hint(self, error: BaseException) -> str:
        """A note for a name error after cases were left out: the name most
        likely comes from one of them."""
        if self.skipped and isinstance(error, NameError):
            return ("\n(a case left out by --case may set this name: choose that case "
                    "too)")
        return ""

    def fail(self, name: str, message: str) -> None:
        self.failures.append(f"{name}: {message}")
        self.log(f"FAIL {name}: {message}")
