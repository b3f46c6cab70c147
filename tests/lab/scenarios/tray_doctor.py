"""vidiz-ovuv.exe --doctor: all fifteen checks passing (RESULT 0, exit 0,
the fifteen log lines, the last reg query left in doctor-tmp.txt), then the
tunnel line's failing verdicts against the fake endpoints. The other
checks are in the other tray_doctor_* scenarios."""

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check
from lab.doctor import (CROSS, DOCTOR_TMP, Change, check_rows, expect_report,
                        healthy_with_clock, passing_lines, program_file)
from lab.policies import BLOCKED
from lab.state import DASH, pin
from lab.tray import log_messages

TIMEOUT = 300
# Six system commands per doctor run, each within 8 s: on two cores four
# of these beside each other made cmd.exe starts miss that limit.
PROCESSORS = 2



def endpoints(do):
    return Change(lambda lab: [do(endpoint) for endpoint in lab.endpoints],
                  lambda lab: lab.endpoints.reset())


ROWS = [
    # (case, change, {line index: expected line})
    ("OFFLINE", endpoints(lambda ep: ep.refuse()),
     {0: f"tunnel     : OFFLINE {DASH} checker unreachable {CROSS}"}),
    ("WRONG EXIT IP with nothing pinned",
     Change(lambda lab: pin(lab, None), lambda lab: pin(lab, DEFAULT_TUNNEL_IP)),
     {0: f"tunnel     : WRONG EXIT IP {DEFAULT_TUNNEL_IP} (expected ) {CROSS}"}),
    ("WRONG EXIT IP against the pinned one", endpoints(lambda ep: ep.answer(DEFAULT_RAW_IP)),
     {0: f"tunnel     : WRONG EXIT IP {DEFAULT_RAW_IP} (expected {DEFAULT_TUNNEL_IP}) {CROSS}"}),
]


def scenario(lab):
    clock = healthy_with_clock(lab)

    with lab.case("all fifteen lines pass: RESULT 0, exit 0, the lines logged"):
        before = len(log_messages(lab))
        expect_report(lab, passing_lines(), env=clock.env())
        new = log_messages(lab)[before:]
        check(new == [f"[doctor] {line}" for line in passing_lines()], f"log lines: {new!r}")
        # The last command was Brave's query under HKCU.
        tmp = program_file(lab, DOCTOR_TMP).read_bytes().decode("utf-8", "replace")
        check("HKEY_CURRENT_USER\\Software\\Policies\\BraveSoftware\\Brave" in tmp
              and BLOCKED in tmp, f"{DOCTOR_TMP}: {tmp!r}")

    check_rows(lab, ROWS, env=clock.env())
