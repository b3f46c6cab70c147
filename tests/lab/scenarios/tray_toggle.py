"""The ON/OFF toggle driven by real clicks on the tray's icon and menu: OFF
closes the matched apps first, asks the keep-closed question once, writes
"off" before its worker starts and ends the tunnel task; ON has its worker
write "on", runs the defaults check and starts the tunnel, amber until
verified and then green; a double click toggles once; item 10's label and
direction follow the intent and the display."""

import time

from lab import check, check_equal, wait_for
from lab.dialogs import IDYES, press
from lab.guard import ANSWER_KEEP, ASKING, DIALOG_TITLE, start_app
from lab.menu import (TURN_OFF_LABEL, TURN_ON_LABEL, choose, click_icon, close_menus, open_menu,
                      start_verified_tray)
from lab.state import DASH, state_file
from lab.tray import (ICON_AMBER, ICON_GREEN, ICON_RED, SING_BOX_DOWN, log_messages, wait_icon,
                      wait_log, wait_new_log)

TIMEOUT = 240
IGNORED = f"toggle: ignored {DASH} another toggle already in progress"
COMPLETE = "toggle: actions complete"


def intent_text(path):
    return path.read_bytes().decode() if path.exists() else None


def end_calls(lab):
    return [c for c in lab.fakes.calls("schtasks") if "/End" in c]


def sample_until(lab, done, timeout, sample):
    """Calls sample() every 20 ms until done() holds; returns the samples."""
    samples = []
    deadline = time.monotonic() + timeout
    while not done():
        check(time.monotonic() < deadline, "timed out sampling the toggle")
        samples.append(sample())
        time.sleep(0.02)
    samples.append(sample())
    return samples


def toggles_done(lab, count):
    return lambda: log_messages(lab).count(COMPLETE) >= count


def scenario(lab):
    intent = state_file(lab, "proxy-state.txt")
    start_verified_tray(lab)

    with lab.case("a left click turns OFF: apps closed first, asked once, \"off\" first, "
                  "task ended"):
        apps = [start_app(lab, "claude.exe"),
                start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])]
        lab.fakes.clear_calls()
        click_icon(lab)
        samples = sample_until(
            lab, toggles_done(lab, 1), 40,
            lambda: ("toggle: turning OFF" in log_messages(lab), intent_text(intent),
                     any(a.running() for a in apps), bool(end_calls(lab))))
        first_logged = next(s for s in samples if s[0])
        check_equal(first_logged[1], "off", "intent when the worker's first line shows")
        first_end = next((s for s in samples if s[3]), None)
        check(first_end is not None, "the tunnel task was ended")
        check(not first_end[2], "a matched app still ran when the tunnel task was ended")
        check_equal(end_calls(lab), ["schtasks /End /TN sing-box-tun"], "end of the tunnel task")
        check(lab.tunnel.wait_connections(0, 10), "the tunnel is down")
        wait_icon(lab, ICON_RED, 15, "red")
        wait_log(lab, ASKING, 10)
        check(press(lab, DIALOG_TITLE, IDYES), "the keep-closed question was not shown")
        wait_log(lab, ANSWER_KEEP, 10)
        time.sleep(1)
        check_equal(log_messages(lab).count(ASKING), 1, "keep-closed questions")
        check_equal(intent_text(intent), "off", "intent after the toggle")

    with lab.case("with the intent \"off\" item 10 reads \"Turn proxy ON\""):
        check_equal(open_menu(lab)[0].text, TURN_ON_LABEL, "item 10")
        close_menus(lab)

    with lab.case("a second left click turns ON: \"on\" from the worker, defaults, amber, green"):
        lab.fakes.clear_calls()
        lab.fakes.schtasks(delay_ms=4000)  # a slow start keeps the icon amber a while
        before = len(log_messages(lab))
        click_icon(lab)
        wait_icon(lab, ICON_AMBER, 4, "amber")
        wait_new_log(lab, before, "start: schtasks /Run", 10)
        # The worker writes "on" before it starts the tunnel; nothing verified yet.
        check_equal(intent_text(intent), "on", "intent when the tunnel start begins")
        check(not lab.tunnel.up, "the tunnel is not up yet")
        wait_icon(lab, ICON_GREEN, 60, "green")
        lines = log_messages(lab)[before:]
        check_equal(lines[:2], ["toggle: turning ON", "start: schtasks /Run"], "first lines")
        check(COMPLETE in lines, f"the worker finished: {lines}")
        check(lab.fakes.calls("netsh"), "the defaults check read the congestion provider")
        wait_for(lambda: any(m.startswith("[defaults] ") for m in log_messages(lab)[before:]), 60,
                 "the defaults check's verdict")
        check_equal([c for c in lab.fakes.calls("schtasks")], ["schtasks /Run /TN sing-box-tun"],
                    "schtasks")
        lab.fakes.schtasks()

    with lab.case("a double click gives one toggle; the later button messages are ignored"):
        time.sleep(1)  # no earlier click counts towards this double click
        before = len(log_messages(lab))
        done = log_messages(lab).count(COMPLETE) + 1
        click_icon(lab, clicks=2)
        wait_for(toggles_done(lab, done), 40, "the toggle to finish")
        lines = log_messages(lab)[before:]
        check_equal([m for m in lines if m.startswith("toggle: turning")], ["toggle: turning OFF"],
                    "toggles")
        # Button up, double click, button up: the last two find the worker running.
        check_equal(lines.count(IGNORED), 2, f"ignored lines in {lines}")
        check(lines.index(IGNORED) < lines.index(COMPLETE), "ignored while the worker ran")
        wait_icon(lab, ICON_RED, 15, "red")

    with lab.case("item 10 turns the proxy ON again"):
        time.sleep(1)
        choose(lab, 10)
        wait_icon(lab, ICON_GREEN, 60, "green")
        check_equal(intent_text(intent), "on", "intent")

    with lab.case("intent \"on\" and sing-box dead: item 10 reads ON and starts it, no \"off\""):
        downs = log_messages(lab).count(SING_BOX_DOWN)
        lab.taskkill("sing-box.exe")
        wait_log(lab, SING_BOX_DOWN, 10, count=downs + 1)
        wait_icon(lab, ICON_RED, 15, "red")
        check_equal(intent_text(intent), "on", "intent after the drop")
        items = open_menu(lab)
        check_equal(items[0].text, TURN_ON_LABEL, "item 10")
        lab.fakes.clear_calls()
        before = len(log_messages(lab))
        done = log_messages(lab).count(COMPLETE) + 1
        lab.screen.click(*items[0].centre())
        samples = sample_until(lab, toggles_done(lab, done), 40, lambda: intent_text(intent))
        # An empty read is a rewrite of "on" caught between truncation and write.
        check("off" not in samples, f"\"off\" was written: {sorted(set(samples))}")
        lines = log_messages(lab)[before:]
        check("toggle: turning ON" in lines and "toggle: turning OFF" not in lines, f"{lines}")
        check_equal(end_calls(lab), [], "no tunnel task end")
        check(lab.tunnel.wait_connections(1, 30), "the tunnel is up again")
        wait_icon(lab, ICON_GREEN, 60, "green")

    with lab.case("with the proxy on and verified item 10 reads the OFF label"):
        wait_icon(lab, ICON_GREEN, 60, "green")
        check_equal(open_menu(lab)[0].text, TURN_OFF_LABEL, "item 10")
        close_menus(lab)
