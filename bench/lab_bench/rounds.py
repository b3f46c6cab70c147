"""Between the steps and rounds of a bench: a wait that answers instead of
failing the case (a bench records a miss and goes on), and the clean slate
after a round that failed with a tray still running."""

import time

from lab.processes import windows_pid
from lab.tray import TRAY, close_tray_window


def wait_until(predicate, timeout, interval=0.2):
    """Polls predicate; True once it holds, False after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(interval)
    return False


def end_any_tray(lab, tray):
    """Ends tray (a Proc, or None) through its window, and then from the Unix
    side any tray still running: one whose start a failed case left behind."""
    if tray is not None:
        close_tray_window(lab)
        tray.wait(20)
    if windows_pid(TRAY) is not None:
        lab.kill_from_unix(TRAY)
