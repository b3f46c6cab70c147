"""quillon-watch.exe on screens of other pixel densities: both programs'
manifests declare per-monitor awareness, and the red test banner, under a
prefix whose LogPixels says 96, 120, 144 or 192 DPI, is the 84 pixels of 96
DPI scaled to the DPI, edge to edge, its title and its detail filling the
same share of it as at 96 DPI, measured on the screen."""

from lab import check, check_equal, wait_for
from lab.dpi import (WINDOWS_SETTINGS_2005, WINDOWS_SETTINGS_2016, manifest_setting, scaled,
                     use_dpi)
from lab.watcher import (HEIGHT, RED, WATCHER, WHITE, WINDOW_CLASS, banner, wait_colour,
                         wait_visible)

TIMEOUT = 300

# 96 first: it is the measure of the others.
DPIS = [96, 120, 144, 192]
WM_DPICHANGED = 0x02E0


def rows_slack(dpi):
    """How far a line's rows may lie from an exact scaling of those at 96
    DPI: at each size the rasteriser puts each end of the line (and the
    centring puts its top) within half a pixel of where the outline is, which
    at 96 DPI counts dpi/96 times. (A line's width is left alone: each
    glyph's advance is rounded on its own, so a line of a hundred of them
    drifts by several per cent.)"""
    return 1 + dpi / 96


def is_ink(pixel):
    """Nearer the text's white than the strip's red: smoothed edges count by
    which side of halfway they are on."""
    ink = sum((a - b) ** 2 for a, b in zip(pixel, WHITE))
    return ink < sum((a - b) ** 2 for a, b in zip(pixel, RED))


def ink_columns(image, y):
    return [x for x in range(image.width) if is_ink(image.pixel(x, y))]


def text_bands(image, height):
    """The runs of rows of the strip holding text, as (first, last, left,
    right): the rows and the leftmost and rightmost column of text."""
    rows = {y: ink_columns(image, y) for y in range(height)}
    bands = []
    for y, xs in rows.items():
        if not xs:
            continue
        if bands and y == bands[-1][1] + 1:
            first, _, left, right = bands[-1]
            bands[-1] = (first, y, min(left, xs[0]), max(right, xs[-1]))
        else:
            bands.append((y, y, xs[0], xs[-1]))
    return bands


def strip_height(image):
    """How many rows from the top the strip's background spans, at its left
    and right edges (no text reaches them)."""
    for y in range(image.height):
        if image.pixel(1, y) != RED or image.pixel(image.width - 2, y) != RED:
            return y
    return image.height


def measure(lab, dpi):
    """The test banner at dpi: its window, the strip on the screen, and the
    rows and columns of the title and of the detail."""
    proc = lab.start(WATCHER, ["--test-banner"])
    info = wait_visible(lab, True, 30, f"the test banner at {dpi} DPI")
    image = wait_colour(lab, RED, 30, f"the red strip at {dpi} DPI")
    lab.log(f"screenshot {image.path}")
    proc.kill()
    height = strip_height(image)
    bands = text_bands(image, height)
    lab.log(f"{dpi} DPI: window {info}, strip {height} rows, text (rows, columns) {bands}")
    check_equal(len(bands), 2, f"lines of text at {dpi} DPI")
    return {"info": info, "image": image, "height": height, "title": bands[0],
            "detail": bands[1]}


def check_scaled(got, at_96, dpi, what):
    """A measure of the line at dpi is that of 96 DPI scaled, within the
    rounding of the font."""
    want = at_96 * dpi / 96
    check(abs(got - want) <= rows_slack(dpi),
          f"{what} at {dpi} DPI: {got} pixels, {want:g} would fill the share it fills at 96 DPI")


def scenario(lab):
    with lab.case("both programs declare per-monitor awareness (v2) in their manifests"):
        for program in (WATCHER, "vidiz-ovuv.exe"):
            check_equal(manifest_setting(lab, program, WINDOWS_SETTINGS_2016, "dpiAwareness"),
                        "PerMonitorV2, PerMonitor", f"{program}'s dpiAwareness")
            # What Windows 10 before 1607 reads: per-monitor as well.
            check_equal(manifest_setting(lab, program, WINDOWS_SETTINGS_2005, "dpiAware"),
                        "true/pm", f"{program}'s dpiAware")

    reference = None
    for dpi in DPIS:
        with lab.case(f"at {dpi} DPI the banner is {scaled(HEIGHT, dpi)} pixels high, its text "
                      f"filling the same share of it as at 96"):
            if dpi != 96:
                use_dpi(lab, dpi)
            seen = measure(lab, dpi)
            want = scaled(HEIGHT, dpi)
            width = seen["image"].width
            info = seen["info"]
            check_equal({k: info.get(k) for k in ("x", "y", "w", "h", "topmost")},
                        {"x": "0", "y": "0", "w": str(width), "h": str(want), "topmost": "1"},
                        "banner window")
            check_equal(seen["height"], want, "rows of the strip on the screen")
            check_equal(seen["image"].count(RED, (0, want, width, want + 1)), 0,
                        f"background pixels in row {want}, below the strip")
            if dpi == 96:
                reference = seen
                continue
            check(reference is not None, "no measure at 96 DPI to hold it against")
            for line in ("title", "detail"):
                top, bottom, left, right = seen[line]
                top_96, bottom_96, _, _ = reference[line]
                check_scaled(bottom - top + 1, bottom_96 - top_96 + 1, dpi, f"{line}'s height")
                check_scaled(top, top_96, dpi, f"{line}'s top row")
                # Centred across the strip (cut with an ellipsis where too long).
                check(abs((left + right) / 2 - width / 2) <= 2,
                      f"{line} spans x {left}..{right}, not centred in {width}")

    last = DPIS[-1]
    with lab.case(f"at {last} DPI a WM_DPICHANGED fits the strip to the window's DPI again, "
                  "whatever the message claims"):
        want = scaled(HEIGHT, last)
        proc = lab.start(WATCHER, ["--test-banner"])
        width = wait_visible(lab, True, 30, "the test banner")["w"]
        r = lab.run("inspector.exe", ["resize", WINDOW_CLASS, width, str(HEIGHT)])
        check_equal(banner(lab).get("h"), str(HEIGHT), f"height after a resize ({r.describe()})")
        # Any process can post it: 96 DPI in wParam and a pointer to nowhere
        # for the suggested rectangle in lParam.
        lab.run("inspector.exe", ["post", WINDOW_CLASS, str(WM_DPICHANGED), str(96 << 16 | 96), "1"])
        wait_for(lambda: banner(lab).get("h") == str(want), 15, f"the strip back at {want} rows")
        check(proc.running(), "the watcher ended")
        wait_for(lambda: strip_height(lab.screen.screenshot("after-dpi-changed")) == want, 15,
                 f"{want} rows of the strip on the screen")
        proc.kill()
