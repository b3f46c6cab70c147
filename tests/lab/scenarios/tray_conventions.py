""""Open log" opening vidiz-ovuv.log in the system's own editor; and the
tray's icons drawn again when the notification area's size may have
changed: WM_DPICHANGED announcing 144 DPI has them built at that DPI's 24
pixels (Wine's 16-pixel slot then shows blended edges), a WM_SETTINGCHANGE
has them built for the window's own DPI again (the 32 x 32 picture, which
Wine shrinks to green and white only), and one that changes nothing draws
nothing. Wine 8 cannot change the DPI or the small-icon size of a running
session, and refuses SPI_SETHIGHCONTRAST, so the announced DPI stands for
a new size here."""

import time

from lab import check, check_equal, wait_for
from lab.menu import choose, start_verified_tray
from lab.tray import ICON_BOX, ICON_GREEN, WINDOW_CLASS, log_messages, wait_log

TIMEOUT = 200

WM_DPICHANGED = 0x2E0
WHITE = (255, 255, 255)


def post(lab, message, wparam):
    r = lab.run("inspector.exe", ["post", WINDOW_CLASS, str(message), str(wparam), "0"])
    check(r.exit_code == 0, f"inspector post: {r.describe()}")


def setting_change(lab):
    r = lab.run("inspector.exe", ["setting-change", "TraySettings"])
    check(r.exit_code == 0, f"inspector setting-change: {r.describe()}")


def icon_colours(lab, name):
    """The colours of the icon's square in Wine's notification window."""
    image = lab.screen.screenshot(name)
    x0, y0, x1, y1 = ICON_BOX
    greens = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if image.pixel(x, y) == ICON_GREEN]
    check(greens, "no green icon on the screen")
    xs = [x for x, _ in greens]
    ys = [y for _, y in greens]
    return {image.pixel(x, y) for y in range(min(ys), max(ys) + 1) for x in range(min(xs), max(xs) + 1)}


def redraws(lab):
    return [m for m in log_messages(lab) if m.startswith("[tray] icons redrawn")]


def notepad_windows(lab):
    return [line for line in lab.run("inspector.exe", ["windows"]).text.splitlines()
            if line.startswith("window class=Notepad ")]


def scenario(lab):
    start_verified_tray(lab)

    with lab.case("\"Open log\" opens vidiz-ovuv.log in Notepad from the system folder"):
        choose(lab, 16)
        wait_log(lab, "menu: log opened", 10)
        shown = wait_for(lambda: notepad_windows(lab), 20, "a Notepad window", interval=0.5)
        check("vidiz-ovuv" in shown[0], f"Notepad's title: {shown}")
        lab.taskkill("notepad.exe")

    with lab.case("WM_DPICHANGED to 144 DPI has the icons built at 24 pixels"):
        post(lab, WM_DPICHANGED, (144 << 16) | 144)
        wait_log(lab, "[tray] icons redrawn at 24 px", 15)

        def blended():
            colours = icon_colours(lab, "dpi-144")
            return colours if colours - {ICON_GREEN, WHITE} else None

        wait_for(blended, 10, "blended edges of an icon built at 24 pixels", interval=0.5)

    with lab.case("a WM_SETTINGCHANGE has them built for the window's own size again"):
        setting_change(lab)
        wait_log(lab, "[tray] icons redrawn at 32 px", 15)
        wait_for(lambda: icon_colours(lab, "settings") == {ICON_GREEN, WHITE}, 10,
                 "the 32 x 32 picture shrunk to green and white", interval=0.5)

    with lab.case("a WM_SETTINGCHANGE that changes nothing draws nothing"):
        before = len(redraws(lab))
        setting_change(lab)
        time.sleep(3)
        check_equal(redraws(lab)[before:], [], "redraws")
        check_equal(icon_colours(lab, "unchanged"), {ICON_GREEN, WHITE}, "icon colours")
