"""quillon-watch.exe as a user sees it in the lab: starting it, its banner
window through the inspector, and the strip's colours on the screen."""

import time

from .scenario import check, check_equal, wait_for
from .state import pin

WATCHER = "quillon-watch.exe"
WINDOW_CLASS = "QuillonWatchWnd"
RED, WHITE = (178, 24, 34), (255, 255, 255)
AMBER, NEAR_BLACK = (243, 168, 0), (32, 24, 0)
GREY = (64, 64, 64)
HEIGHT = 84
# The watcher's real start-up quiet period.
QUIET_SECS = 120


def inspect_banner(lab):
    """The inspector's line for the banner window, or None when the inspector
    failed (Wine's own faults are already run again by lab.run)."""
    line = lab.run("inspector.exe", ["window", WINDOW_CLASS], timeout=30).text.strip()
    return line if line.startswith("window ") else None


def banner(lab):
    """The inspector's view of the banner window as a dict (found, x, y, w, h,
    visible, topmost, title); without "found" when the inspector failed."""
    head, _, title = (inspect_banner(lab) or "").partition(" title=")
    info = dict(f.split("=", 1) for f in head.split()[1:] if "=" in f)
    info["title"] = title
    return info


def banner_visible(lab):
    """True or False as the inspector sees the banner; None when the
    inspector failed."""
    line = inspect_banner(lab)
    return None if line is None else " visible=1 " in line


def wait_visible(lab, visible, timeout, what):
    """Waits until the banner is shown (or hidden); returns banner()'s dict."""
    want = "1" if visible else "0"

    def seen():
        info = banner(lab)
        return info if info.get("visible") == want else None

    return wait_for(seen, timeout, what, interval=0.5)


def stay_hidden(lab, until, what):
    """Fails as soon as the banner shows before the monotonic time until. A
    reading counts only when it ended before until: a later one may have
    seen a banner that rightly showed after the deadline."""
    while time.monotonic() < until:
        info = banner(lab)
        if time.monotonic() >= until:
            return
        check(info.get("found") == "1", f"the banner window is gone (inspector: {info})")
        check(info.get("visible") == "0", f"banner shown {what}")
        time.sleep(min(1.0, max(0.0, until - time.monotonic())))


def wait_colour(lab, colour, timeout, what):
    """Screenshots until the strip's corner has colour; returns that image."""
    def seen():
        image = lab.screen.screenshot("wait")
        return image if image.pixel(2, 2) == colour else None

    return wait_for(seen, timeout, what, interval=1.0)


def check_strip(lab, shot_name, background, text):
    """The strip fills the top 84 rows edge to edge in the background colour,
    carries text of the text colour on both lines, and nothing below it."""
    image = lab.screen.screenshot(shot_name)
    lab.log(f"screenshot {image.path}")
    width = image.width
    for y in (0, 3, 81, HEIGHT - 1):
        check_equal(image.count(background, (0, y, width, y + 1)), width,
                    f"background pixels in row {y}")
    check_equal(image.count(background, (0, HEIGHT, width, HEIGHT + 1)), 0,
                f"background pixels in row {HEIGHT}, below the strip")
    check(image.count(text, (10, 6, width - 10, 54), tolerance=8) > 150, "no title text drawn")
    check(image.count(text, (10, 54, width - 10, 80), tolerance=8) > 80, "no detail text drawn")
    return image


def text_extent(image, colour, top, bottom):
    """Left and right edge of the pixels of colour between rows top and bottom:
    the width of a centred line of text."""
    xs = [x for y in range(top, bottom) for x in range(image.width)
          if image.pixel(x, y) == colour]
    check(xs, "no text pixels found")
    return min(xs), max(xs)


def start_watcher(lab, expected_ip):
    """Pins expected_ip and starts the watcher's normal run; returns the
    process and the monotonic time its quiet period ends at the earliest
    (QUIET_SECS after the process was started, less the second the
    watcher's whole-second clock may take off)."""
    pin(lab, expected_ip)
    proc = lab.start_until(WATCHER, lambda: banner(lab).get("found") == "1", 30,
                           "the banner window")
    return proc, proc.started + QUIET_SECS - 1
