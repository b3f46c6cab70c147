"""quillon-watch.exe's banner window, seen as a user sees it: the red test
banner and the grey configuration-error banner, their size and colours, and
what the mouse does to them."""

import time

from lab import check, check_equal, wait_for

TIMEOUT = 300

WATCHER = "quillon-watch.exe"
RED, WHITE = (178, 24, 34), (255, 255, 255)
AMBER, NEAR_BLACK = (243, 168, 0), (32, 24, 0)
GREY = (64, 64, 64)
HEIGHT = 84
# The watcher's real start-up quiet period.
QUIET_SECS = 120

# Helpers shared by the watcher's real-time scenarios, which import them.


def state_folder(lab):
    folder = lab.user_profile / ".quillon-watch"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def banner(lab):
    """The inspector's view of the banner window as a dict (found, x, y, w, h,
    visible, topmost, title)."""
    for _ in range(3):
        line = lab.run("inspector.exe", ["window", "QuillonWatchWnd"], timeout=30).text.strip()
        # Under load Wine now and then fails to start a program at all; that
        # run says nothing about the window.
        if line.startswith("window "):
            break
        time.sleep(0.5)
    head, _, title = line.partition(" title=")
    info = dict(f.split("=", 1) for f in head.split()[1:] if "=" in f)
    info["title"] = title
    return info


def wait_visible(lab, visible, timeout, what):
    want = "1" if visible else "0"

    def seen():
        info = banner(lab)
        return info if info.get("visible") == want else None

    return wait_for(seen, timeout, what, interval=0.5)


def stay_hidden(lab, until, what):
    """Fails as soon as the banner shows before the monotonic time until."""
    while time.monotonic() < until:
        info = banner(lab)
        check(info.get("found") == "1", "the banner window is gone")
        check(info.get("visible") == "0", f"banner shown {what}")
        time.sleep(1.0)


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


def white_mask(image, x0, width):
    """Which pixels of the detail line from x0 on are text-white."""
    return [image.pixel(x, y) == WHITE for y in range(54, 80) for x in range(x0, x0 + width)]


def check_geometry(info, width):
    check_equal({k: info.get(k) for k in ("x", "y", "w", "h", "topmost", "title")},
                {"x": "0", "y": "0", "w": str(width), "h": str(HEIGHT), "topmost": "1",
                 "title": "QuillonWatch"}, "banner window")


def start_watcher(lab, expected_ip):
    """Pins expected_ip and starts the watcher's normal run; returns the
    process and the monotonic time its quiet period ends at the latest."""
    (state_folder(lab) / "expected-exit-ip.txt").write_bytes(expected_ip.encode())
    proc = lab.start(WATCHER)
    wait_for(lambda: banner(lab).get("found") == "1", 30, "the banner window")
    return proc, time.monotonic() + QUIET_SECS


def scenario(lab):
    state = state_folder(lab)
    expected = state / "expected-exit-ip.txt"
    settings = state / "settings.txt"

    with lab.case("the test banner is red, full width, 84 px high and topmost"):
        expected.write_bytes(b"not an address\r\n")  # the test banner wins over this
        proc = lab.start(WATCHER, ["--test-banner"])
        info = wait_visible(lab, True, 30, "the test banner")
        image = check_strip(lab, "test-banner", RED, WHITE)
        check_geometry(info, image.width)

    with lab.case("a right click on the strip ends the watcher with exit code 0"):
        lab.screen.click(image.width - 40, 70, "right")
        result = proc.wait(20)
        check_equal(result.exit_code, 0, f"exit code ({result.describe()})")

    with lab.case("without an expected IP the grey banner is shown at once"):
        expected.unlink()
        proc = lab.start(WATCHER)
        # Well inside the 120 s start-up quiet period that poll results obey.
        info = wait_visible(lab, True, 20, "the configuration-error banner")
        short = check_strip(lab, "config-error", GREY, WHITE)
        check_geometry(info, short.width)

    with lab.case("a left click hides it and the watcher keeps running"):
        lab.screen.click(200, 30, "left")
        wait_visible(lab, False, 10, "the banner to hide")
        check(proc.running(), "the watcher ended on a left click")
        proc.kill()

    with lab.case("switching the banner setting off hides it within about 5 s"):
        settings.unlink(missing_ok=True)
        proc = lab.start(WATCHER)
        wait_visible(lab, True, 20, "the configuration-error banner")
        settings.write_bytes(b"banner=off\n")
        wait_visible(lab, False, 8, "the timer to hide the banner")
        check(proc.running(), "the watcher ended")
        proc.kill()
        settings.unlink()

    with lab.case("a long path in the grey banner's detail ends in an ellipsis on one line"):
        # A folder named expected-exit-ip.txt beside the program makes the
        # program folder the state folder, and it cannot be read as a file.
        folder = "C:\\quillon-long\\" + "\\".join(["tunnel & watch folder"] * 9)
        exe = lab.install(WATCHER, folder)
        (lab.host_path(folder) / "expected-exit-ip.txt").mkdir()
        proc = lab.start(exe)
        wait_visible(lab, True, 20, "the configuration-error banner")
        image = check_strip(lab, "config-error-long-path", GREY, WHITE)
        left, right = text_extent(image, WHITE, 54, 80)
        check(left <= 16 and image.width - 60 <= right <= image.width - 10,
              f"detail spans x {left}..{right}, not the whole rectangle")
        # Cut at its end, not clipped at both sides: it starts like the short
        # detail, "No expected IP found (looked in C:\".
        short_left, _ = text_extent(short, WHITE, 54, 80)
        check(white_mask(image, left, 200) == white_mask(short, short_left, 200),
              "the detail line does not start with the text's beginning: clipped, not cut")
        proc.kill()
