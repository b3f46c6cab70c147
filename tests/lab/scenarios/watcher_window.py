"""quillon-watch.exe's banner window, seen as a user sees it: the red test
banner and the grey configuration-error banner, their size and colours, and
what the mouse does to them."""

from lab import check, check_equal
from lab.state import state_folder
from lab.watcher import (GREY, HEIGHT, RED, WATCHER, WHITE, check_strip, text_extent,
                         wait_visible)

TIMEOUT = 300


def white_mask(image, x0, width):
    """Which pixels of the detail line from x0 on are text-white."""
    return [image.pixel(x, y) == WHITE for y in range(54, 80) for x in range(x0, x0 + width)]


def check_geometry(info, width):
    check_equal({k: info.get(k) for k in ("x", "y", "w", "h", "topmost", "title")},
                {"x": "0", "y": "0", "w": str(width), "h": str(HEIGHT), "topmost": "1",
                 "title": "QuillonWatch"}, "banner window")


def scenario(lab):
    state = state_folder(lab)
    expected = state / "expected-exit-ip.txt"
    settings = state / "settings.txt"

    def test_banner():
        proc = lab.start(WATCHER, ["--test-banner"])
        return proc, wait_visible(lab, True, 30, "the test banner")

    with lab.case("the test banner is red, full width, 84 px high and topmost"):
        expected.write_bytes(b"not an address\r\n")  # the test banner wins over this
        proc, info = test_banner()
        image = check_strip(lab, "test-banner", RED, WHITE)
        check_geometry(info, image.width)

    with lab.case("a right click on the strip ends the watcher with exit code 0"):
        def right_click():
            lab.screen.click(image.width - 40, 70, "right")

        def again():
            proc, _ = test_banner()
            right_click()
            return proc

        right_click()
        result = lab.wait_end(proc, 20, again)
        check_equal(result.exit_code, 0, f"exit code ({result.describe()})")

    with lab.case("without an expected IP the grey banner is shown at once"):
        expected.unlink()
        proc = lab.start(WATCHER)
        # Well inside the 120 s start-up quiet period that poll results obey.
        info = wait_visible(lab, True, 30, "the configuration-error banner")
        short = check_strip(lab, "config-error", GREY, WHITE)
        check_geometry(info, short.width)

    with lab.case("a left click hides it and the watcher keeps running"):
        lab.screen.click(200, 30, "left")
        wait_visible(lab, False, 15, "the banner to hide")
        check(proc.running(), "the watcher ended on a left click")
        proc.kill()

    with lab.case("switching the banner setting off hides it within about 5 s"):
        settings.unlink(missing_ok=True)
        proc = lab.start(WATCHER)
        wait_visible(lab, True, 30, "the configuration-error banner")
        # Without an expected IP there is no poll: only the 5 s timer can hide it.
        settings.write_bytes(b"banner=off\n")
        wait_visible(lab, False, 15, "the timer to hide the banner")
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
        wait_visible(lab, True, 30, "the configuration-error banner")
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
