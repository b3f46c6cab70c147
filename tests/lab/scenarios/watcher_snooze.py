"""Real time: a left click snoozes a red banner for two minutes although the
poll loop keeps reporting the problem; after that a poll shows it again."""

import time

from lab import DEFAULT_TUNNEL_IP, check
from lab.watcher import start_watcher, stay_hidden, wait_visible

TIMEOUT = 540
SNOOZE_SECS = 120


def scenario(lab):
    # No tunnel: a wrong exit IP with the proxy not off, so a red banner.
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
    wait_visible(lab, True, quiet_end - time.monotonic() + 60, "the red banner")

    with lab.case("a left click hides it for the whole snooze"):
        # The snooze runs from the click, which the watcher sees between these
        # two times, on its whole-second clock.
        clicking = time.monotonic()
        lab.screen.click(640, 40, "left")
        clicked = time.monotonic()
        wait_visible(lab, False, 15, "the banner to hide")
        stay_hidden(lab, clicking + SNOOZE_SECS - 5, "during the snooze")

    with lab.case("a poll after the snooze shows it again"):
        # The first poll after the snooze's end, within one poll interval.
        wait_visible(lab, True, clicked + SNOOZE_SECS + 45 - time.monotonic(),
                     "the banner after the snooze")
        lab.log(f"shown again {time.monotonic() - clicked:.1f} s after the click")
        check(proc.running(), "the watcher ended")
