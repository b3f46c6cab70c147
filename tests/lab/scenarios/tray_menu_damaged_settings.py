"""A settings.txt that does not decode in its own encoding (a UTF-16 file
with a lone surrogate or an odd last byte, a UTF-8 one with a byte that is
not UTF-8) is left byte for byte by a click on a settings item: the log
says the flip was not saved, and the item keeps its old check."""

import time

from lab import check, check_equal, wait_for
from lab.menu import close_menus, choose, open_settings, start_verified_tray
from lab.state import state_file
from lab.tray import log_messages

TIMEOUT = 240
BANNER_ID, BANNER_INDEX = 106, 6


def utf16(text, tail=b""):
    return b"\xff\xfe" + text.encode("utf-16-le") + tail


ROWS = [
    # (case, the file's bytes)
    ("UTF-16 with a lone surrogate in a comment",
     b"\xff\xfe" + "# x".encode("utf-16-le") + b"\x00\xd8" + "\r\nbanner=on\r\n".encode("utf-16-le")),
    ("UTF-16 with an odd last byte", utf16("banner=on\r\n", b"\n")),
    ("UTF-8 with a byte that is not UTF-8", b"# \xff\nbanner=on\n"),
]
# The file reads as unreadable, so the switch has its default, on.
NOT_SAVED = ("[settings] banner = off not saved (settings.txt is not valid text in its "
             "encoding); it stays on")


def scenario(lab):
    settings = state_file(lab, "settings.txt")
    start_verified_tray(lab)
    for name, data in ROWS:
        with lab.case(f"{name}: left byte for byte, the flip not reported as saved"):
            settings.write_bytes(data)
            time.sleep(1.1)  # past the tray's one-second settings cache
            before = len(log_messages(lab))
            choose(lab, BANNER_ID)
            wait_for(lambda: len(log_messages(lab)) >= before + 2, 10, "the flip's log line")
            check_equal(log_messages(lab)[before:before + 2],
                        [f"menu: selected {BANNER_ID}", NOT_SAVED], "log")
            check_equal(settings.read_bytes(), data, "settings.txt")
            _, items = open_settings(lab)
            check(items[BANNER_INDEX].checked, "the banner item lost its check")
            close_menus(lab)
