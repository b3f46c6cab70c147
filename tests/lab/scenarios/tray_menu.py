"""The tray's context menu, opened by real right clicks on its icon and read
through the inspector: the items in order with their exact labels, the check
marks of settings.txt, each settings item flipping exactly its key, the
countdown leaving the tooltip at once, a dismissed menu doing nothing,
"Re-add tray icon" and "Kill Claude processes now"."""

import datetime
import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.guard import start_app
from lab.menu import (SETTINGS, TURN_OFF_LABEL, choose, root_items, close_menus, icon_point,
                      open_menu, open_settings, start_verified_tray, tray_tip, wait_tip)
from lab.state import state_file
from lab.tray import TRAY_FOLDER, log_messages, wait_log

TIMEOUT = 240
ON_TIP = f"sing-box proxy: ON \u2014 exit {DEFAULT_TUNNEL_IP}"
DEFAULTS = {key: True for _, key, _ in SETTINGS}


def effective_settings(lab):
    """Every switch's value as the settings rules give it (last line wins)."""
    values = dict(DEFAULTS)
    path = state_file(lab, "settings.txt")
    if path.exists():
        for line in path.read_text().splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                if key.strip() in values:
                    values[key.strip()] = value.strip().lower() in ("1", "true", "on")
    return values


def check_root(items, toggle_label):
    expected_items = root_items(toggle_label == TURN_OFF_LABEL)
    check_equal(len(items), len(expected_items), f"root items {[i.text for i in items]}")
    for item, (item_id, kind, label, access) in zip(items, expected_items):
        expected = toggle_label if item_id == 10 else label
        check_equal((item.kind, item.text, item.access, item.checked),
                    (kind, expected, access, False), f"root item {item.index}")
        if item_id is not None:
            check_equal(item.id, item_id, f"id of {expected!r}")


def check_settings(items, values):
    check_equal([(i.id, i.kind, i.text) for i in items],
                [(item_id, "string", label) for item_id, _, label in SETTINGS], "settings items")
    check_equal({key: item.checked for item, (_, key, _) in zip(items, SETTINGS)}, values,
                "check marks")


def new_lines(lab, before):
    return log_messages(lab)[before:]


def scenario(lab):
    settings = state_file(lab, "settings.txt")
    intent = state_file(lab, "proxy-state.txt")
    tray = start_verified_tray(lab)

    with lab.case("the menu shows its items in order with the labels and checks of settings.txt"):
        settings.write_text("ask_keep_closed=off\nbanner = Off\nbanner=off\n")
        time.sleep(1.1)  # past the tray's one-second settings cache
        root, items = open_settings(lab)
        check_root(root, TURN_OFF_LABEL)
        check_settings(items, effective_settings(lab))
        check(not items[2].checked and not items[6].checked, "ask_keep_closed and banner unchecked")
        close_menus(lab)

    with lab.case("a dismissed menu logs \"menu: selected 0\" and does nothing"):
        time.sleep(1)
        before = len(log_messages(lab))
        files = (settings.read_bytes(), intent.read_bytes())
        lab.fakes.clear_calls()
        open_menu(lab)
        close_menus(lab)
        wait_for(lambda: new_lines(lab, before), 10, "the menu's log line")
        time.sleep(2)
        check_equal(new_lines(lab, before), ["menu: selected 0"], "log")
        check_equal((settings.read_bytes(), intent.read_bytes()), files, "state files")
        check_equal(lab.fakes.calls("schtasks") + lab.fakes.calls("powershell"), [], "tools run")

    with lab.case("turning renew_countdown off removes the countdown from the tooltip at once"):
        deadline = datetime.date.today() + datetime.timedelta(days=20)
        lab.host_path(TRAY_FOLDER + "\\renew-deadline.txt").write_text(deadline.isoformat())
        # The next refresh (at most one checker cycle away) shows it.
        tip = wait_tip(lab, lambda t: t.startswith(ON_TIP + " \u00b7 renew in "), 30,
                       "the countdown in the tooltip")
        check(tip.endswith("d"), f"tooltip {tip!r}")
        before = len(log_messages(lab))
        choose(lab, 107)
        wait_log(lab, "[settings] renew_countdown = off", 10)
        # The checker's next refresh may be up to 10 s away: a tooltip
        # without the countdown within a second is the flip's own refresh.
        wait_tip(lab, lambda t: t == ON_TIP, 1, "the tooltip without the countdown")
        check_equal(new_lines(lab, before),
                    ["menu: selected 107", "[settings] renew_countdown = off"], "log")
        choose(lab, 107)
        wait_log(lab, "[settings] renew_countdown = on", 10)
        wait_tip(lab, lambda t: t == tip, 1, "the countdown back in the tooltip")

    for item_id, key, _ in SETTINGS:
        with lab.case(f"item {item_id} flips exactly {key}"):
            before_values = effective_settings(lab)
            before = len(log_messages(lab))
            choose(lab, item_id)
            value = not before_values[key]
            line = f"[settings] {key} = {'on' if value else 'off'}"
            wait_for(lambda: line in new_lines(lab, before), 10, line)
            check_equal(new_lines(lab, before), [f"menu: selected {item_id}", line], "log")
            check_equal(effective_settings(lab), dict(before_values, **{key: value}), "settings")

    with lab.case("the check marks follow the flips"):
        _, items = open_settings(lab)
        check_settings(items, effective_settings(lab))
        close_menus(lab)

    with lab.case("\"Re-add tray icon\" deletes and adds the icon and logs it"):
        time.sleep(1)
        before = len(log_messages(lab))
        choose(lab, 12)
        wait_for(lambda: len(new_lines(lab, before)) >= 2, 10, "the re-add's log line")
        check_equal(new_lines(lab, before), ["menu: selected 12", "[tray] icon re-added, state 1"],
                    "log")
        icon_point(lab)
        check_equal(tray_tip(lab), ON_TIP, "tooltip of the re-added icon")

    with lab.case("\"Kill Claude processes now\" closes the matched apps and says so"):
        apps = [start_app(lab, "claude.exe"),
                start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"]),
                start_app(lab, "node.exe", ["C:\\other\\server.js"])]
        lab.fakes.clear_calls()
        before = len(log_messages(lab))
        choose(lab, 11)
        wait_for(lambda: not apps[0].running() and not apps[1].running(), 10,
                 "the matched apps to end")
        wait_log(lab, "menu: fast-killed 2 claude process(es)", 10)
        check_equal(new_lines(lab, before)[:2],
                    ["menu: selected 11", "menu: fast-killed 2 claude process(es)"], "log")
        check(tray.wait_for_output(b"fast-killed 2 claude process(es)\n", 10),
              f"console line: {tray.stdout()!r}")
        wait_log(lab, "kill: node.exe claude-code instances", 20)
        check_equal([c.split() for c in lab.fakes.calls("taskkill")],
                    [["taskkill", "/F", "/T", "/IM", "claude.exe"]], "slow kill")
        check(apps[2].running(), "a node.exe without claude-code keeps running")
        check(tray.running(), "the tray keeps running")
