"""Starting a benchmark by hand: the lab runner runs the bench file as a
scenario against the build under $QW_BUILD_ROOT (default build). What the
benches measure with lives in bench/lab_bench, beside the lab package
(tests/lab/lab) that they use as scenarios do; the runner makes both
importable."""

import ast
import os
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent


def run_in_lab(bench_file, argv=None):
    """Replaces this process with the lab runner on bench_file; -h or --help
    prints the bench's own description instead. Other arguments (--keep) go
    to the runner."""
    argv = sys.argv[1:] if argv is None else argv
    bench = Path(bench_file).resolve()
    if "-h" in argv or "--help" in argv:
        print(ast.get_docstring(ast.parse(bench.read_text())) or bench.name)
        sys.exit(0)
    root = Path(os.environ.get("QW_BUILD_ROOT", "build"))
    if not root.is_absolute():
        root = REPO / root
    runner = REPO / "tests" / "lab" / "run.py"
    os.execv(sys.executable, [sys.executable, str(runner), str(bench),
                              "--bin-dir", str(root / "windows" / "bin"),
                              "--lab-bin-dir", str(root / "windows-lab" / "bin" / "lab"),
                              "--build-dir", str(root / "host"), *argv])
