"""Files that users write by hand (the pin, the renewal date, the settings)
as Windows editors save them: Notepad's UTF-8 with a byte-order mark and
Windows PowerShell's UTF-16 with one, read like plain UTF-8 files."""

from lab import check_equal
from lab.state import state_file

TIMEOUT = 180

ENCODINGS = [
    # (case, how the text becomes bytes)
    ("plain UTF-8", lambda text: text.encode()),
    ("UTF-8 with a byte-order mark", lambda text: b"\xef\xbb\xbf" + text.encode()),
    ("UTF-16LE with a byte-order mark", lambda text: b"\xff\xfe" + text.encode("utf-16-le")),
    ("UTF-16BE with a byte-order mark", lambda text: b"\xfe\xff" + text.encode("utf-16-be")),
]


def scenario(lab):
    renew = lab.host_path("C:\\lab\\renew-deadline.txt")
    for name, encode in ENCODINGS:
        with lab.case(name):
            state_file(lab, "expected-exit-ip.txt").write_bytes(encode("203.0.113.7\r\n"))
            renew.write_bytes(encode("2026-7-4\r\n"))
            state_file(lab, "settings.txt").write_bytes(encode("banner=off\r\n"))
            r = lab.driver("read-expected-ip", "+", "read-renew-deadline", "+",
                           "setting-enabled", "banner")
            check_equal(r.text, "203.0.113.7\n1783123200\noff\n", "pin, deadline, setting")

    with lab.case("a UTF-16 file with an unpaired surrogate is unreadable"):
        state_file(lab, "expected-exit-ip.txt").write_bytes(
            b"\xff\xfe" + "203.0.113.7".encode("utf-16-le") + b"\x00\xd8")
        check_equal(lab.driver("read-expected-ip").text, "none\n", "pin")
