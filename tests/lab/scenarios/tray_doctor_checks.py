"""vidiz-ovuv.exe --doctor, the two network defaults one row at a time:
netsh's verdicts through the fake netsh, browser policies as real values
of the Wine registry read by Wine's reg.exe (a policy only under HKCU
counts)."""

from lab.doctor import CROSS, Change, check_rows, healthy_with_clock
from lab.policies import BLOCKED, HKCU, HKLM, set_policy
from lab.state import DASH

TIMEOUT = 300
# Six system commands per doctor run, each within 8 s: on two cores four
# of these beside each other made cmd.exe starts miss that limit.
PROCESSORS = 2



def policy(hive, browser, data, back):
    return Change(lambda lab: set_policy(lab, hive, browser, data),
                  lambda lab: set_policy(lab, hive, browser, back))


def netsh(provider, exit_code=0):
    return Change(lambda lab: lab.fakes.netsh(provider, exit_code=exit_code),
                  lambda lab: lab.fakes.netsh("bbr2"))


def only_under_hkcu(browser):
    def do(lab):
        set_policy(lab, HKLM, browser, None)
        set_policy(lab, HKCU, browser, BLOCKED)

    def undo(lab):
        set_policy(lab, HKCU, browser, None)
        set_policy(lab, HKLM, browser, BLOCKED)
    return Change(do, undo)


LEAKS = f"LEAKS REAL IP {DASH} apply tuning {CROSS}"

ROWS = [
    # (case, change, {line index: expected line})
    ("CUBIC", netsh("cubic"),
     {7: f"tcp cc     : CUBIC {DASH} apply tuning (tray menu \u2192 Apply tuning) {CROSS}"}),
    ("BBR2 in upper case", netsh("BBR2"), {}),
    ("netsh unreadable", netsh("bbr2", exit_code=1),
     {7: f"tcp cc     : unknown (netsh unreadable) {CROSS}"}),
    ("Edge leaking", policy(HKLM, "Edge", None, BLOCKED), {9: f"webrtc Edge  : {LEAKS}"}),
    ("Chrome with another value", policy(HKLM, "Chrome", "default", BLOCKED),
     {8: f"webrtc Chrome: {LEAKS}"}),
    ("a policy only under HKCU counts as blocked", only_under_hkcu("Edge"), {}),
]


def scenario(lab):
    clock = healthy_with_clock(lab)

    check_rows(lab, ROWS, env=clock.env())
