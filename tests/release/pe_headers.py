#!/usr/bin/env python3
"""Checks what the release folder holds: exactly the shipped programs, each a
64-bit GUI-subsystem program linked terminal-server aware, with ASLR
(high-entropy too), NX and no section both executable and writable, so that
a toolchain change cannot drop them silently; the two programs carry an
icon, a version block and a manifest, the installer no resources.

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
# DllCharacteristics that harden the programs.
HARDENING = {0x0020: "HIGH_ENTROPY_VA", 0x0040: "DYNAMIC_BASE", 0x0100: "NX_COMPAT"}
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_SCN_MEM_EXECUTE, IMAGE_SCN_MEM_WRITE = 0x20000000, 0x80000000
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PROGRAM_RESOURCES = {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST}
INSTALLER = "quillon-watch-setup.exe"


def pe_fields(path: Path):
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, sections = struct.unpack_from("<HH", data, pe + 4)
    optional_size, characteristics = struct.unpack_from("<HH", data, pe + 20)
    optional = pe + 24
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
    # PE32+: the data directories start at 112; the third is the resources.
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    # PE32+: the base relocations are the sixth data directory; ASLR moves
    # only an image that keeps them.
    reloc_size = struct.unpack_from("<II", data, optional + 112 + 5 * 8)[1]
    table = optional + optional_size
    wx_sections = []
    for i in range(sections):
        name = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
        if flags & IMAGE_SCN_MEM_EXECUTE and flags & IMAGE_SCN_MEM_WRITE:
            wx_sections.append(name)
    relocatable = reloc_size != 0 and not characteristics & IMAGE_FILE_RELOCS_STRIPPED
    types = set()
    if rsrc_size:
        for i in range(sections):
            size, va, _, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if va <= rsrc_rva < va + size:
                base = raw + rsrc_rva - va
                named, ids = struct.unpack_from("<HH", data, base + 12)
                for k in range(named, named + ids):
                    types.add(struct.unpack_from("<I", data, base + 16 + 8 * k)[0])
    return machine, subsystem, dll_characteristics, types, wx_sections, relocatable


def main(argv) -> int:
    folder = Path(argv[1])
    found = {p.name for p in folder.iterdir()}
    problems = []
    for name in sorted(found - SHIPPED):
        problems.append(f"{name}: not a shipped program (the release folder holds nothing else)")
    for name in sorted(REQUIRED - found):
        problems.append(f"{name}: missing")
    for name in sorted(found & SHIPPED):
        machine, subsystem, flags, resources, wx_sections, relocatable = pe_fields(folder / name)
        if machine != MACHINE_AMD64:
            problems.append(f"{name}: machine 0x{machine:04x}, not x86-64")
        if subsystem != SUBSYSTEM_GUI:
            problems.append(f"{name}: subsystem {subsystem}, not the GUI subsystem")
        if not flags & TERMINAL_SERVER_AWARE:
            problems.append(f"{name}: not linked terminal-server aware")
        for bit, flag in HARDENING.items():
            if not flags & bit:
                problems.append(f"{name}: linked without {flag}")
        if not relocatable:
            problems.append(f"{name}: no base relocations, so ASLR cannot move it")
        for section in wx_sections:
            problems.append(f"{name}: section {section} is both executable and writable")
        if name == INSTALLER and resources:
            problems.append(f"{name}: carries resources {sorted(resources)}")
        if name != INSTALLER and resources != PROGRAM_RESOURCES:
            problems.append(f"{name}: resource types {sorted(resources)[:10]}, "
                            f"not icon, version block and manifest")
    for line in problems:
        print(f"FAIL  {line}")
    bad = {line.split(":", 1)[0] for line in problems}
    print(f"{len((found | REQUIRED) - bad)} passed, {len(bad)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
