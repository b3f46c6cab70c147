"""While an auto-enable holds action_busy (a matched app started with the
proxy off and "allow" in force, the tunnel failing to come up), a left click
and "Apply tuning" are refused with their own lines and change nothing."""

from lab import check, check_equal
from lab.guard import APPS_AUTO_ENABLING, launch_app, write_settings
from lab.menu import choose, click_icon, start_verified_tray
from lab.state import DASH, state_file
from lab.tray import log_messages, wait_log, wait_new_log
from lab.tuning import BUSY, quiet_defaults

TIMEOUT = 180
IGNORED = f"toggle: ignored {DASH} another toggle already in progress"


def scenario(lab):
    quiet_defaults(lab)
    start_verified_tray(lab)
    intent = state_file(lab, "proxy-state.txt")

    with lab.case("a toggle during a running auto-enable is ignored with the toggle's words"):
        # Detected apps go to the auto-enable instead of being closed.
        write_settings(lab, close_while_off=False)
        before = len(log_messages(lab))
        click_icon(lab)
        wait_new_log(lab, before, "toggle: actions complete", 30)
        check_equal(intent.read_bytes(), b"off", "intent after the OFF toggle")
        # The tunnel cannot start (the task fails, the prompt is declined), so
        # the auto-enable keeps the flag for its whole minute of verification.
        lab.fakes.schtasks(run_exit_code=1)
        lab.fakes.powershell(consent="decline")
        # Frozen by the auto-enable at once, perhaps before it ever beats.
        launch_app(lab, "claude.exe")
        wait_log(lab, APPS_AUTO_ENABLING, 20)
        before = len(log_messages(lab))
        click_icon(lab)
        lines = wait_new_log(lab, before, IGNORED, 10)
        check(not any(m.startswith("toggle: turning") for m in lines), f"a toggle ran: {lines}")

    with lab.case("\"Apply tuning\" during the auto-enable is skipped, script or not"):
        before = len(log_messages(lab))
        lab.fakes.clear_calls()
        choose(lab, 13)
        lines = wait_new_log(lab, before, BUSY, 10)
        check_equal([m for m in lines if m.startswith("[tuning] ")], [BUSY], "tuning lines")
        check_equal(lab.fakes.calls("elevated"), [], "nothing ran elevated")
