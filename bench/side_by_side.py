"""Running a lab bench against two builds, the one under $QW_BUILD_ROOT
(default build) and an earlier revision's, and printing their figures side
by side. The earlier revision's release programs are built once from a clean
checkout (as bench/size_bench.py --against does) and kept under
$QW_BUILD_ROOT/bench-against/<commit>/; both runs use this tree's lab (its
fakes, drivers and harness), so the programs are all that differs."""

import argparse
import ast
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
DEFAULT_AGAINST = "e8df587"
# Set for the bench inside the lab: where it writes its figures, and which
# build it measures.
FIGURES_ENV = "QW_BENCH_FIGURES"
BUILD_ENV = "QW_BENCH_BUILD"
PROGRAMS = ("vidiz-ovuv.exe", "quillon-watch.exe", "quillon-watch-setup.exe")


def build_root():
    root = Path(os.environ.get("QW_BUILD_ROOT", "build"))
    return root if root.is_absolute() else REPO / root


def commit_of(rev):
    result = subprocess.run(["git", "-C", str(REPO), "rev-parse", "--verify", f"{rev}^{{commit}}"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"--against {rev}: not a revision of this repository")
    return result.stdout.strip()


def previous_build(rev):
    """The release programs of rev, built from a clean checkout unless an
    earlier bench kept them; returns their build folder."""
    folder = build_root() / "bench-against" / commit_of(rev)
    bin_dir = folder / "windows" / "bin"
    if all((bin_dir / name).exists() for name in PROGRAMS):
        return folder
    folder.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="qw-bench-") as work:
        tree = Path(work) / "tree"
        subprocess.run(["git", "-C", str(REPO), "worktree", "add", "--detach", str(tree),
                        commit_of(rev)], check=True, stdout=subprocess.DEVNULL)
        try:
            print(f"building {rev} in {folder / 'windows'}", flush=True)
            subprocess.run(["cmake", "--preset", "windows", "-B", str(folder / "windows")],
                           cwd=tree, check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", str(folder / "windows"), "-j",
                            str(os.cpu_count() or 2)], cwd=tree, check=True,
                           stdout=subprocess.DEVNULL)
        finally:
            subprocess.run(["git", "-C", str(REPO), "worktree", "remove", "--force", str(tree)],
                           check=False)
    return folder


def quiet_cores(count=2, seconds=3.0):
    """The count cores least busy over the next seconds, from /proc/stat."""
    def busy_and_total():
        table = {}
        for line in Path("/proc/stat").read_text().splitlines():
            name, *fields = line.split()
            if name.startswith("cpu") and name != "cpu":
                ticks = [int(f) for f in fields]
                table[int(name[3:])] = (sum(ticks) - ticks[3] - ticks[4], sum(ticks))
        return table
    before = busy_and_total()
    time.sleep(seconds)
    after = busy_and_total()
    share = {cpu: (after[cpu][0] - before[cpu][0]) / max(1, after[cpu][1] - before[cpu][1])
             for cpu in after if cpu in before}
    return sorted(sorted(share, key=share.get)[:count])


def pin(cpus):
    """Pins this process and all it starts: "all" (no pinning), "quiet"
    (the two least busy cores now) or a list such as "4,5"."""
    if cpus == "all":
        return
    chosen = quiet_cores() if cpus == "quiet" else sorted(int(c) for c in cpus.split(","))
    os.sched_setaffinity(0, set(chosen))
    print(f"pinned to cores {','.join(map(str, chosen))}"
          + (" (the two least busy over 3 s)" if cpus == "quiet" else ""), flush=True)


def parse_args(bench, argv, cpus):
    doc = ast.get_docstring(ast.parse(bench.read_text())) or bench.name
    parser = argparse.ArgumentParser(prog=bench.name, description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--against", metavar="REV", default=DEFAULT_AGAINST,
                        help=f"the earlier revision to compare with (default {DEFAULT_AGAINST})")
    parser.add_argument("--only", choices=("new", "previous"),
                        help="measure one of the two builds only")
    parser.add_argument("--cpus", metavar="LIST", default=cpus,
                        help="pin the lab (programs, wineserver, harness) to these cores, e.g. "
                             "4,5; quiet: the two least busy ones; all: no pinning (default "
                             f"{cpus})")
    parser.add_argument("--keep", action="store_true", help="keep the lab's prefixes")
    return parser.parse_args(argv)


def run_one(bench, label, bin_dir, host_dir, figures, keep):
    """Runs bench in the lab against the programs in bin_dir; True when its
    figures were written."""
    root = build_root()
    lab_bin = root / "windows-lab" / "bin" / "lab"
    for needed, preset in ((bin_dir / "vidiz-ovuv.exe", "windows"),
                           (lab_bin / "stopwatch.exe", "windows-lab")):
        if not needed.exists():
            sys.exit(f"{needed} missing: build the {preset} preset first")
    figures.unlink(missing_ok=True)
    env = dict(os.environ, **{FIGURES_ENV: str(figures), BUILD_ENV: label})
    command = [sys.executable, str(REPO / "tests" / "lab" / "run.py"), str(bench),
               "--bin-dir", str(bin_dir), "--lab-bin-dir", str(lab_bin),
               "--build-dir", str(host_dir)] + (["--keep"] if keep else [])
    print(f"\n#### {bench.stem}: {label} ({bin_dir})", flush=True)
    subprocess.run(command, env=env, check=False)
    return figures.exists()


def print_side_by_side(title, columns):
    """columns: [(label, {figure: text})]; one block per figure, a line per
    build."""
    names = []
    for _, figures in columns:
        names += [name for name in figures if name not in names]
    width = max(len(label) for label, _ in columns) + 1
    print(f"\n==== {title}: side by side ====")
    for name in names:
        print(name)
        for label, figures in columns:
            print(f"  {label + ':':{width}s} {figures.get(name, '-')}")


def run_against(bench_file, title, cpus="all", argv=None):
    """The by-hand entry of a bench: runs it for the earlier revision and for
    this build root, then prints both builds' figures side by side; cpus is
    the default of --cpus. Exits with 1 when a run wrote no figures."""
    bench = Path(bench_file).resolve()
    args = parse_args(bench, sys.argv[1:] if argv is None else argv, cpus)
    pin(args.cpus)
    root = build_root()
    out = root / "bench-figures"
    out.mkdir(parents=True, exist_ok=True)
    runs = []
    if args.only != "new":
        folder = previous_build(args.against)
        runs.append((args.against, folder / "windows" / "bin", folder / "host"))
    if args.only != "previous":
        runs.append(("new", root / "windows" / "bin", root / "host"))
    columns = []
    for label, bin_dir, host_dir in runs:
        figures = out / f"{bench.stem}-{label}.json"
        if run_one(bench, label, bin_dir, host_dir, figures, args.keep):
            columns.append((label, json.loads(figures.read_text())))
    if columns:
        print_side_by_side(title, columns)
        print(f"\n(figures kept in {out})")
    sys.exit(0 if len(columns) == len(runs) else 1)
