#!/usr/bin/env bash
# Runs one libFuzzer harness for a given time (and at most a given number of
# executions): it reads its seed corpus from the repository, keeps the inputs
# it finds in a working corpus under the build folder (so the seeds stay as
# they are), and writes any crashing input to the artifacts folder there.
# Exits non-zero on a crash, a leak, a time-out, running out of memory or any
# sanitizer report.
# Usage: run_harness.sh <harness binary> <seed folder> <work folder> <seconds> [<max runs>]
# A file <seed folder>.options may add libFuzzer flags for that harness.
set -uo pipefail
bin=$1 seeds=$2 work=$3 seconds=$4 runs=${5:--1}
name=$(basename "$bin")
if [ ! -x "$bin" ]; then
  echo "$name: not built (cmake --preset fuzz && cmake --build build/fuzz, or tools/fuzz)" >&2
  exit 1
fi
mkdir -p "$work/corpus" "$work/artifacts"
# Flags of this harness alone, from <seeds>.options (words, # comments).
flags=()
if [ -f "$seeds.options" ]; then
  read -r -a flags < <(sed 's/#.*//' "$seeds.options" | tr '\n' ' ')
fi
log="$work/last-run.log"
start=$(date +%s)
# One input may take at most 10 s: a hang is a fault like a crash.
"$bin" -max_total_time="$seconds" -runs="$runs" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "${flags[@]}" "$work/corpus" "$seeds" >"$log" 2>&1
rc=$?
elapsed=$(( $(date +%s) - start ))
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
units=$(find "$work/corpus" -type f | wc -l)
# A report that did not end the run still fails it.
if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|==ERROR: libFuzzer|property does not hold' "$log"; then
  echo "$name: FAILED (exit $rc) after ${elapsed}s; log $log" >&2
  grep -E 'ERROR|runtime error|SUMMARY|property does not hold|Test unit written' "$log" | head -n 20 >&2
  exit 1
fi
printf '%-28s %12s executions in %5ss (%s/s), %s inputs in the working corpus, no crash, leak or report\n' \
  "$name" "${execs:-?}" "$elapsed" "${rate:-?}" "$units"
