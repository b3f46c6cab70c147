"""Notifications from the tray icon (balloons; Wine draws them under its
notification window): none after the user's own OFF, which closes an app;
one after the guard closes a relaunched app while the proxy is off, with its
text, on the screen; none while the setting notify is off."""

import time

from lab import check, check_equal, wait_for
from lab.guard import launch_app, start_app, wait_closed, write_settings
from lab.menu import balloon_texts, choose, start_verified_tray
from lab.tray import ICON_RED, log_messages, wait_icon

TIMEOUT = 240

# Below Wine's notification window at the top left, where its balloon opens.
BALLOON_BOX = (0, 45, 160, 95)
WHITE = (255, 255, 255)
CLOSED_NOTICE = "[tray] notification: 1 app closed \u2014 the proxy is off"


def balloon_shown(lab):
    """A visible tooltip window (the balloon) and its white body on the screen."""
    shown = "window class=tooltips_class32 title=" in lab.run("inspector.exe", ["windows"]).text
    white = lab.screen.screenshot("balloon").count(WHITE, BALLOON_BOX, tolerance=8)
    return shown, white


def notifications(lab):
    return [m for m in log_messages(lab) if m.startswith("[tray] notification")]


def scenario(lab):
    write_settings(lab, ask_keep_closed=False)
    start_verified_tray(lab)

    with lab.case("the user's own OFF closes an app and shows no notification"):
        start_app(lab, "claude.exe", ["--from-lab"])
        choose(lab, 10)
        wait_icon(lab, ICON_RED, 30, "red")
        wait_for(lambda: "toggle: fast-killed 1 matched process(es)" in log_messages(lab), 20,
                 "the OFF's close")
        time.sleep(4)  # past a burst and its showing
        check_equal(notifications(lab), [], "notifications")
        shown, white = balloon_shown(lab)
        check(not shown and white < 50, f"a balloon after the OFF: window {shown}, {white} white pixels")
        check_equal(balloon_texts(lab), [], "balloon texts")

    with lab.case("the guard's close of a relaunch shows one balloon with its text"):
        time.sleep(8)  # past the quiet after the user's OFF
        wait_closed(lab, launch_app(lab, "claude.exe"), 10)
        wait_for(lambda: CLOSED_NOTICE in notifications(lab), 15, "the notification")

        def on_screen():
            shown, white = balloon_shown(lab)
            return shown and white > 1000

        wait_for(on_screen, 10, "the balloon on the screen", interval=0.5)
        check_equal(notifications(lab), [CLOSED_NOTICE], "notifications")
        texts = balloon_texts(lab)
        check(any("1 app closed \u2014 the proxy is off" in t for t in texts), f"balloon texts {texts}")

    with lab.case("with notify off a close shows none"):
        write_settings(lab, ask_keep_closed=False, notify=False)
        time.sleep(7)  # the settings cache and the spacing
        before = len(notifications(lab))
        wait_closed(lab, launch_app(lab, "claude.exe"), 10)
        time.sleep(4)
        check_equal(notifications(lab)[before:], [], "notifications")
