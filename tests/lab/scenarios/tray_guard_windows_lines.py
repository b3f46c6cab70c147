"""Long command lines and apps out of the tray's reach: a claude-code
node.exe with a 20 Ki-character command line is closed within a pass, a
second one 2 s after the first too, and one started while nothing is
verified (the icon amber) is frozen within a pass and stays frozen until
the exit IP is; a claude.exe that the tray cannot close or freeze (as an
elevated one) is named in the log once and by the doctor, which then
reports an issue. The lab's margin is 0.5 s."""

import time

from lab import check, check_equal
from lab.guard import (ELEVATED_ACCESS, Lifetimes, closed_within, frozen_within, is_frozen,
                       launch_app, restart_tray, start_app_frozen_early, start_guard,
                       start_locked_app, wait_beating)
from lab.state import DASH, set_tunnel
from lab.tray import TRAY, log_messages, wait_log

TIMEOUT = 300
# The doctor's checks start system commands back to back.
PROCESSORS = 2
MARGIN_MS = 500
# 20480 characters, 40960 bytes of command line.
LONG = "Y" * 20480


def elevated_log_line(pid):
    return (f"[guard] claude.exe pid {pid} runs elevated {DASH} the guard cannot close or "
            "freeze it")


def scenario(lab):
    # A process query answers after a second, as a real PowerShell's start
    # takes (longer on a busy machine).
    lab.fakes.set(powershell__cim_delay_ms=1000)
    tray = start_guard(lab, ask_keep_closed=False, enforce_defaults=False)

    with lab.case("a claude.exe out of the tray's reach is named once, and by the doctor"):
        app = start_locked_app(lab, "claude.exe", ["--elevated"], ELEVATED_ACCESS)
        wait_log(lab, elevated_log_line(app.pid), 15)
        time.sleep(3)  # thirty passes more
        check_equal(log_messages(lab).count(elevated_log_line(app.pid)), 1, "times named")
        check(app.running(), "the tray could end it after all: nothing was staged")
        r = lab.run(TRAY, ["--doctor"], timeout=120)
        check_equal(r.exit_code, 1, f"the doctor's exit code ({r.describe()})")
        lines = r.text.splitlines()
        check(len(lines) >= 2, f"the doctor's output: {r.text!r}")
        check_equal(lines[-2], f"elevated   : claude.exe pid {app.pid} runs elevated {DASH} the "
                    "guard cannot close or freeze it \u2717 (start it without admin rights)",
                    "the doctor's line")
        lab.kill_from_unix("claude.exe")

    with lab.case("a 20 Ki-character claude-code line alone is closed within a pass"):
        watch = Lifetimes(lab, "node.exe")
        launch_app(lab, "node.exe", ["claude-code", LONG])
        closed_within(lab, watch, MARGIN_MS, "the node.exe with a 20 Ki line")

    with lab.case("a second one 2 s after the first is closed within a pass too"):
        watch = Lifetimes(lab, "node.exe", count=2)
        launch_app(lab, "node.exe", ["claude-code", "--first", LONG])
        time.sleep(2)
        launch_app(lab, "node.exe", ["claude-code", "--second", LONG])
        spans = watch.spans_ms()
        lab.log(f"the two long-line node.exe ran {spans} ms")
        check(len(spans) == 2 and None not in spans, f"not timed: {spans}")
        check(max(s or 0 for s in spans) <= MARGIN_MS, f"ran {spans} ms before they were closed")

    with lab.case("one started while nothing is verified is frozen within a pass until it is"):
        # Every probe now takes 45 s: each endpoint drips its reply.
        for endpoint in lab.endpoints:
            endpoint.drip("192.0.2.9", interval=1.0)
        set_tunnel(lab, True)
        tray = restart_tray(lab, tray, intent="on")
        app = start_app_frozen_early(lab, "node.exe", ["claude-code", "--amber", LONG])
        frozen_within(lab, app, MARGIN_MS, "the node.exe with a 20 Ki line while amber")
        time.sleep(12)  # past the spacing of two process queries
        check(is_frozen(lab, app), "it runs before the exit IP was verified")
        lab.endpoints.reset()
        wait_beating(lab, app, 60)
        lab.taskkill("node.exe")
