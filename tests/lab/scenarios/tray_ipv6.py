"""The exit seen over IPv6 too, in the tray: with the pinned IPv6 exit
answering (in another spelling) the icon is green and a matched app runs;
an IPv6 exit that is not the pinned one is a bypass: the icon turns red,
the app is frozen (closing is off, so the guard holds it as for a raw
exit) and the doctor names the bypass and ends with 1; once the IPv6 path
is gone the icon is green again and the app thaws. With ipv6_check off an
IPv6 exit is not asked for at all, and the doctor says the check is off."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal
from lab.doctor import CROSS, TICK, run_doctor
from lab.endpoints_v6 import DEFAULT_RAW_IPV6
from lab.guard import dump_log, start_app, start_guard, wait_beating, wait_frozen, write_settings
from lab.state import DASH, pin_ipv6
from lab.tray import ICON_GREEN, ICON_RED, log_messages, wait_icon

TIMEOUT = 420

TUNNEL_IPV6 = "2001:db8:77::1"


def scenario(lab):
    v6 = lab.endpoints_v6
    pin_ipv6(lab, TUNNEL_IPV6)
    v6.answer("2001:DB8:77:0::1")
    tray = start_guard(lab, tunnel=True, intent="on", close_while_off=False,
                       enforce_defaults=False)

    with lab.case("the pinned IPv6 exit, in another spelling: green, the app runs"):
        wait_icon(lab, ICON_GREEN, 60, "pinned-ipv6")
        app = start_app(lab, "claude.exe")
        time.sleep(3)
        wait_beating(lab, app, 10)

    with lab.case("an IPv6 exit that is not the pinned one: red, the app frozen"):
        v6.answer(DEFAULT_RAW_IPV6)
        appeared = time.monotonic()
        wait_frozen(lab, app, 60)
        lab.log(f"IPv6 path to the app frozen: {time.monotonic() - appeared:.1f} s")
        wait_icon(lab, ICON_RED, 30, "ipv6-bypass")
        lab.log(f"IPv6 path to the red icon: {time.monotonic() - appeared:.1f} s")

    with lab.case("the doctor names the IPv6 bypass and ends with 1"):
        r = run_doctor(lab)
        line = (f"ipv6       : BYPASS {DASH} exit {DEFAULT_RAW_IPV6} leaves past the tunnel "
                f"(pinned {TUNNEL_IPV6}) {CROSS}")
        lines = r.text.splitlines()
        lab.log("doctor: " + " | ".join(lines[:3]))
        check(line in lines, f"no IPv6 bypass line in {lines[:3]}")
        check_equal(lines[0], f"tunnel     : UP {DASH} exit {DEFAULT_TUNNEL_IP} matches pinned IP "
                              f"{TICK}", "the IPv4 line")
        check_equal(r.exit_code, 1, "exit code")
        check(app.running() and not lab.fakes.is_beating(app.pid), "the app thawed meanwhile")

    with lab.case("the IPv6 path gone: green again, the app thaws"):
        v6.none()
        wait_beating(lab, app, 60)
        wait_icon(lab, ICON_GREEN, 30, "no-ipv6-path")

    with lab.case("ipv6_check off: no IPv6 lookups, the app runs, the doctor says so"):
        write_settings(lab, close_while_off=False, enforce_defaults=False, ipv6_check=False)
        time.sleep(12)  # past the checker's next cycle, which takes the setting up
        v6.reset_count()
        v6.answer(DEFAULT_RAW_IPV6)
        time.sleep(35)  # longer than a bypass takes to be seen
        check_equal(v6.request_count, 0, "IPv6 requests while the check is off")
        check(app.running() and lab.fakes.is_beating(app.pid), "the app was frozen")
        wait_icon(lab, ICON_GREEN, 10, "ipv6-check-off")
        r = run_doctor(lab)
        line = f"ipv6       : not checked {DASH} ipv6_check is off {TICK}"
        check(line in r.text.splitlines(), f"no line {line!r}")
        check_equal(v6.request_count, 0, "IPv6 requests of the doctor")
        check(not [m for m in log_messages(lab) if m.startswith("PANIC")], "a PANIC line")
        check(tray.running(), "the tray runs on")
    dump_log(lab)
