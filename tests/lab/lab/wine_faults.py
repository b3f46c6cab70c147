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
  eight new prefixes were being filled, from the fake taskkill.exe, and from
  launch.exe). With Wine's error channel on, its cause showed: "failed to
  map the shared user data: c0000018", the loader's heap over 0x7ffe0000,
  which the lab now keeps from happening by starting Wine without address
  randomization (wine.WINE); the rule stays for what else may end a start
  so. A look-alike that is no start failure: a program that
  TerminateProcess(…, 1) ended while it waited on an object; nothing in the
  lab ends its own steps' programs so.
"""

import re

# A start failure ends the run before the program's own code; under load the
# lab saw 0.0 s, and a program's own work takes longer than this.
START_FAILURE_SECS = 1.5
LD_SO_EXIT_CODE = 127

_LD_SO = re.compile(rb"^Inconsistency detected by ld\.so: ([\w.-]+): \d+: ", re.MULTILINE)


def program_name(exe: str) -> str:
    """The file name of a program as the lab names it, in lower case."""
    return exe.replace("\\", "/").rsplit("/", 1)[-1].lower()


def speaks_on_failure(target: str | None, lab_folder: str, product_programs,
                      system_fakes) -> bool:
    """Whether the program a step runs prints a line on every path that ends
    with a non-zero exit code: every program of the lab's own folder
    (lab_folder), the fakes it put where Windows keeps the system tools
    (system_fakes: their Windows paths), and the product programs wherever
    they run from (product_programs: file names). Wine's own tools, named
    bare or by path, may end silently with exit code 1 by themselves."""
    if not target or not re.match(r"^[A-Za-z]:\\", target):
        return False
    path = target.replace("/", "\\").lower()
    folder, _, name = path.rpartition("\\")
    return (folder == lab_folder.rstrip("\\").lower()
            or name in {p.lower() for p in product_programs}
            or path in {f.lower() for f in system_fakes})


def signature(speaks: bool, result, wrote_files: bool) -> str | None:
    """The name of the Wine fault that ended this run, or None when the
    outcome may be the program's own. speaks: the program prints a line on
    every failure of its own (speaks_on_failure); wrote_files: a log or
    state file changed during the run. Wine's debug lines (result.wine_debug)
    are Wine's, not the program's, and do not count as its words."""
    if result.timed_out:
        return None
    loader = _LD_SO.search(result.stderr)
    if result.exit_code == LD_SO_EXIT_CODE and loader:
        return f"ld.so inconsistency ({loader.group(1).decode()})"
    if (speaks and result.exit_code == 1 and not result.stdout and not result.stderr
            and result.seconds < START_FAILURE_SECS and not wrote_files):
        return "silent start failure"
    return None
