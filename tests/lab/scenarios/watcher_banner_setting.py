"""Real time: switching the "banner" setting off hides a visible banner
within about 5 s, before the next poll; switched on again, the next poll
shows it."""

import time

from lab import DEFAULT_TUNNEL_IP, check, wait_for
from lab.state import state_folder
from lab.watcher import RED, WHITE, check_strip, start_watcher, wait_visible

TIMEOUT = 480
POLL_SECS = 15


def scenario(lab):
    # No tunnel: a wrong exit IP with the proxy not off, so a red banner.
    settings = state_folder(lab) / "settings.txt"
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
    wait_visible(lab, True, quiet_end - time.monotonic() + 60, "the red banner")
    check_strip(lab, "before-switch-off", RED, WHITE)

    with lab.case("banner=off hides the visible banner within about 5 s, before the next poll"):
        # A probe marks a poll; the next one is POLL_SECS away, and it would
        # hide the banner too.
        asked = len(lab.endpoints[0].request_times)
        polled = wait_for(lambda: lab.endpoints[0].request_times[asked:], 60, "a probe")[0]
        time.sleep(1.0)
        settings.write_bytes(b"banner = Off\n")
        switched = time.monotonic()
        wait_visible(lab, False, polled + POLL_SECS - 1 - switched, "the banner to hide")
        hidden = time.monotonic()
        lab.log(f"hidden {hidden - switched:.1f} s after the switch, "
                f"{hidden - polled:.1f} s after the last poll")
        # The reading that saw it hidden ended before the next poll.
        check(hidden < polled + POLL_SECS - 1,
              f"hidden only {hidden - polled:.1f} s after a poll: the next poll may have done it")

    with lab.case("banner on again: a later poll shows it"):
        settings.write_bytes(b"banner=on\n")
        wait_visible(lab, True, 40, "the banner to come back")
        check(proc.running(), "the watcher ended")
