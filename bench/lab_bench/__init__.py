"""What the benchmarks (bench/*.py) measure with in the lab, beside the lab
package (tests/lab/lab) that they use as the scenarios do.

A bench runs in the lab like a scenario: bench/bench_common.py (or
bench/side_by_side.py, for one that compares two builds) hands the bench
file to tests/lab/run.py against the builds under $QW_BUILD_ROOT (default
build); -h prints a bench's description, --keep keeps its prefix. The
runner puts the bench's folder on the import path, so `from
lab_bench.figures import ...` works there.

Modules: figures (describing and printing figures), rounds (waits that do
not fail, a clean slate between rounds), usage (CPU and memory from /proc),
cost (the CPU of a program and its prefix's wineserver, crowds of idle
processes, the process lists a program takes counted through Wine's relay
trace), free_window (how long a matched app ran free), file_events
(fanotify on a folder), log_tail (a log read as it grows). Nothing here
passes or fails on a number."""
