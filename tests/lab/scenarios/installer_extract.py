"""quillon-watch-setup.exe --extract: the six payloads written byte for byte
and listed, folders created, files truncated, and the failures with their
texts. An extract stops no program: not one that holds a file it writes,
not the suite running elsewhere while it fails."""

import contextlib
import re
import subprocess
import time

from lab import check, check_equal, check_run, wait_for
from lab import dialogs
from lab.installer import (CAPTION, PAYLOADS, SETUP, TRAY, WATCHER, check_files,
                           expected_payloads, running_from, stop_suite)

TIMEOUT = 300


def listing(lab, folder_text):
    sizes = {name: len(data) for name, data in expected_payloads(lab).items()}
    return "".join(f"{name}  ({sizes[name]} bytes)\n" for name in PAYLOADS) + \
        f"extracted to {folder_text}\n"


@contextlib.contextmanager
def unwritable(lab, host_path):
    """A read-only file at host_path. The lab's root may write any file
    whatever its mode, so the file is also made immutable; where that is not
    allowed, a folder stands in its place, which no one can open for writing
    either."""
    host_path.write_bytes(b"old")
    lab.run("attrib", ["+r", lab.win_path(host_path)])
    immutable = subprocess.run(["chattr", "+i", str(host_path)], capture_output=True).returncode == 0
    if not immutable:
        host_path.unlink()
        host_path.mkdir()
    lab.log(f"unwritable {host_path}: {'immutable file' if immutable else 'a folder'}")
    try:
        yield
    finally:
        if immutable:
            subprocess.run(["chattr", "-i", str(host_path)])


def scenario(lab):
    with lab.case("six files byte for byte into a missing folder chain, listed in order"):
        folder = "C:\\out\\a\\b c\\d"
        r = lab.run(SETUP, ["--extract", folder])
        check_run(r, listing(lab, folder), 0)
        check_files(lab, folder)
        check_equal(sorted(p.name for p in lab.host_path(folder).iterdir()), sorted(PAYLOADS),
                    "files in the folder")
        # Extracting registers, starts and stops nothing.
        check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")
        check_equal(lab.reg_query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                  "QuillonTray"), None, "QuillonTray value")

    with lab.case("again into the same folder: longer files truncated, all identical"):
        folder = "C:\\out\\a\\b c\\d"
        for name in ("hidden.vbs", TRAY):
            with open(lab.host_path(folder) / name, "ab") as f:
                f.write(b"\0" * 5_000_000)
        r = lab.run(SETUP, ["--extract", folder, "--silent"])
        check_run(r, listing(lab, folder), 0)
        check_files(lab, folder)

    with lab.case("an empty dir writes into the current folder"):
        cwd = lab.prefix / "drive_c" / "out" / "cwd"
        cwd.mkdir(parents=True)
        r = lab.run(SETUP, ["--extract", ""], cwd=cwd)
        check_run(r, listing(lab, ""), 0)
        check_files(lab, lab.win_path(cwd))

    with lab.case("a folder in the chain that is a file: can't create, nothing written"):
        (lab.prefix / "drive_c" / "out" / "plain.txt").write_bytes(b"a file")
        folder = "C:\\out\\plain.txt\\sub"
        r = lab.run(SETUP, ["/S", "--extract", folder])
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check(re.fullmatch(r"can't create C:\\out\\plain\.txt\\sub: [^\r\n]+ \(os error \d+\)\n",
                           r.text), f"error text: {r.text!r}")

    with lab.case("a running vidiz-ovuv.exe holding its file fails the extract and runs on"):
        folder = "C:\\run"
        check_run(lab.run(SETUP, ["--extract", folder]), listing(lab, folder), 0)
        lab.start(f"{folder}\\{TRAY}")
        wait_for(lambda: running_from(lab, folder) == [TRAY], 30, "the tray running from C:\\run")
        r = lab.run(SETUP, ["/S", "--extract", folder], timeout=120)
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check(re.fullmatch(r"can't write C:\\run\\vidiz-ovuv\.exe: [^\r\n]+ \(os error \d+\)\n", r.text),
              f"error text: {r.text!r}")
        check_equal(running_from(lab, folder), [TRAY], "programs running from the folder")
        stop_suite(lab)

    with lab.case("a failed extract leaves the tray and the watcher running elsewhere untouched"):
        lab.start(TRAY)  # C:\quillon
        lab.start(WATCHER)
        wait_for(lambda: running_from(lab, "C:\\quillon") == sorted([TRAY, WATCHER]), 30,
                 "the suite running from C:\\quillon")
        folder = "C:\\out\\ro-elsewhere"
        host = lab.host_path(folder)
        host.mkdir(parents=True)
        with unwritable(lab, host / "hidden.vbs"):
            r = lab.run(SETUP, ["--silent", "--extract", folder], timeout=120)
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check_equal(running_from(lab, "C:\\quillon"), sorted([TRAY, WATCHER]),
                    "the suite after the failed extract")
        stop_suite(lab)

    with lab.case("a write that meets no locked file stops nothing"):
        lab.start(TRAY)  # C:\quillon, another folder
        wait_for(lambda: running_from(lab, "C:\\quillon") == [TRAY], 30, "the tray running")
        check_run(lab.run(SETUP, ["--extract", "C:\\out\\other"]), listing(lab, "C:\\out\\other"), 0)
        check_equal(running_from(lab, "C:\\quillon"), [TRAY], "the tray after the extract")
        stop_suite(lab)

    with lab.case("a read-only target fails after ten attempts, naming the file"):
        folder = "C:\\out\\ro"
        host = lab.host_path(folder)
        host.mkdir(parents=True)
        with unwritable(lab, host / "hidden.vbs"):
            started = time.monotonic()
            r = lab.run(SETUP, ["--silent", "--extract", folder], timeout=120)
            elapsed = time.monotonic() - started
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check(re.fullmatch(r"can't write C:\\out\\ro\\hidden\.vbs: [^\r\n]+ \(os error 5\)\n", r.text),
              f"error text: {r.text!r}")
        # Nine pauses of half a second between the ten attempts.
        check(elapsed >= 4.5, f"gave up after {elapsed:.1f} s")
        check_files(lab, folder, PAYLOADS[:4])
        check(not (host / "install-keepalive.cmd").exists(), "a file after the failed one was written")

    with lab.case("--extract without a value: the usage line, exit code 1"):
        r = lab.run(SETUP, ["/S", "--extract"])
        check_run(r, "usage: quillon-watch-setup.exe --extract <dir>\n", 1)

    with lab.case("without silent mode the error is a message box"):
        proc = lab.start(SETUP, ["--extract"])
        box = dialogs.press(lab, CAPTION, dialogs.OK,
                            text="usage: quillon-watch-setup.exe --extract <dir>")
        check_equal([c.text for c in box.controls if c.cls == "Button"], ["OK"], "buttons")
        r = proc.wait(30)
        check_run(r, "", 1)
