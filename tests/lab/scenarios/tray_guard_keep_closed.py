"""The keep-closed question: asked once per off period at the first closing;
Yes closes every relaunch; No makes
the next detection auto-enable, with the app frozen until the exit IP is
the pinned one; a dialog closed without an answer allows them too."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.dialogs import IDNO, IDYES, close as close_dialog, count as dialog_count, press
from lab.guard import (ANSWER_ALLOW, ANSWER_KEEP, APPS_AUTO_ENABLING, ASKING, DIALOG_TITLE,
                       VERIFIED, is_frozen, launch_app, prepare_guard, read_intent, restart_tray,
                       start_app_frozen_early, start_guarded_tray, suspended_line, wait_beating,
                       wait_closed, wait_frozen)
from lab.state import set_tunnel
from lab.tray import log_messages, wait_log

TIMEOUT = 300

WRONG_EXIT_IP = "198.51.100.99"


def closings(lab):
    return sum(1 for m in log_messages(lab) if m.startswith("[guard] proxy off"))


def first_closing_asks(lab):
    """Closes a fresh claude.exe and waits for the question."""
    before = log_messages(lab).count(ASKING)
    wait_closed(lab, launch_app(lab, "claude.exe"), 10)
    wait_log(lab, ASKING, 10, before + 1)
    wait_for(lambda: dialog_count(lab, DIALOG_TITLE) == (1, 1), 20, "the dialog shown")


def scenario(lab):
    prepare_guard(lab, enforce_defaults=False)

    with lab.case("the first closing asks once"):
        tray = start_guarded_tray(lab)
        wait_closed(lab, launch_app(lab, "claude.exe"), 10)
        wait_log(lab, ASKING, 10)
        wait_for(lambda: dialog_count(lab, DIALOG_TITLE) == (1, 1), 20, "the dialog shown")
        # While it waits, relaunches are closed (the choice is still "keep closed").
        wait_closed(lab, launch_app(lab, "claude.exe"), 10)
        wait_for(lambda: closings(lab) == 2, 5, "both closings logged")
        check_equal(log_messages(lab).count(ASKING), 1, "questions asked")
        check_equal(dialog_count(lab, DIALOG_TITLE), (1, 1), "dialogs")

    with lab.case("Yes: every relaunch is closed, and nothing is asked again"):
        check(press(lab, DIALOG_TITLE, IDYES), "the Yes button was not pressed")
        wait_log(lab, ANSWER_KEEP, 10)
        wait_for(lambda: dialog_count(lab, DIALOG_TITLE) == (0, 0), 10, "the dialog gone")
        before = closings(lab)
        for _ in range(3):
            wait_closed(lab, launch_app(lab, "claude.exe"), 10)
        wait_for(lambda: closings(lab) >= before + 3, 5, "three more closings")
        check_equal(log_messages(lab).count(ASKING), 1, "questions asked")
        check_equal(read_intent(lab), "off", "intent")

    with lab.case("No: the next detection freezes the app and switches the proxy on"):
        tray = restart_tray(lab, tray)
        first_closing_asks(lab)
        lab.fakes.clear_calls()
        # The tunnel comes up with the wrong exit IP at first.
        lab.tunnel.exit_ip = WRONG_EXIT_IP
        check(press(lab, DIALOG_TITLE, IDNO), "the No button was not pressed")
        wait_log(lab, ANSWER_ALLOW, 10)
        app = start_app_frozen_early(lab, "claude.exe", ["--after-no"])
        wait_log(lab, APPS_AUTO_ENABLING, 10)
        wait_log(lab, suspended_line(app.pid), 10)
        wait_frozen(lab, app, 10)
        wait_for(lambda: read_intent(lab) == "on", 10, "\"on\" in proxy-state.txt")
        wait_for(lambda: lab.fakes.calls("schtasks") == ["schtasks /Run /TN sing-box-tun"], 20,
                 "the tunnel task started")
        check(lab.tunnel.wait_connections(1, 20), "the tunnel did not come up")

    with lab.case("the app thaws only when the exit IP is the pinned one"):
        time.sleep(5)
        check(is_frozen(lab, app), "thawed while the exit IP was another")
        check(VERIFIED not in log_messages(lab), "verified with the wrong exit IP")
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        wait_log(lab, VERIFIED, 15)
        wait_beating(lab, app, 10)
        check_equal(log_messages(lab).count(APPS_AUTO_ENABLING), 1, "auto-enables")
        lab.taskkill("claude.exe")

    with lab.case("a dialog closed without an answer allows the apps"):
        set_tunnel(lab, False)
        tray = restart_tray(lab, tray)
        first_closing_asks(lab)
        check(close_dialog(lab, DIALOG_TITLE), "the dialog was not found")
        # Wine ends a Yes/No box that gets WM_CLOSE as cancelled: any answer
        # but Yes allows.
        wait_log(lab, ANSWER_ALLOW, 15, 2)
        check(tray.running(), "the tray runs on")
