"""The benches' figures: measured times and usage described in a line, and
the table a bench prints at its end (also written as JSON for
bench/side_by_side.py). Nothing here passes or fails on a number."""

import json
import os
from pathlib import Path


def describe_times(times, unit, missing):
    """A row of measured seconds (None: not seen) and their mean, in "ms" or
    "s"; missing is said when none was seen."""
    scale, digits = {"ms": (1000, 0), "s": (1, 1)}[unit]

    def number(seconds):
        return f"{seconds * scale:.{digits}f}"

    got = [t for t in times if t is not None]
    text = ", ".join("-" if t is None else number(t) for t in times)
    mean = f"mean {number(sum(got) / len(got))} {unit}" if got else missing
    return f"{text} {unit} ({mean})"


def print_figures(program, figures):
    """Prints the figures (name -> text) of program as an aligned table."""
    print(f"\n==== {program} figures ====")
    width = max((len(name) for name in figures), default=0) + 2
    for name, value in figures.items():
        print(f"{name:{width}s} {value}")


def process_usage(lab, image):
    """The handle count (entries in the system's handle table) and private
    memory in KiB of the first running process of that Windows image, from
    stopwatch.exe: {"handles": n, "private_kib": k}, or None when it could
    not be read."""
    for line in lab.run("stopwatch.exe", ["usage", image], timeout=60).text.splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        if "handles" in fields:
            return {"handles": int(fields["handles"]), "private_kib": int(fields["private_kib"])}
    return None


def describe_usage(before, after, span):
    """"handles 41 -> 43, private memory 8.0 -> 8.1 MiB over span"."""
    if before is None or after is None:
        return "could not be read"
    return (f"handles {before['handles']} -> {after['handles']}, private memory "
            f"{before['private_kib'] / 1024:.1f} -> {after['private_kib'] / 1024:.1f} MiB "
            f"over {span}")


def save_figures(program, figures):
    """Prints the figures as print_figures does and, when the bench runs for
    a side-by-side comparison (bench/side_by_side.py sets QW_BENCH_FIGURES),
    also writes them there as JSON, in order."""
    build = os.environ.get("QW_BENCH_BUILD")
    print_figures(f"{program} ({build})" if build else program, figures)
    target = os.environ.get("QW_BENCH_FIGURES")
    if target:
        Path(target).write_text(json.dumps(figures, ensure_ascii=False, indent=1) + "\n",
                                encoding="utf-8")
