"""The exit seen over IPv6 too, in the watcher: --check-once with no IPv6
path, an IPv6 bypass (its own exit code), the pinned IPv6 exit in another
spelling, and IPv6 endpoints answering garbage or hanging (no path, in
bounded time); the IPv4 probe never asks over IPv6, even for a name that
has an IPv6 address too. Then, in real time: a hanging IPv6 endpoint shows
no banner and leaves the IPv4 verdict as it was (a tunnel drop is red as
ever), an IPv6 path appearing brings the red banner, and garbage over IPv6
hides it again."""

import time
from pathlib import Path

from lab import DEFAULT_TUNNEL_IP, check, check_equal, check_run
from lab.endpoints_v6 import DEFAULT_RAW_IPV6
from lab.state import DASH, pin, pin_ipv6, set_tunnel
from lab.watcher import RED, WHITE, WATCHER, check_strip, start_watcher, stay_hidden, wait_visible

TIMEOUT = 600

HOSTS = Path("/etc/hosts")


def scenario(lab):
    v6 = lab.endpoints_v6
    check(len(v6.hosts) == 2, f"two IPv6 echo endpoints, found {v6.hosts}")
    set_tunnel(lab, True)
    pin(lab, DEFAULT_TUNNEL_IP)
    head = f"expected : {DEFAULT_TUNNEL_IP}\nexit IP  : {DEFAULT_TUNNEL_IP}\n"
    ok = head + f"STATUS   : OK {DASH} tunnel healthy\n"

    def bypass(pinned):
        return (head + f"IPv6 exit: {DEFAULT_RAW_IPV6} (pinned {pinned})\n"
                f"STATUS   : LEAK {DASH} IPv6 bypass, traffic leaves past the tunnel!\n")

    # (case, IPv6 pin file, IPv6 endpoints' reply, stdout, exit code)
    rows = [
        ("no IPv6 path out is OK", None, v6.none, ok, 0),
        ("an IPv6 exit with nothing pinned for IPv6 is a bypass", None, v6.answer,
         bypass("<none>"), 4),
        ("the pinned IPv6 exit in another spelling is OK", "2001:DB8:5:0:0::77\r\n", v6.answer,
         ok, 0),
        ("another IPv6 exit than the pinned one is a bypass", "2001:db8:5::78", v6.answer,
         bypass("2001:db8:5::78"), 4),
        ("IPv6 endpoints answering garbage count as no path", None, v6.garbage, ok, 0),
    ]
    for name, pinned, reply, stdout, code in rows:
        with lab.case(f"--check-once: {name}"):
            pin_ipv6(lab, pinned)
            reply()
            check_run(lab.run(WATCHER, ["--check-once"], timeout=90), stdout, code, "")
    pin_ipv6(lab, None)

    with lab.case("--check-once: hanging IPv6 endpoints count as no path, in bounded time"):
        v6.silent()
        started = time.monotonic()
        check_run(lab.run(WATCHER, ["--check-once"], timeout=120), ok, 0, "")
        took = time.monotonic() - started
        lab.log(f"--check-once with both IPv6 endpoints hanging took {took:.1f} s")
        # Two endpoints of at most 15 s each, plus Wine's start.
        check(took < 50, f"took {took:.1f} s")
        check(v6.request_count >= 2, f"only {v6.request_count} IPv6 requests")

    with lab.case("the IPv4 probe never asks over IPv6, even for a name with an IPv6 address"):
        v6.reset()
        v6.answer()
        original = HOSTS.read_text()
        ipv4_host = lab.endpoints[0].host
        HOSTS.write_text(original + f"::1 {ipv4_host}\n")
        try:
            r = lab.run(WATCHER, ["--check-once"], timeout=90)
        finally:
            HOSTS.write_text(original)
        asked = v6.requests_by_host()
        lab.log(f"IPv6 requests by host: {asked}")
        check_equal(asked.get(ipv4_host, 0), 0, f"IPv6 requests for {ipv4_host}")
        check_run(r, bypass("<none>"), 4, "")

    v6.reset()
    v6.silent()
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)

    with lab.case("hanging IPv6 endpoints show no banner"):
        stay_hidden(lab, quiet_end + 20, "while IPv6 hangs")
        check(v6.request_count >= 1, "the watcher never asked over IPv6")

    with lab.case("the IPv4 verdict is unchanged by hanging IPv6 endpoints"):
        set_tunnel(lab, False)
        wait_visible(lab, True, 60, "the red banner after the drop")
        check_strip(lab, "ipv6-hanging-tunnel-dropped", RED, WHITE)
        set_tunnel(lab, True)
        wait_visible(lab, False, 60, "the banner to hide")

    with lab.case("an IPv6 path appearing brings the red banner"):
        v6.answer()
        appeared = time.monotonic()
        wait_visible(lab, True, 90, "the red IPv6 banner")
        lab.log(f"IPv6 path to red banner: {time.monotonic() - appeared:.1f} s")
        check_strip(lab, "ipv6-bypass", RED, WHITE)

    with lab.case("garbage over IPv6 counts as no path: the banner hides"):
        v6.garbage()
        wait_visible(lab, False, 90, "the banner to hide")
        check_equal(proc.running(), True, "watcher running")
