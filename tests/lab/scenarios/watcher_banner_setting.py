"""Real time: switching the "banner" setting off hides a visible banner
within about 5 s, before the next poll; switched on again, the next poll
shows it."""

import time

from lab import DEFAULT_TUNNEL_IP, check, wait_for
from lab.state import state_folder
from lab.watcher import RED, WHITE, WINDOW_CLASS, check_strip, start_watcher, wait_visible

TIMEOUT = 480
POLL_SECS = 15
TIMER_SECS = 5


def scenario(lab):
    # No tunnel: a wrong exit IP with the proxy not off, so a red banner.
    settings = state_folder(lab) / "settings.txt"
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
    wait_visible(lab, True, quiet_end - time.monotonic() + 60, "the red banner")
    check_strip(lab, "before-switch-off", RED, WHITE)

    with lab.case("banner=off hides the visible banner within about 5 s, before the next poll"):
        # One reading, armed beforehand so that it is taken at the moment it
        # is fired, whatever the load: a little after the 5 s timer's next
        # tick, well before the next poll, which would hide the banner too.
        read, reading = lab.armed("inspector.exe", ["window", WINDOW_CLASS])
        # A probe marks a poll; the next one is POLL_SECS away.
        asked = len(lab.endpoints[0].request_times)
        polled = wait_for(lambda: lab.endpoints[0].request_times[asked:], 60, "a probe")[0]
        time.sleep(1.0)
        settings.write_bytes(b"banner = Off\n")
        switched = time.monotonic()
        time.sleep(max(0.0, switched + TIMER_SECS + 1.5 - time.monotonic()))
        fired = time.monotonic()
        read()
        r = reading.wait(30)
        lab.log(f"read {fired - switched:.1f} s after the switch, {fired - polled:.1f} s after "
                f"the last poll: {r.text.strip()}")
        check(fired < polled + POLL_SECS - 1, f"read only {fired - polled:.1f} s after a poll")
        check(" visible=0 " in r.text, f"still shown {fired - switched:.1f} s after the switch: "
                                       f"{r.describe()}")

    with lab.case("banner on again: a later poll shows it"):
        settings.write_bytes(b"banner=on\n")
        wait_visible(lab, True, 40, "the banner to come back")
        check(proc.running(), "the watcher ended")
