"""vidiz-ovuv.exe --doctor next to other things: a hanging keep-alive
query that the doctor abandons after 8 s (a missing task, and no window of
its own meanwhile), and a doctor run beside a running tray, which it
neither refuses nor disturbs; both write the same log."""

import time

from lab import check, check_equal, check_run, wait_for
from lab.doctor import CROSS, healthy, passing_lines, report, run_doctor
from lab.tray import (ICON_GREEN, TRAY, WINDOW_CLASS, icon_colour, log_messages, start_tray,
                      wait_icon)

TIMEOUT = 300
# Six system commands per doctor run, each within 8 s: on two cores four
# of these beside each other made cmd.exe starts miss that limit.
PROCESSORS = 2


def tray_window_found(lab):
    r = lab.run("inspector.exe", ["window", WINDOW_CLASS], timeout=30)
    return " found=1 " in r.text + " "


def scenario(lab):
    with lab.case("healthy set-up"):
        # Far enough ahead that the real clock gives the same count all day.
        healthy(lab, time.strftime("%Y-%m-%d", time.gmtime(time.time() + 40 * 86400)))
        days_left = 40

    with lab.case("a hanging keep-alive query is abandoned after 8 s: task missing"):
        lab.fakes.schtasks(delay_ms=15000)
        proc = lab.start(TRAY, ["--doctor"])
        wait_for(lambda: lab.fakes.calls("schtasks"), 60, "the keep-alive query")
        # While the doctor waits for schtasks it shows no window.
        check(not tray_window_found(lab), "a tray window exists while the doctor runs")
        r = proc.wait(120)
        lab.fakes.schtasks()
        want = passing_lines(days=days_left)
        want[4] = f"keep-alive : task MISSING {CROSS} (run install-keepalive.cmd)"
        check_equal((r.text, r.exit_code), (report(want), 1), r.describe())
        check(r.seconds >= 8, f"the doctor ended after {r.seconds:.1f} s, before the time-out")

    with lab.case("a doctor run beside a running tray leaves the tray undisturbed"):
        tray = start_tray(lab)
        wait_icon(lab, ICON_GREEN, 60, "before")
        before = log_messages(lab)
        r = run_doctor(lab)
        check_run(r, report(passing_lines(days=days_left)), 0)
        check(tray.running(), "the tray ended")
        check(tray_window_found(lab), "the tray's window is gone")
        check_equal(icon_colour(lab, "after"), ICON_GREEN, "icon after the doctor")
        # Still the one instance: a plain start is refused by it.
        check_run(lab.run(TRAY), "vidiz-ovuv is already running\n", 0)
        new = log_messages(lab)[len(before):]
        doctor_lines = [m for m in new if m.startswith("[doctor] ")]
        check_equal(doctor_lines, [f"[doctor] {line}" for line in
                                   passing_lines(days=days_left)], "doctor log lines")
        others = [m for m in new if not m.startswith("[doctor] ")]
        check(not any(m.startswith(("PANIC", "wndproc:", "vidiz-ovuv started")) for m in others),
              f"the tray logged {others!r}")
