"""The tray as a user drives it: real clicks on its icon in Wine's
notification window, its pop-up menus read through the inspector (Wine lets
only the menu's own process read it, so the inspector loads
window-probe.dll there), clicks on their items, and the icon's tooltip."""

import re
from dataclasses import dataclass

from .cases import check, wait_for
from .state import pin, set_tunnel, state_file
from .tray import ICON_AMBER, ICON_BOX, ICON_GREEN, ICON_RED, start_tray, wait_icon
from .tunnel import DEFAULT_TUNNEL_IP

ITEM_LINE = re.compile(r"^item menu=(\d+) index=(\d+) id=(\d+) kind=(\w+) checked=([01]) "
                       r"submenu=(\d+) x=(-?\d+) y=(-?\d+) w=(\d+) h=(\d+) text=(.*)$")
# Somewhere on the bare screen, far from the icon and the menus.
NOWHERE = (900, 700)

TURN_OFF_LABEL = "Turn proxy OFF  (kills Claude first)"
TURN_ON_LABEL = "Turn proxy ON"
OFF_15_LABEL = "Turn proxy OFF for 15 minutes"
OFF_HOUR_LABEL = "Turn proxy OFF for 1 hour"
# (id, kind, label, access key) of the menu's own items, in order, while the
# proxy is on (the two timed OFFs show only then); the Settings item's id is
# its submenu's handle.
ROOT_ITEMS = [
    (10, "string", None, "T"),  # the toggle: TURN_OFF_LABEL or TURN_ON_LABEL
    (14, "string", OFF_15_LABEL, "1"),
    (15, "string", OFF_HOUR_LABEL, "h"),
    (11, "string", "Kill Claude processes now", "K"),
    (0, "separator", "", ""),
    (None, "popup", "Settings", "S"),
    (12, "string", "Re-add tray icon", "R"),
    (13, "string", "Apply tuning: BBR2+WebRTC, restart tunnel (admin)", "A"),
    (16, "string", "Open log", "O"),
]
TIMED_OFF_IDS = (14, 15)


def root_items(toggle_turns_off):
    """ROOT_ITEMS as the menu shows them for the toggle's direction: without
    the timed OFFs when the toggle turns the proxy ON."""
    return [row for row in ROOT_ITEMS if toggle_turns_off or row[0] not in TIMED_OFF_IDS]


# (id, key, label) of the Settings submenu, in order.
SETTINGS = [
    (100, "kill_on_off", "Close matched apps when the proxy is turned off"),
    (101, "close_while_off", "Keep matched apps closed while the proxy is off"),
    (102, "ask_keep_closed", "Ask before keeping them closed (pop-up)"),
    (103, "auto_enable", "Auto-enable the proxy when a matched app starts"),
    (104, "dns_watch", "Auto-enable on claude.ai / anthropic.com DNS lookups"),
    (105, "enforce_defaults", "Check BBR2 + WebRTC policy on every enable"),
    (106, "banner", "Always-on-top warning banner"),
    (107, "renew_countdown", "Renewal countdown in the tooltip"),
    (108, "ipv6_check", "Check the exit over IPv6 too (IPv6 bypass)"),
    (109, "notify", "Notify when the guard closes, freezes or thaws apps"),
]


@dataclass
class MenuItem:
    """An item of a shown pop-up menu: its menu's handle, place in it, id,
    kind (string, separator, popup), check mark, submenu handle and screen
    rectangle; centre() is where a click hits it."""
    menu: int
    index: int
    id: int
    kind: str
    checked: bool
    submenu: int
    x: int
    y: int
    w: int
    h: int
    text: str      # as the user reads it: the access key's "&" taken out
    access: str    # the access key ("" for none)
    raw: str = ""  # the item's text as the menu holds it

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2


def split_access_key(raw):
    """("Turn proxy ON", "T") for "&Turn proxy ON"; "&&" is a literal "&"."""
    text, access, i = "", "", 0
    while i < len(raw):
        if raw[i] == "&" and i + 1 < len(raw):
            if raw[i + 1] == "&":
                text += "&"
            else:
                access = access or raw[i + 1]
                text += raw[i + 1]
            i += 2
            continue
        text += raw[i]
        i += 1
    return text, access


def start_verified_tray(lab):
    """The tunnel up and pinned, the tray started and its icon green, the
    intent "on" from the checker; returns the tray's Proc."""
    pin(lab, DEFAULT_TUNNEL_IP)
    set_tunnel(lab, True)
    tray = start_tray(lab)
    wait_icon(lab, ICON_GREEN, 30, "green")
    intent = state_file(lab, "proxy-state.txt")
    wait_for(lambda: intent.exists() and intent.read_bytes() == b"on", 30,
             "\"on\" from the checker")
    return tray


