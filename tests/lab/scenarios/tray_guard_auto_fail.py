"""An auto-enable whose tunnel never shows the pinned exit IP: the apps it
froze, those that joined while it verified (a claude-code node.exe
read directly) and one started after it gave up all stay frozen, and it
ends with the exact log line after 60 s. Its network defaults check runs
before the tunnel is started."""

from lab import check, check_equal, wait_for
from lab.guard import (APPS_AUTO_ENABLING, NOT_UP_FROZEN, VERIFIED, dump_log, is_frozen,
                       read_intent, start_app_frozen_early, start_guard, suspended_line,
                       wait_frozen)
from lab.tray import log_messages, wait_log

TIMEOUT = 240

# The tunnel comes up, but its exit IP is never this one.
UNREACHED_PIN = "192.0.2.1"


def scenario(lab):
    # Closing off: a detected app goes straight to the auto-enable.
    start_guard(lab, pinned=UNREACHED_PIN, close_while_off=False)

    with lab.case("the first app is frozen, the defaults checked, the tunnel started"):
        first = start_app_frozen_early(lab, "claude.exe", ["--first"])
        wait_log(lab, APPS_AUTO_ENABLING, 10)
        wait_log(lab, suspended_line(first.pid), 10)
        wait_frozen(lab, first, 10)
        wait_for(lambda: read_intent(lab) == "on", 10, "\"on\" in proxy-state.txt")
        check(lab.tunnel.wait_connections(1, 40), "the tunnel task did not start sing-box")
        log = log_messages(lab)
        start = log.index(APPS_AUTO_ENABLING)
        defaults = [i for i, m in enumerate(log) if m.startswith("[defaults] ")]
        check(defaults and start < defaults[0] < log.index("start: schtasks /Run"),
              f"the defaults check between the freeze and the tunnel start: {log[start:]}")

    with lab.case("a node.exe claude-code started while it verifies is frozen too"):
        # Read directly, it may be frozen before its first beat.
        node = start_app_frozen_early(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])
        wait_log(lab, suspended_line(node.pid), 10)
        wait_frozen(lab, node, 10)

    with lab.case("after 60 s: the exact line, and both stay frozen"):
        wait_log(lab, NOT_UP_FROZEN, 80)
        check(VERIFIED not in log_messages(lab), "verified")
        check(is_frozen(lab, first) and is_frozen(lab, node), "an app thawed")
        check_equal(read_intent(lab), "on", "the intent stays on")

    with lab.case("an app started after it gave up is frozen as well"):
        late = start_app_frozen_early(lab, "claude.exe", ["--late"])
        wait_log(lab, suspended_line(late.pid), 20)
        wait_frozen(lab, late, 10)
        check(is_frozen(lab, first) and is_frozen(lab, node), "an earlier app thawed")
        check_equal(log_messages(lab).count(APPS_AUTO_ENABLING), 1, "auto-enables")
        check(not [m for m in log_messages(lab) if m.startswith("PANIC")], "a PANIC line")
    dump_log(lab)
