"""A tuning run whose tunnel never comes back: after 30 probes over 60 s it
says so, and a frozen matched app stays frozen."""

from lab import check, check_equal
from lab.guard import is_frozen, start_app, suspended_line
from lab.menu import choose, start_verified_tray
from lab.state import set_tunnel
from lab.tray import log_messages, wait_log
from lab.tuning import (END_ONLY, STARTED, finished, guard_leaves_apps_alone, quiet_defaults,
                        write_script)

TIMEOUT = 240
LOST = "[tuning] tunnel did NOT come back"
LOST_FROZEN = "[tuning] tunnel did NOT come back \u2014 claude left suspended (safe)"


def scenario(lab):
    quiet_defaults(lab)
    guard_leaves_apps_alone(lab)
    start_verified_tray(lab)
    write_script(lab, END_ONLY)

    with lab.case("no matched app: \"did NOT come back\" after a minute"):
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_log(lab, LOST, 90)
        lines = [m for m in log_messages(lab)[before:]
                 if m.startswith("[tuning] ") or m.startswith("suspended ")]
        check_equal(lines, [STARTED, finished(0), LOST], "tuning lines")

    with lab.case("a frozen app stays frozen when the tunnel does not come back"):
        set_tunnel(lab, True)
        app = start_app(lab, "claude.exe")
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_log(lab, LOST_FROZEN, 90)
        lines = [m for m in log_messages(lab)[before:]
                 if m.startswith("[tuning] ") or m.startswith("suspended ")]
        check_equal(lines, [STARTED, suspended_line(app.pid), finished(0), LOST_FROZEN],
                    "tuning lines")
        check(is_frozen(lab, app, window=2), "the app is still frozen")
