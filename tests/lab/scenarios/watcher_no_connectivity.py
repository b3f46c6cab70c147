"""Real time: one failed exit-IP lookup between good ones shows nothing; two
in a row (the second one a recorded failure in the shared cache) give the
amber no-connectivity banner."""

import time

from lab import DEFAULT_TUNNEL_IP, check, wait_for
from lab.state import set_tunnel, state_folder
from lab.watcher import (AMBER, NEAR_BLACK, banner, banner_visible, check_strip, start_watcher,
                         stay_hidden, wait_visible)

TIMEOUT = 480


def cache_text(path):
    try:
        return path.read_bytes().decode("ascii", "replace")
    except OSError:
        return ""


def all_endpoints(lab, refuse):
    for endpoint in lab.endpoints:
        if refuse:
            endpoint.refuse()
        else:
            endpoint.follow_tunnel()


def scenario(lab):
    set_tunnel(lab, True)
    cache = state_folder(lab) / "exit-ip-cache.txt"
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
    stay_hidden(lab, quiet_end + 5, "while the tunnel is healthy")

    with lab.case("one failed lookup alone shows nothing"):
        all_endpoints(lab, refuse=True)
        wait_for(lambda: cache_text(cache).endswith(" -"), 60, "a failed probe in the cache")
        # As the tray controller does on a tunnel change: the next lookup
        # probes afresh, and now succeeds.
        all_endpoints(lab, refuse=False)
        cache.unlink()
        # From the failed lookup until the next poll's good one, the one
        # failure is all the watcher has seen: nothing may show meanwhile.
        deadline = time.monotonic() + 40
        while not cache_text(cache).endswith(" " + DEFAULT_TUNNEL_IP):
            check(time.monotonic() < deadline, "timed out after 40 s waiting for a good probe")
            check(banner_visible(lab) is False,
                  f"banner shown after a single failed lookup: {banner(lab)}")
            time.sleep(0.5)
        stay_hidden(lab, time.monotonic() + 20, "after a single failed lookup")

    with lab.case("two failed lookups in a row give the amber no-connectivity banner"):
        all_endpoints(lab, refuse=True)
        wait_for(lambda: cache_text(cache).endswith(" -"), 60, "a failed probe in the cache")
        failed_at = time.monotonic()
        # The next cycle, 15 s on, reads the recorded failure: the second one.
        wait_visible(lab, True, 40, "the amber banner")
        lab.log(f"amber {time.monotonic() - failed_at:.1f} s after the failed probe")
        check_strip(lab, "no-connectivity", AMBER, NEAR_BLACK)
        check(proc.running(), "the watcher ended")
