"""Saving one switch changes only the line that lookups honour for it (the
last of its key) and keeps every other byte of settings.txt: comments,
unknown keys, CR LF line ends, a byte-order mark, UTF-16; a file that is
there but cannot be read is left alone."""

from lab import check_equal
from lab.state import state_file

TIMEOUT = 120

UTF16_BOM = b"\xff\xfe"

ROWS = [
    # (case, file before, key, value, file after, lookups after)
    ("the last of two lines wins, and flipping another switch leaves it so",
     b"close_while_off=off\nclose_while_off=on\n", "banner", "off",
     b"close_while_off=off\nclose_while_off=on\nbanner=off\n",
     {"close_while_off": "on", "banner": "off"}),
    ("the honoured line is the one that changes",
     b"kill_on_off=on\r\n# keep me\r\nfoo=bar\r\nkill_on_off=on\r\n", "kill_on_off", "off",
     b"kill_on_off=on\r\n# keep me\r\nfoo=bar\r\nkill_on_off=off\r\n",
     {"kill_on_off": "off"}),
    ("a Notepad file: byte-order mark, CR LF, no last line end",
     b"\xef\xbb\xbf# mine\r\ndns_watch=off", "auto_enable", "off",
     b"\xef\xbb\xbf# mine\r\ndns_watch=off\r\nauto_enable=off\r\n",
     {"dns_watch": "off", "auto_enable": "off"}),
    ("a PowerShell file in UTF-16 stays UTF-16",
     UTF16_BOM + "banner=off\r\nx=\u00fc\r\n".encode("utf-16-le"), "banner", "on",
     UTF16_BOM + "banner=on\r\nx=\u00fc\r\n".encode("utf-16-le"),
     {"banner": "on"}),
]


def lookups(lab, keys):
    args = []
    for key in keys:
        args += ["+", "setting-enabled", key] if args else ["setting-enabled", key]
    return dict(zip(keys, lab.driver(*args).text.split()))


def scenario(lab):
    path = state_file(lab, "settings.txt")
    for name, before, key, value, after, expected in ROWS:
        with lab.case(name):
            path.write_bytes(before)
            check_equal(lab.driver("save-setting", key, value).text, "saved\n", "save-setting")
            check_equal(path.read_bytes(), after, "settings.txt")
            check_equal(lookups(lab, list(expected)), expected, "lookups")

    with lab.case("a settings.txt that cannot be read is not replaced"):
        path.unlink(missing_ok=True)
        path.mkdir()
        (path / "inside").write_bytes(b"kept")
        try:
            lab.driver("save-setting", "banner", "off")
            check_equal((path / "inside").read_bytes(), b"kept", "what was there")
        finally:
            (path / "inside").unlink()
            path.rmdir()
