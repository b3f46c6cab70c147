"""vidiz-ovuv.exe in the lab: starting it, its log, its hidden window and
its notification icon."""

import re

from .cases import check, wait_for
from .running import PROGRAM_FOLDER
from .state import DASH

TRAY = "vidiz-ovuv.exe"
TRAY_FOLDER = PROGRAM_FOLDER
WINDOW_CLASS = "QuillonTrayWnd"
WM_CLOSE = 0x10
LOG_LINE = re.compile(r"^\[(\d+)\] (.*)$")
# A message that came again within a second of its last time is written once
# more, when the run ends, as "{message} (repeated {n} more time(s))".
REPEATED = re.compile(r"^(.*) \(repeated (\d+) more times?\)$")
OLD_LOG_SUFFIX = ".1"
SING_BOX_DOWN = f"[watch] sing-box not running {DASH} tunnel DOWN"
SING_BOX_STARTED = f"[watch] sing-box started {DASH} re-checking exit IP"

ICON_RED = (200, 45, 45)
ICON_GREEN = (10, 185, 70)
ICON_AMBER = (225, 145, 10)
# Wine's fallback notification window sits at the top left.
ICON_BOX = (0, 0, 200, 100)


def log_path(lab, folder=TRAY_FOLDER):
    """vidiz-ovuv.log in the program folder, on the host side."""
    return lab.host_path(folder + "\\vidiz-ovuv.log")


def log_lines(lab, folder=TRAY_FOLDER):
    """The messages of the log's lines as written (after those of the older
    log, vidiz-ovuv.log.1, when there is one), each line checked for its
    form."""
    messages = []
    path = log_path(lab, folder)
    for part in (path.with_name(path.name + OLD_LOG_SUFFIX), path):
        if not part.exists():
            continue
        data = part.read_bytes()
        check(data == b"" or data.endswith(b"\n"), f"{part.name} ends with a line end")
        for line in data.decode("utf-8").split("\n")[:-1]:
            match = LOG_LINE.match(line)
            check(match is not None, f"log line of the wrong form: {line!r}")
            messages.append(match.group(2))
    return messages


def log_messages(lab, folder=TRAY_FOLDER):
    """The messages the programs logged, one per event (log_lines, older log
    first): a line "{message} (repeated {n} more times)" stands for n more
    of that message."""
    messages = []
    for message in log_lines(lab, folder):
        repeated = REPEATED.match(message)
        if repeated:
            messages += [repeated.group(1)] * int(repeated.group(2))
        else:
            messages.append(message)
    return messages


def wait_log(lab, message, timeout, count=1):
    """Waits until the log holds message (exactly) at least count times."""
    return wait_for(lambda: log_messages(lab).count(message) >= count, timeout,
                    f"log line {message!r}")


def wait_new_log(lab, before, message, timeout):
    """Waits until message (exactly) is among the log's lines after the first
    before ones, and returns those lines."""
    def new_lines():
        lines = log_messages(lab)[before:]
        return lines if message in lines else None

    return wait_for(new_lines, timeout, f"a new log line {message!r}")


def start_tray(lab, env=None):
    """Starts the tray and waits until its icon is added."""
    before = log_messages(lab).count("tray icon added ok")
    return lab.start_until(TRAY, lambda: log_messages(lab).count("tray icon added ok") > before,
                           30, "log line 'tray icon added ok'", env=env)


def close_tray_window(lab):
    """Posts WM_CLOSE to the tray's hidden window, as a clean end does."""
    return lab.run("inspector.exe", ["post", WINDOW_CLASS, str(WM_CLOSE), "0", "0"])


def close_tray(lab, tray, env=None):
    """Closes the tray's window and waits for the tray to end; returns its
    Result. When Wine's own fault at the exit hid the exit code, a new tray
    is started and closed in its place (a rerun)."""
    def again():
        proc = start_tray(lab, env)
        close_tray_window(lab)
        return proc

    close_tray_window(lab)
    return lab.wait_end(tray, 30, again)


def icon_counts(image):
    """Pixels of each state colour of the icon in Wine's notification window."""
    return {colour: image.count(colour, box=ICON_BOX, tolerance=8)
            for colour in (ICON_RED, ICON_GREEN, ICON_AMBER)}


def icon_colour(lab, name):
    """The state colour of the icon on a screenshot named name; None when no
    icon shows."""
    counts = icon_counts(lab.screen.screenshot(name))
    lab.log(f"icon colours in {name}: {counts}")
    best = max(counts, key=counts.get)
    return best if counts[best] >= 40 else None


def wait_icon(lab, colour, timeout, name):
    """Waits until the icon shows colour on screenshots named name."""
    return wait_for(lambda: icon_colour(lab, name) == colour, timeout, f"the {name} icon",
                    interval=0.5)
