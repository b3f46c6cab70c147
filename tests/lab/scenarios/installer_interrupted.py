"""An update that cannot finish leaves each program whole: every payload is
written beside its target and swapped in, so a disk that fills up in the
middle of vidiz-ovuv.exe keeps the old one (and says which file failed), and
the fresh file of a killed installer is cleaned up by the next install."""

import os
import subprocess
import time

from lab import check, check_equal, check_run
from lab.installer import PAYLOADS, SETUP, TRAY, check_files, expected_payloads

TIMEOUT = 240

FOLDER = "C:\\small disk"
OLD_TRAY = b"MZ the old tray program, whole\r\n" * 64
# Room for the old files and a little more, never for a new tray program.
DISK_SIZE = "96k"


def mounted_small_disk(lab):
    host = lab.host_path(FOLDER)
    host.mkdir(parents=True, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={DISK_SIZE}", "small-disk", str(host)],
                   check=True)
    return host


def leftovers(host):
    return sorted(p.name for p in host.iterdir() if p.name.endswith(".tmp"))


def scenario(lab):
    host = mounted_small_disk(lab)
    try:
        with lab.case("a disk full in the middle of the tray program keeps the old one whole"):
            (host / TRAY).write_bytes(OLD_TRAY)
            r = lab.run(SETUP, ["/S", "--extract", FOLDER])
            check_equal(r.exit_code, 1, f"exit code: {r.describe()}")
            check(r.text.startswith(f"can't write {FOLDER}\\{TRAY}: ") and "(os error 112)" in r.text,
                  f"the failure names the file and the full disk: {r.text!r}")
            data = (host / TRAY).read_bytes()
            check(data == OLD_TRAY, f"{TRAY} after the failure: {len(data)} bytes, "
                  f"starting {data[:32]!r}, not the old {len(OLD_TRAY)}")
            check_equal(leftovers(host), [], "fresh files left on the disk")
            check_equal(sorted(p.name for p in host.iterdir()), [TRAY], "files on the disk")
    finally:
        subprocess.run(["umount", str(host)], check=True)

    with lab.case("a killed installer's fresh file goes at the next install, a young one stays"):
        folder = "C:\\update here"
        host = lab.host_path(folder)
        host.mkdir(parents=True, exist_ok=True)
        old = host / f"{TRAY}.4242.tmp"
        young = host / f"{TRAY}.4343.tmp"
        for leftover in (old, young):
            leftover.write_bytes(OLD_TRAY[:100])
        hour_ago = time.time() - 3600
        os.utime(old, (hour_ago, hour_ago))
        r = lab.run(SETUP, ["/S", "--extract", folder])
        check_equal(r.exit_code, 0, r.describe())
        check_files(lab, folder)
        check_equal(leftovers(host), [young.name], "fresh files left")
        young.unlink()

    with lab.case("an update over the old programs replaces every payload and leaves nothing"):
        folder = "C:\\update here"
        host = lab.host_path(folder)
        for leftover in host.glob("*.tmp"):
            leftover.unlink()
        for name in PAYLOADS:
            (host / name).write_bytes(b"old " + name.encode())
        r = lab.run(SETUP, ["/S", "--extract", folder])
        check_equal(r.exit_code, 0, r.describe())
        check_files(lab, folder)
        check_equal(sorted(p.name for p in host.iterdir()), sorted(PAYLOADS), "files in the folder")
        sizes = {name: len(data) for name, data in expected_payloads(lab).items()}
        check_run(r, "".join(f"{name}  ({sizes[name]} bytes)\n" for name in PAYLOADS) +
                  f"extracted to {folder}\n", 0)
