"""The lab's own rules for Wine's faults: which outcomes are Wine's and so
get one rerun, and that a program's own failure never does. The runs here
are made up; their reruns are taken out of the summary again, so that only
real ones reach tools/test's list."""

from lab import check, check_equal, wine_faults
from lab.wine import Result

TIMEOUT = 120

LD_SO = (b"Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion "
         b"`i < nloaded' failed!\n")


def result(exit_code, stdout=b"", stderr=b"", seconds=0.0):
    return Result(["x.exe"], exit_code, stdout, stderr, seconds, None)


# (case, program, outcome, wrote files, the signature or None)
ROWS = [
    ("the loader's fault at exit", "tray-lab-driver.exe", result(127, stderr=LD_SO, seconds=3.9),
     False, "ld.so inconsistency (dl-fini.c)"),
    ("the loader's fault after the program's own output", "cmd.exe",
     result(127, b"done\r\n", b"a warning\r\n" + LD_SO), True, "ld.so inconsistency (dl-fini.c)"),
    ("exit code 127 without the loader's line", "vidiz-ovuv.exe", result(127), False, None),
    ("the loader's line with another exit code", "core-driver.exe", result(0, stderr=LD_SO),
     False, None),
    ("a silent exit 1 at once", "inspector.exe", result(1, seconds=0.0), False,
     "silent start failure"),
    ("a silent exit 1 of the tray at once", "vidiz-ovuv.exe", result(1, seconds=0.3), False,
     "silent start failure"),
    ("a silent exit 1 that took its time", "vidiz-ovuv.exe", result(1, seconds=1.6), False, None),
    ("an exit 1 that said a word", "quillon-watch.exe",
     result(1, stderr=b"quillon-watch: start-up failed (out of memory?)\n"), False, None),
    ("an exit 1 with output", "inspector.exe", result(1, b"window class=X found=0\n"), False, None),
    ("a silent exit 1 that wrote a log line", "vidiz-ovuv.exe", result(1), True, None),
    ("a silent exit 1 of a program that may end so", "cmd.exe", result(1), False, None),
    ("a silent exit 1 of a fake", "schtasks.exe", result(1), False, None),
    ("a silent exit 1 of the fake taskkill, which always prints", "taskkill.exe",
     result(1, seconds=0.0), False, "silent start failure"),
    ("killed at its deadline", "core-driver.exe", result(None), False, None),
]


def scenario(lab):
    for name, program, outcome, wrote, expected in ROWS:
        with lab.case(name):
            check_equal(wine_faults.signature(program, outcome, wrote), expected, "signature")

    def attempts(*outcomes):
        """A step whose runs end as outcomes say, one after the other."""
        left = list(outcomes)
        made = []

        def attempt():
            made.append(left.pop(0))
            return made[-1]
        return attempt, made

    reruns = len(lab.reruns)
    with lab.case("a Wine fault reruns the step once, after its preparation"):
        attempt, made = attempts(result(127, stderr=LD_SO), result(0, b"ok\n"))
        prepared = []
        got = lab._step("tray-lab-driver.exe stop", "tray-lab-driver.exe", None, attempt,
                        lambda: prepared.append(len(made)))
        check_equal((len(made), got.stdout, prepared), (2, b"ok\n", [1]), "runs, result, preparation")
        check_equal(lab.reruns[reruns:],
                    ["ld.so inconsistency (dl-fini.c): tray-lab-driver.exe stop "
                     "[case 'a Wine fault reruns the step once, after its preparation']"], "reruns")

    with lab.case("a second fault is not run a third time"):
        before = len(lab.reruns)
        attempt, made = attempts(result(1), result(1), result(0))
        got = lab._step("inspector.exe window X", "inspector.exe", None, attempt, None)
        check_equal((len(made), got.exit_code), (2, 1), "runs, exit code")
        check(lab.reruns[-1].endswith("(the rerun too: not run a third time) "
                                      "[case 'a second fault is not run a third time']"),
              f"reruns: {lab.reruns[before:]}")

    with lab.case("a program's own failure is never run again"):
        before = len(lab.reruns)
        attempt, made = attempts(result(1, stderr=b"CreateWindowExW failed\n"), result(0))
        got = lab._step("vidiz-ovuv.exe", "vidiz-ovuv.exe", None, attempt, None)
        check_equal((len(made), got.exit_code, lab.reruns[before:]), (1, 1, []),
                    "runs, exit code, reruns")

    # Made up on purpose: not for the summary.
    del lab.reruns[reruns:]
