"""Wine's own faults, told apart from the programs' by their signatures.

A signature names a way in which Wine itself, not the program, ended a run.
The lab runs such a step once more (never a third time) and reports every
rerun in the scenario's summary. An outcome that a program can produce on
its own never matches a signature, so a product fault is never retried.

Seen in the lab's logs (build/host/lab/out/*/lab.log and logs/*.stderr):
- exit code 127 with "Inconsistency detected by ld.so: dl-fini.c: 87:
  _dl_fini: Assertion ... failed!" on standard error: the Unix loader's exit
  handlers tripped over a library another thread was loading. It comes after
  the Windows process ended, so the program's exit code is lost with it;
- exit code 1 within a fraction of a second, with nothing on standard output
  or standard error and nothing written anywhere else: Wine gave up on a new
  process before the program ran (seen from inspector.exe in 0.0 s while
  eight new prefixes were being filled, and from the fake taskkill.exe).
"""

import re

# Programs that never end with exit code 1 without a line on standard output
# or standard error (the fake sing-box.exe never ends by itself at all; the
# fake taskkill.exe prints a result on every path): for them a silent exit 1
# cannot be their own outcome. Wine's tools, the other fakes and launch.exe
# (which passes on any child's code) do end so, and are never taken for a
# start failure.
SPEAK_ON_FAILURE = frozenset({"quillon-watch.exe", "vidiz-ovuv.exe", "core-driver.exe",
                              "inspector.exe", "tray-lab-driver.exe", "sing-box.exe",
                              "taskkill.exe"})
# A start failure ends the run before the program's own code; under load the
# lab saw 0.0 s, and a program's own work takes longer than this.
START_FAILURE_SECS = 1.5
LD_SO_EXIT_CODE = 127

_LD_SO = re.compile(rb"^Inconsistency detected by ld\.so: ([\w.-]+): \d+: ", re.MULTILINE)


def program_name(exe: str) -> str:
    """The file name of a program as the lab names it, in lower case."""
    return exe.replace("\\", "/").rsplit("/", 1)[-1].lower()


def signature(program: str, result, wrote_files: bool) -> str | None:
    """The name of the Wine fault that ended this run, or None when the
    outcome may be the program's own. program: its file name in lower case;
    wrote_files: a log or state file changed during the run."""
    if result.timed_out:
        return None
    loader = _LD_SO.search(result.stderr)
    if result.exit_code == LD_SO_EXIT_CODE and loader:
        return f"ld.so inconsistency ({loader.group(1).decode()})"
    if (program in SPEAK_ON_FAILURE and result.exit_code == 1 and not result.stdout
            and not result.stderr and result.seconds < START_FAILURE_SECS and not wrote_files):
        return "silent start failure"
    return None
