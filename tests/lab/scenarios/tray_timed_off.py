"""The timed OFF: the two menu items only while the proxy is on; "Turn proxy
OFF for 15 minutes" as an OFF with its end time in timed-off-until.txt and
the time left in the tooltip; the end time shortened from the lab, a
restarted tray keeping it and switching the proxy ON by itself at its end
(the ON flow: amber, verified, green); a user's toggle cancelling a timed
OFF; and the keyboard's NIN_KEYSELECT toggling like a left click."""

import time

from lab import check, check_equal, wait_for
from lab.menu import (OFF_15_LABEL, OFF_HOUR_LABEL, choose, close_menus, open_menu,
                      start_verified_tray, wait_tip)
from lab.state import state_file
from lab.tray import (ICON_GREEN, ICON_RED, TRAY, WINDOW_CLASS, close_tray, log_messages,
                      start_tray, wait_icon, wait_log)

TIMEOUT = 300

WM_TRAY_CALLBACK = 0x8005
NIN_KEYSELECT = 0x401
TIME_UP = "[timed-off] time is up \u2014 turning the proxy ON"
CANCELLED = "[timed-off] cancelled by the user's ON or OFF"


def intent(lab):
    path = state_file(lab, "proxy-state.txt")
    return path.read_text() if path.exists() else None


def until(lab):
    path = state_file(lab, "timed-off-until.txt")
    return int(path.read_text()) if path.exists() else None


def key_select(lab):
    """What the shell sends when the icon is chosen with the keyboard
    (Win+B, the arrows, Enter): version 4's event in the low word, the icon's
    id in the high word."""
    r = lab.run("inspector.exe", ["post", WINDOW_CLASS, str(WM_TRAY_CALLBACK), "0",
                                  str((1 << 16) | NIN_KEYSELECT)])
    check(r.exit_code == 0, f"inspector post: {r.describe()}")


def scenario(lab):
    tray = start_verified_tray(lab)

    with lab.case("the timed OFFs show only while the proxy is on"):
        labels = [i.text for i in open_menu(lab)]
        close_menus(lab)
        check(OFF_15_LABEL in labels and OFF_HOUR_LABEL in labels, f"menu {labels}")

    with lab.case("\"for 15 minutes\" is an OFF with its end time kept and shown"):
        start = int(time.time())
        choose(lab, 14)
        wait_icon(lab, ICON_RED, 30, "red")
        check_equal(intent(lab), "off", "intent")
        end = until(lab)
        check(end is not None and start + 895 <= end <= start + 905, f"end time {end}, start {start}")
        wait_tip(lab, lambda tip: "\u00b7 ON again in 15 min" in tip or "in 14 min" in tip, 10,
                 "the time left in the tooltip")
        labels = [i.text for i in open_menu(lab)]
        close_menus(lab)
        check(OFF_15_LABEL not in labels, f"timed OFFs while off: {labels}")

    with lab.case("a restarted tray keeps it and switches ON by itself at its end"):
        close_tray(lab, tray)
        # The lab shortens the time: the end 25 s from now.
        state_file(lab, "timed-off-until.txt").write_text(f"{int(time.time()) + 25}\n")
        tray = start_tray(lab)
        wait_tip(lab, lambda tip: "ON again in" in tip, 15, "the time left after the restart")
        check_equal(intent(lab), "off", "intent before the end")
        wait_log(lab, TIME_UP, 60)
        wait_icon(lab, ICON_GREEN, 60, "green")
        check_equal(intent(lab), "on", "intent")
        check_equal(until(lab), None, "the end-time file")
        check("toggle: turning ON" in log_messages(lab), "the ON flow ran")

    with lab.case("a user's toggle cancels a timed OFF"):
        time.sleep(1)
        choose(lab, 15)
        wait_icon(lab, ICON_RED, 30, "red")
        check(until(lab) is not None, "the end-time file after \"for 1 hour\"")
        before = len(log_messages(lab))
        time.sleep(5)  # the OFF's worker ends
        key_select(lab)
        wait_for(lambda: CANCELLED in log_messages(lab)[before:], 20, "the cancel")
        check_equal(until(lab), None, "the end-time file")
        wait_icon(lab, ICON_GREEN, 60, "green")

    with lab.case("NIN_KEYSELECT toggles like a left click"):
        time.sleep(2)
        before = len(log_messages(lab))
        key_select(lab)
        wait_for(lambda: "toggle: turning OFF" in log_messages(lab)[before:], 20, "an OFF")
        wait_icon(lab, ICON_RED, 30, "red")
        check_equal(intent(lab), "off", "intent")
