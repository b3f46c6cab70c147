"""What the benchmarks (bench/*.py) measure with in the lab, beside the lab
package (tests/lab/lab) that they use as the scenarios do. A bench runs in
the lab runner like a scenario; the runner puts the bench's folder on the
import path, so `from lab_bench.figures import …` works there. Modules:
figures (describing and printing figures), rounds (waits that do not fail,
a clean slate between rounds), usage (CPU and memory from /proc), cost (the
CPU of a program and its wineserver, idle crowds, process lists counted
through Wine's relay trace), free_window (how long a matched app ran
free), file_events (fanotify on a folder), log_tail (a log read as it
grows). Nothing here passes or fails on a number."""
