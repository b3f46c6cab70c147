"""vidiz-ovuv.exe --doctor, the lines read from the program folder's
files: the bypass domains in config.json (raw text, exact letter case),
and the renewal line of renew-deadline.txt at its edges, with the doctor's
clock standing still at a chosen instant (libfaketime, no hook in the
product) so that the distance to the deadline is exact to the second."""

from lab.doctor import (CONFIG, CONFIG_WITH_BYPASS, CROSS, NOW, RENEW_DEADLINE, TICK, Change,
                        check_rows, expect_report, healthy_with_clock, passing_lines,
                        program_file)
from lab.state import DASH

TIMEOUT = 300
# Six system commands per doctor run, each within 8 s: on two cores four
# of these beside each other made cmd.exe starts miss that limit.
PROCESSORS = 2

NOT_IN_CONFIG = f"wu/onedrive bypass: NOT in config {CROSS}"


def config(text):
    def do(lab):
        path = program_file(lab, CONFIG)
        if text is None:
            path.unlink()
        else:
            path.write_text(text)
    return Change(do, lambda lab: program_file(lab, CONFIG).write_text(CONFIG_WITH_BYPASS))


BYPASS_ROWS = [
    # (case, change, {line index: expected line})
    ("only one bypass domain in the config", config('{"domain_suffix": ["windowsupdate.com"]}'),
     {11: NOT_IN_CONFIG}),
    ("the bypass domains in other letter case",
     config('{"domain_suffix": ["WindowsUpdate.com", "API.OneDrive.com"]}'), {11: NOT_IN_CONFIG}),
    ("no config.json", config(None), {11: NOT_IN_CONFIG}),
]

RENEWAL_ROWS = [
    # (case, the doctor's clock, renew-deadline.txt or None, expected renewal line)
    ("RENEW NOW at exactly 432000 s", "2026-03-10 00:00:00", "2026-03-15",
     f"renewal    : 6 days left {DASH} RENEW NOW {CROSS}"),
    ("one second more than five days is fine", "2026-03-09 23:59:59", "2026-03-15",
     f"renewal    : 6 days left {TICK}"),
    ("TERM ENDED once 00:00 UTC of the day passed", "2026-03-15 09:30:00", "2026-03-15",
     f"renewal    : TERM ENDED {DASH} the IP is likely gone; renew NOW {CROSS}"),
    ("no renew-deadline.txt is no issue", NOW, None,
     f"renewal    : no renew-deadline.txt {DASH} countdown disabled {TICK}"),
]


def scenario(lab):
    clock = healthy_with_clock(lab)

    check_rows(lab, BYPASS_ROWS, env=clock.env())

    for name, now, deadline, line in RENEWAL_ROWS:
        with lab.case(name):
            path = program_file(lab, RENEW_DEADLINE)
            clock.freeze(now)
            if deadline is None:
                path.unlink(missing_ok=True)
            else:
                path.write_text(deadline + "\n")
            want = passing_lines()
            want[12] = line
            expect_report(lab, want, env=clock.env())