def icon_point(lab):
    """The centre of the tray's icon in Wine's notification window."""
    image = lab.screen.screenshot("icon")
    x0, y0, x1, y1 = ICON_BOX
    points = [(x, y) for y in range(y0, y1) for x in range(x0, x1)
              if any(all(abs(a - b) <= 8 for a, b in zip(image.pixel(x, y), colour))
                     for colour in (ICON_RED, ICON_GREEN, ICON_AMBER))]
    check(len(points) >= 40, f"no tray icon on the screen ({len(points)} pixels)")
    return (sum(p[0] for p in points) // len(points), sum(p[1] for p in points) // len(points))


def click_icon(lab, button="left", clicks=1):
    """Real clicks on the icon; clicks=2 is a double click."""
    lab.screen.click(*icon_point(lab), button, count=clicks)


def read_menus(lab):
    """The visible pop-up menus: {menu handle: [MenuItem]}, or {} when none shows."""
    r = lab.run("inspector.exe", ["menu"])
    if r.exit_code != 0:
        return {}
    menus = {}
    for line in r.text.splitlines():
        match = ITEM_LINE.match(line)
        if match:
            g = match.groups()
            text, access = split_access_key(g[10])
            item = MenuItem(int(g[0]), int(g[1]), int(g[2]), g[3], g[4] == "1", int(g[5]),
                            int(g[6]), int(g[7]), int(g[8]), int(g[9]), text, access, g[10])
            menus.setdefault(item.menu, []).append(item)
        elif line.startswith("menu handle="):
            menus.setdefault(int(line.split("=", 1)[1]), [])
    return menus


def root_menu(menus):
    """The items of the menu that no other shown menu holds as its submenu."""
    held = {item.submenu for items in menus.values() for item in items}
    roots = [items for handle, items in menus.items() if handle not in held]
    check(len(roots) == 1, f"not one root menu among {list(menus)}")
    return roots[0]


def open_menu(lab):
    """Right-clicks the icon and returns the menu's items once it shows."""
    click_icon(lab, "right")
    return root_menu(wait_for(lambda: read_menus(lab), 20, "the tray menu"))


def open_settings(lab):
    """Opens the menu, then its Settings submenu; returns (root items, settings items)."""
    root = open_menu(lab)
    settings = next(i for i in root if i.kind == "popup")
    lab.screen.click(*settings.centre())

    def submenu_shown():
        menus = read_menus(lab)
        return menus.get(settings.submenu)

    return root, wait_for(submenu_shown, 20, "the Settings submenu")


def wait_menu_closed(lab, timeout=20):
    wait_for(lambda: not read_menus(lab), timeout, "the menu to close")


def choose(lab, item_id):
    """Opens the menu and clicks the item with this id (settings through the submenu)."""
    if 100 <= item_id < 200:
        _, items = open_settings(lab)
    else:
        items = open_menu(lab)
    item = next((i for i in items if i.id == item_id), None)
    check(item is not None, f"no menu item {item_id} in {[i.text for i in items]}")
    lab.screen.click(*item.centre())
    wait_menu_closed(lab)
    return item


def close_menus(lab):
    """Clicks elsewhere on the screen, as a user leaves an open menu."""
    lab.screen.click(*NOWHERE)
    wait_menu_closed(lab)


def tray_texts(lab, kind):
    """The notification area's texts of that kind ("tip": the icons'
    tooltips, "balloon": the notifications shown)."""
    r = lab.run("inspector.exe", ["tray-tips"])
    check(r.exit_code == 0, f"inspector tray-tips: {r.describe()}")
    head = f"{kind} text="
    return [line[len(head):] for line in r.text.splitlines() if line.startswith(head)]


def tray_tip(lab):
    """The tooltip text of the tray's icon, as the notification area holds it."""
    tips = tray_texts(lab, "tip")
    check(len(tips) == 1, f"not one notification-area tooltip: {tips}")
    return tips[0]


def balloon_texts(lab):
    """The texts of the notifications (balloons) the notification area shows."""
    return tray_texts(lab, "balloon")


def wait_tip(lab, predicate, timeout, what):
    """Waits until the tooltip satisfies predicate and returns it."""
    def matching():
        tip = tray_tip(lab)
        return tip if predicate(tip) else None

    return wait_for(matching, timeout, what, interval=0.2)
