""""Apply tuning" from the tray's menu: with the script missing action_busy
is free at once; an approved script runs elevated and is waited for while a
matched app stays frozen, and the app is resumed once the exit IP is the
pinned one; meanwhile toggles and a second tuning run are refused; a
declined prompt is reported with its code."""

from lab import check, check_equal
from lab.guard import is_frozen, start_app, suspended_line
from lab.menu import choose, click_icon, start_verified_tray
from lab.state import DASH, set_tunnel
from lab.tray import log_messages, wait_log, wait_new_log
from lab.tuning import (BUSY, ELEVATED_LINE, MISSING, RESTART, STARTED, TUNING_LINE, VERIFIED,
                        finished, guard_leaves_apps_alone, quiet_defaults, remove_script,
                        write_script)

TIMEOUT = 240
IGNORED = f"toggle: ignored {DASH} another toggle already in progress"


def new_lines(lab, before):
    return log_messages(lab)[before:]


def scenario(lab):
    quiet_defaults(lab)
    guard_leaves_apps_alone(lab)
    start_verified_tray(lab)

    with lab.case("script missing: skipped, and a toggle right after it is carried out"):
        remove_script(lab)
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_log(lab, MISSING, 10)
        click_icon(lab)
        wait_log(lab, "toggle: turning OFF", 10)
        check(IGNORED not in new_lines(lab, before), "the toggle was ignored")
        wait_log(lab, "toggle: actions complete", 30)
        check_equal(lab.fakes.calls("elevated"), [], "nothing ran elevated")
        # The tuning run's verification needs the tunnel, not the intent.
        set_tunnel(lab, True)

    with lab.case("approved: the app frozen while the script restarts the tunnel, then resumed"):
        write_script(lab, RESTART)
        app = start_app(lab, "claude.exe")
        lab.fakes.clear_calls()
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_log(lab, suspended_line(app.pid), 10)
        check(is_frozen(lab, app), "the app runs while the script does")
        # While the run holds action_busy: toggles and a second run are refused.
        click_icon(lab)
        wait_log(lab, IGNORED, 10)
        choose(lab, 13)
        wait_log(lab, BUSY, 10)
        wait_log(lab, VERIFIED, 60)
        lines = new_lines(lab, before)
        check_equal([m for m in lines if m.startswith("[tuning] ") or m.startswith("suspended ")],
                    [STARTED, suspended_line(app.pid), BUSY, finished(0), VERIFIED],
                    "tuning lines")
        check(lab.fakes.is_beating(app.pid, 2), "the app is running again")
        check(app.running(), "the app was not closed")
        # (The guard's process query may run meanwhile: the tunnel was down.)
        check_equal([c for c in lab.fakes.calls("powershell") if "Start-Process" in c],
                    [TUNING_LINE], "the elevated run")
        check_equal(lab.fakes.calls("elevated"), [ELEVATED_LINE], "what the prompt ran")
        check_equal([c.split() for c in lab.fakes.calls("taskkill")],
                    [["taskkill", "/F", "/IM", "sing-box.exe"]], "the script's tunnel end")
        check_equal(lab.fakes.calls("schtasks"), ["schtasks /Run /TN sing-box-tun"],
                    "the script's tunnel start")

    with lab.case("declined: the code is logged and the untouched tunnel verifies at once"):
        lab.fakes.powershell(consent="decline")
        lab.fakes.clear_calls()
        before = len(log_messages(lab))
        choose(lab, 13)
        lines = wait_new_log(lab, before, VERIFIED, 30)
        check_equal([m for m in lines if m.startswith("[tuning] ")],
                    [STARTED, finished(1), VERIFIED], "tuning lines")
        check_equal(lab.fakes.calls("elevated"), [], "nothing ran elevated")
        # action_busy is free again: a toggle is carried out (ON: the first
        # case left the intent "off").
        before = len(log_messages(lab))
        click_icon(lab)
        check(IGNORED not in wait_new_log(lab, before, "toggle: turning ON", 10), "ignored")
