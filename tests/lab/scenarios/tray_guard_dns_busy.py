"""Watched names that meet an auto-enable already holding action_busy are
remembered: they do not switch the proxy on later in the same off period,
only a name not seen before does. The first auto-enable, started by the
DNS watch without connectivity, freezes nothing and ends with "nothing was
suspended"."""

import time

from lab import check, check_equal, wait_for
from lab.guard import (DNS_AUTO_ENABLING, DNS_BUSY, NOT_UP_NOTHING, dump_log, start_guard,
                       write_intent)
from lab.tray import log_messages, wait_log

TIMEOUT = 240


def scenario(lab):
    lab.install_dnsapi()
    # Without connectivity the auto-enable can never verify: it holds
    # action_busy for its whole 60 s.
    for endpoint in lab.endpoints:
        endpoint.refuse()
    lab.fakes.dns_cache(["www.example.org", "a.claude.ai"])
    start_guard(lab, enforce_defaults=False)

    with lab.case("the first name starts an auto-enable that holds action_busy"):
        wait_log(lab, DNS_AUTO_ENABLING, 15)
        started = time.monotonic()
        wait_for(lambda: lab.tunnel.up, 30, "the tunnel task started")

    with lab.case("a reset pass re-arms the watch; the name then meets the busy auto-enable"):
        # The tunnel runs but nothing answers: the display is Unverified
        # with the intent on, so the guard's reset pass clears the latch and
        # forgets the names. The user's OFF comes back as the file says "off".
        time.sleep(12)
        write_intent(lab, "off")
        wait_log(lab, DNS_BUSY, 15)
        time.sleep(3)
        check_equal(log_messages(lab).count(DNS_BUSY), 1, "refusals: the name is remembered")

    with lab.case("the first auto-enable ends without freezing anything"):
        wait_log(lab, NOT_UP_NOTHING, max(5, 75 - (time.monotonic() - started)))
        check(not [m for m in log_messages(lab) if m.startswith("suspended pid")], "froze something")

    with lab.case("once free, the remembered name does not trigger; a new one does"):
        time.sleep(4)
        check_equal(log_messages(lab).count(DNS_AUTO_ENABLING), 1, "auto-enables")
        lab.fakes.dns_cache(["www.example.org", "a.claude.ai", "b.anthropic.com"])
        wait_log(lab, DNS_AUTO_ENABLING, 10, 2)
        check_equal(log_messages(lab).count(DNS_BUSY), 1, "refusals")
    dump_log(lab)
