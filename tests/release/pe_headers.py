#!/usr/bin/env python3
"""Checks what the release folder holds: exactly the shipped programs, each a
64-bit GUI-subsystem program linked terminal-server aware.

    pe_headers.py WINDOWS_BIN_DIR
"""

import struct
import sys
from pathlib import Path

SHIPPED = {"quillon-watch.exe", "vidiz-ovuv.exe", "quillon-watch-setup.exe"}
REQUIRED = {"quillon-watch.exe", "vidiz-ovuv.exe"}
MACHINE_AMD64 = 0x8664
SUBSYSTEM_GUI = 2
TERMINAL_SERVER_AWARE = 0x8000


def pe_fields(path: Path):
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    optional = pe + 24
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
    return machine, subsystem, dll_characteristics


def main(argv) -> int:
    folder = Path(argv[1])
    found = {p.name for p in folder.iterdir()}
    problems = []
    for name in sorted(found - SHIPPED):
        problems.append(f"{name}: not a shipped program (the release folder holds nothing else)")
    for name in sorted(REQUIRED - found):
        problems.append(f"{name}: missing")
    for name in sorted(found & SHIPPED):
        machine, subsystem, flags = pe_fields(folder / name)
        if machine != MACHINE_AMD64:
            problems.append(f"{name}: machine 0x{machine:04x}, not x86-64")
        if subsystem != SUBSYSTEM_GUI:
            problems.append(f"{name}: subsystem {subsystem}, not the GUI subsystem")
        if not flags & TERMINAL_SERVER_AWARE:
            problems.append(f"{name}: not linked terminal-server aware")
    for line in problems:
        print(f"FAIL  {line}")
    bad = {line.split(":", 1)[0] for line in problems}
    print(f"{len((found | REQUIRED) - bad)} passed, {len(bad)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
