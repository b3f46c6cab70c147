"""The lab's writes of the browsers' WebRTC policy: a reg.exe run that hung
or failed fails the case at once, and is not remembered as done, so that
the next row writes the value again instead of trusting it. The runs here
are made up (a stand-in for the lab's run); nothing is started."""

from lab import CheckFailed, check, check_equal
from lab.policies import BLOCKED, HKLM, set_policy
from lab.wine import Result

TIMEOUT = 120


class MadeUpRuns:
    """Stands in for the lab where set_policy runs reg.exe: each run ends
    with the next exit code of the list (None: killed at its deadline)."""

    def __init__(self, exit_codes):
        self.exit_codes = list(exit_codes)
        self.calls = []

    def run(self, exe, args, **_):
        self.calls.append([exe, *args])
        code = self.exit_codes.pop(0)
        return Result([exe, *args], code, b"", b"", 60.0 if code is None else 0.1, None)


# (case, the data written, reg.exe's exit code, whether the write fails the
# case)
ROWS = [
    ("a delete that hung", None, None, True),
    ("a delete that reg refused", None, 5, True),
    ("a delete of a value that is not there", None, 1, False),
    ("a delete that worked", None, 0, False),
    ("an add that hung", BLOCKED, None, True),
    ("an add that worked", BLOCKED, 0, False),
]


def scenario(lab):
    for name, data, exit_code, fails in ROWS:
        with lab.case(f"{name}: {'fails the case' if fails else 'done'}"):
            runs = MadeUpRuns([exit_code, 0])
            try:
                set_policy(runs, HKLM, "Edge", data)
                failed = False
            except CheckFailed:
                failed = True
            check_equal(failed, fails, "the write failed the case")
            # The same write again: run anew only when the first did not take.
            set_policy(runs, HKLM, "Edge", data)
            check_equal(len(runs.calls), 2 if fails else 1, "reg.exe runs")
            check(all(call[0] == "reg" and "WebRtcIPHandling" in call for call in runs.calls),
                  f"the runs: {runs.calls}")
