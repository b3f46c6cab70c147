"""A tuning run with the guard at its defaults: while the script has the
tunnel down for about ten seconds, the guard's re-check finds traffic on the
raw exit IP and closes the matched apps that are not frozen, but spares the
one the tuning run holds frozen, which is resumed once the exit IP is the
pinned one again."""

from lab import check
from lab.guard import closed_line, is_frozen, launch_app, start_app, suspended_line, wait_closed
from lab.menu import choose, start_verified_tray
from lab.tray import log_messages, wait_log
from lab.tuning import RESTART, VERIFIED, quiet_defaults, write_script

TIMEOUT = 240


def scenario(lab):
    quiet_defaults(lab)
    start_verified_tray(lab)

    with lab.case("the guard spares the app the tuning run holds frozen"):
        write_script(lab, RESTART)
        frozen = start_app(lab, "claude.exe")
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_log(lab, suspended_line(frozen.pid), 10)
        check(is_frozen(lab, frozen), "the app runs while the script does")
        # Started after the freeze: not held by the run, so the guard may close it.
        late = launch_app(lab, "claude.exe")
        wait_closed(lab, late, 40, "the app started during the run to be closed")
        wait_log(lab, VERIFIED, 90)
        lines = log_messages(lab)[before:]
        check(frozen.running(), f"the frozen app was closed: {lines}")
        check(lab.fakes.is_beating(frozen.pid, 3), "the frozen app was not resumed")
        check(closed_line(1) in lines, f"the guard's closing: {lines}")
