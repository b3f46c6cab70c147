"""Real time: switching the "banner" setting off hides a visible banner
within about 5 s, before the next poll; switched on again, the next poll
shows it."""

import time

from lab import DEFAULT_TUNNEL_IP, check, wait_for
from lab.state import state_folder
from lab.watcher import RED, WHITE, check_strip, start_watcher, wait_visible

TIMEOUT = 480


def scenario(lab):
    # No tunnel: a wrong exit IP with the proxy not off, so a red banner.
    settings = state_folder(lab) / "settings.txt"
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
    wait_visible(lab, True, quiet_end - time.monotonic() + 60, "the red banner")
    check_strip(lab, "before-switch-off", RED, WHITE)

    with lab.case("banner=off hides the visible banner within about 5 s, before the next poll"):
        # Right after a probe the next poll is at least 15 s away.
        before = sum(lab.endpoints.counts())
        wait_for(lambda: sum(lab.endpoints.counts()) > before, 60, "a probe")
        time.sleep(1.0)
        settings.write_bytes(b"banner = Off\n")
        switched = time.monotonic()
        wait_visible(lab, False, 8, "the banner to hide")
        lab.log(f"hidden {time.monotonic() - switched:.1f} s after the switch")

    with lab.case("banner on again: a later poll shows it"):
        settings.write_bytes(b"banner=on\n")
        wait_visible(lab, True, 40, "the banner to come back")
        check(proc.running(), "the watcher ended")
