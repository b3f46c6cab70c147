"""The cases of a scenario and the checks that fail them."""

import contextlib
import time
import traceback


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


class Cases:
    """The cases of one scenario: the one under way, and the names of those
    that passed and failed. The scenario's thread writes and reads them;
    the runner reads them for the summary."""

    def __init__(self, log):
        # log(message) writes a line of the scenario's log.
        self._log = log
        self.failures: list[str] = []
        self.passes: list[str] = []
        # The name of the case under way, None between cases.
        self.current: str | None = None

    @contextlib.contextmanager
    def case(self, name: str):
        """Names a case: a failure inside is recorded under this name and the
        scenario goes on with the next case."""
        self.current = name
        self._log(f"--- case: {name}")
        try:
            yield
        except ScenarioAbort as abort:
            self.fail(name, str(abort))
            raise
        except CheckFailed as failure:
            self.fail(name, str(failure))
        except Exception:
            self.fail(name, traceback.format_exc())
        else:
            self.passes.append(name)
            self._log(f"PASS {name}")
        finally:
            self.current = None

    def fail(self, name: str, message: str) -> None:
        self.failures.append(f"{name}: {message}")
        self._log(f"FAIL {name}: {message}")
