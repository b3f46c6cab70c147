#!/usr/bin/env python3
"""Sizes of the three shipped programs, run by hand (not a test):

    bench/size_bench.py                 # the release build under $QW_BUILD_ROOT (default build)
    bench/size_bench.py --against REV   # also REV's, built in a temporary worktree

Prints each program's size in bytes and KiB beside its budget (each program
300 KiB, the installer, which carries both, 700 KiB). With --against the
revision's release preset is built from a clean checkout first, so the two
columns are before and after. Nothing passes or fails on the numbers.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
PROGRAMS = [("quillon-watch.exe", 300), ("vidiz-ovuv.exe", 300), ("quillon-watch-setup.exe", 700)]


def sizes(bin_dir):
    return {name: (bin_dir / name).stat().st_size for name, _ in PROGRAMS}


def build_revision(rev, work):
    tree = Path(work) / "tree"
    subprocess.run(["git", "-C", str(REPO), "worktree", "add", "--detach", str(tree), rev],
                   check=True, stdout=subprocess.DEVNULL)
    try:
        subprocess.run(["cmake", "--preset", "windows", "-B", str(Path(work) / "build")], cwd=tree,
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(Path(work) / "build"), "-j", str(os.cpu_count() or 2)],
                       cwd=tree, check=True, stdout=subprocess.DEVNULL)
        return sizes(Path(work) / "build" / "bin")
    finally:
        subprocess.run(["git", "-C", str(REPO), "worktree", "remove", "--force", str(tree)],
                       check=False)


def kib(n):
    return f"{n:>9,} B {n / 1024:7.1f} KiB"


def main():
    parser = argparse.ArgumentParser(add_help=True, description=__doc__.splitlines()[0])
    parser.add_argument("--against", metavar="REV", help="also build and measure this revision")
    args = parser.parse_args()
    root = Path(os.environ.get("QW_BUILD_ROOT", "build"))
    bin_dir = (root if root.is_absolute() else REPO / root) / "windows" / "bin"
    if not all((bin_dir / name).exists() for name, _ in PROGRAMS):
        sys.exit(f"{bin_dir}: build the windows preset first (cmake --preset windows && "
                 "cmake --build build/windows)")
    now = sizes(bin_dir)
    before = None
    if args.against:
        with tempfile.TemporaryDirectory(prefix="qw-size-") as work:
            before = build_revision(args.against, work)
    for name, budget in PROGRAMS:
        row = f"{name:<26}"
        if before:
            row += f" {args.against}: {kib(before[name])}  now:"
        row += f" {kib(now[name])}  (budget {budget} KiB, {budget * 1024 - now[name]:+,} B left)"
        print(row)


if __name__ == "__main__":
    main()
