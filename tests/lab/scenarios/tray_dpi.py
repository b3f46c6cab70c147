"""vidiz-ovuv.exe's notification icon on screens of other pixel densities, in
Wine's notification window, whose icons are the small-icon size of its DPI:
at 96 DPI the shell gets the 32 x 32 picture as ever and shrinks it to its
16 pixels itself; at 120, 144 and 192 DPI the tray builds the icon at the
size shown there (20, 24, 32) from that same picture, each pixel taking the
share of white the picture has under it, and it shows pixel for pixel as
built. The picture is the one of the programs' committed icon file."""

from lab import check, check_equal
from lab.dpi import use_dpi
from lab.menu import start_verified_tray
from lab.tray import ICON_BOX, ICON_GREEN

TIMEOUT = 300

WHITE = (255, 255, 255)
# (DPI, the notification area's icon size there)
ROWS = [(96, 16), (120, 20), (144, 24), (192, 32)]
PICTURE = 32
ICO_PIXELS = 6 + 16 + 40  # after the file's header, its one entry and the image's header


def green_square(image):
    """The bounding box (x0, y0, x1, y1) of the icon's green background in
    Wine's notification window: its corners are background in every
    figure."""
    x0, y0, x1, y1 = ICON_BOX
    points = [(x, y) for y in range(y0, y1) for x in range(x0, x1)
              if image.pixel(x, y) == ICON_GREEN]
    check(points, "no green icon on the screen")
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def committed_picture(lab):
    """Which pixels of the committed 32 x 32 ON picture are white, [y][x]
    from the top (the file keeps its rows bottom-up, blue first)."""
    data = (lab.source_dir / "src" / "resources" / "quillon-watch.ico").read_bytes()
    white = [[False] * PICTURE for _ in range(PICTURE)]
    for row in range(PICTURE):
        for x in range(PICTURE):
            at = ICO_PIXELS + (row * PICTURE + x) * 4
            white[PICTURE - 1 - row][x] = tuple(data[at:at + 3]) == WHITE
    return white


def built_at(white, size):
    """The picture at size x size: each pixel the green background blended
    towards white by the share of its area that white pixels of the picture
    cover (in units where a built pixel is 32 long and a picture pixel size
    long), rounded to the nearest step."""
    def spans(t):
        begin, end = t * PICTURE, (t + 1) * PICTURE
        return [(s, min(end, (s + 1) * size) - max(begin, s * size))
                for s in range(begin // size, PICTURE) if s * size < end]

    whole = PICTURE * PICTURE
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            share = sum(h * w for sy, h in spans(y) for sx, w in spans(x) if white[sy][sx])
            row.append(tuple((c * (whole - share) + 255 * share + whole // 2) // whole
                             for c in ICON_GREEN))
        rows.append(row)
    return rows


def scenario(lab):
    white = committed_picture(lab)
    for dpi, size in ROWS:
        built = dpi > 96
        with lab.case(f"at {dpi} DPI the icon shows at {size} x {size}, "
                      + ("built at that size" if built else "the 32 x 32 picture shrunk by the shell")):
            if dpi != 96:
                use_dpi(lab, dpi)
            tray = start_verified_tray(lab)
            image = lab.screen.screenshot(f"icon-{dpi}")
            lab.log(f"screenshot {image.path}")
            x0, y0, x1, y1 = green_square(image)
            check_equal((x1 - x0, y1 - y0), (size, size), "the green icon's size on the screen")
            shown = [[image.pixel(x, y) for x in range(x0, x1)] for y in range(y0, y1)]
            if built:
                want = built_at(white, size)
                wrong = [(x, y, shown[y][x], want[y][x]) for y in range(size) for x in range(size)
                         if shown[y][x] != want[y][x]]
                check(not wrong, f"{len(wrong)} pixels differ from the picture built at {size}, "
                      f"e.g. (x, y, shown, built) {wrong[:4]}")
            else:
                # Wine shrinks an icon by leaving pixels out: green and white
                # only, as before; one built at 16 would have blended edges.
                colours = {p for line in shown for p in line}
                check(colours == {ICON_GREEN, WHITE}, f"colours of the icon at 96 DPI: {colours}")
            tray.kill()
