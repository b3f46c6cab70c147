"""The DNS watch: while the intent is "off" every guard pass looks into the
resolver cache (a fake dnsapi.dll with hundreds of names); a new name under
a watched domain switches the proxy on through the auto-enable, freezing
nothing; several such names make one auto-enable, also with the setting
auto_enable off; with dns_watch off, or the intent "on" while the tunnel
looks down, the resolver is not asked at all."""

import time

from lab import check, check_equal, wait_for
from lab.guard import (DNS_AUTO_ENABLING, DNS_BUSY, VERIFIED, dump_log, read_intent, restart_tray,
                       start_guard, write_intent, write_settings)
from lab.state import set_tunnel
from lab.tray import log_messages, wait_log

TIMEOUT = 240

OTHER_NAMES = [f"host{i}.example.org" for i in range(400)]


def resolver_calls(lab):
    return len(lab.fakes.calls("dnsapi"))


def check_not_asked(lab, seconds, what):
    # One call may still be under way when the condition starts.
    before = resolver_calls(lab)
    time.sleep(seconds)
    check(resolver_calls(lab) - before <= 1, f"{what}: the resolver was asked "
          f"{resolver_calls(lab) - before} times in {seconds} s")


def scenario(lab):
    lab.install_dnsapi()
    lab.fakes.dns_cache(OTHER_NAMES)
    tray = start_guard(lab, dns_watch=False, enforce_defaults=False)

    with lab.case("dns_watch off: the resolver is not asked"):
        time.sleep(3)
        check_equal(resolver_calls(lab), 0, "resolver calls")

    with lab.case("dns_watch on: every pass asks; 400 other names start nothing"):
        write_settings(lab, enforce_defaults=False)
        wait_for(lambda: resolver_calls(lab) >= 10, 15, "ten resolver calls")
        time.sleep(2)
        check(DNS_AUTO_ENABLING not in log_messages(lab), "auto-enabled")

    with lab.case("the intent on while the tunnel looks down: the resolver is not asked"):
        write_intent(lab, "on")
        time.sleep(1)
        check_not_asked(lab, 3, "intent on")
        write_intent(lab, "off")
        wait_for(lambda: resolver_calls(lab) >= 1, 5, "the watch back with the intent off")

    with lab.case("a new watched name in capitals, as a subdomain, switches the proxy on"):
        lab.fakes.clear_calls()
        # Last of 401 entries: every entry is looked at.
        lab.fakes.dns_cache(OTHER_NAMES + ["API.CLAUDE.AI"])
        wait_log(lab, DNS_AUTO_ENABLING, 10)
        wait_for(lambda: read_intent(lab) == "on", 10, "\"on\" in proxy-state.txt")
        wait_for(lambda: lab.fakes.calls("schtasks") == ["schtasks /Run /TN sing-box-tun"], 20,
                 "the tunnel task started")
        wait_log(lab, VERIFIED, 30)
        check(not [m for m in log_messages(lab) if m.startswith("suspended pid")], "froze something")
        check_not_asked(lab, 2, "once on")

    with lab.case("several matching names make one auto-enable, with auto_enable off too"):
        set_tunnel(lab, False)
        write_settings(lab, auto_enable=False, enforce_defaults=False)
        lab.fakes.dns_cache(OTHER_NAMES[:50] + ["a.claude.ai", "B.Anthropic.COM", "x.claude.ai.cdn.example"])
        before = log_messages(lab).count(DNS_AUTO_ENABLING)
        tray = restart_tray(lab, tray)
        wait_log(lab, DNS_AUTO_ENABLING, 15, before + 1)
        time.sleep(4)
        check_equal(log_messages(lab).count(DNS_AUTO_ENABLING), before + 1, "auto-enables")
        check(DNS_BUSY not in log_messages(lab), "a second request met the first")
        wait_log(lab, VERIFIED, 30, 2)
    dump_log(lab)
