"""The exit-IP cache tells the truth about the tunnel: a failed probe the
watcher reads a second time from the cache is no second failure (no amber
banner for one failure); a tunnel's death shows the red banner within 2 s;
and an answer from a probe in flight while the tunnel started or ended never
lands in the cache, whichever program probed."""

import time

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, wait_for
from lab.guard import write_intent
from lab.state import set_tunnel, state_file
from lab.tray import SING_BOX_DOWN, SING_BOX_STARTED, start_tray, wait_log
from lab.watcher import RED, start_watcher, stay_hidden, wait_visible

TIMEOUT = 540
DELAY = 4.0  # a probe kept on the wire, below the client's 6 s receive time-out


def red_within(lab, start, limit):
    """Screenshots until the strip is red; fails unless it was by start + limit."""
    def red():
        return lab.screen.screenshot("wait-red").pixel(2, 2) == RED
    wait_for(red, limit + 20, "the red banner", interval=0.05)
    seen = time.monotonic() - start
    lab.log(f"red banner {seen:.2f} s after the change")
    check(seen <= limit, f"the red banner came {seen:.2f} s after the change")


def cache_entry(lab):
    path = state_file(lab, "exit-ip-cache.txt")
    return path.read_text().split() if path.exists() else None


def wait_request(lab):
    """Until some program's probe is on the wire (an endpoint took it)."""
    before = lab.endpoints[0].request_count
    wait_for(lambda: lab.endpoints[0].request_count > before, 40, "a probe", interval=0.05)


def scenario(lab):
    set_tunnel(lab, True)
    write_intent(lab, "on")
    watcher, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)
    stay_hidden(lab, quiet_end + 2, "while the tunnel is healthy")

    with lab.case("one failed probe read again from the cache shows no amber banner"):
        for endpoint in lab.endpoints:
            endpoint.close_at_once()
        wait_request(lab)
        time.sleep(1)
        lab.endpoints.reset()
        # The next poll, 15 s on, reads the same failed entry (25 s old at most).
        stay_hidden(lab, time.monotonic() + 35, "after a single failed probe")

    with lab.case("a tunnel's death shows the red banner within 2 s"):
        dropped = time.monotonic()
        check(lab.kill_from_unix("sing-box.exe") == 1, "the tunnel was not running")
        red_within(lab, dropped, 2.0)
        set_tunnel(lab, True)
        wait_visible(lab, False, 60, "the banner to hide")

    tray = start_tray(lab)
    wait_log(lab, "[guard] watching for Claude processes + claude.ai/anthropic.com DNS lookups", 30)

    with lab.case("a raw answer in flight when the tunnel starts never lands in the cache"):
        set_tunnel(lab, False)
        wait_log(lab, SING_BOX_DOWN, 20)
        for endpoint in lab.endpoints:
            endpoint.answer(DEFAULT_RAW_IP, delay=DELAY)
        fire, _ = lab.armed("launch.exe", env={"QW_LAB_COMMAND_LINE": "C:\\lab\\sing-box.exe"})
        wait_request(lab)
        # The probe on the wire keeps its delayed raw answer. Every later one
        # answers the tunnel's IP at once: Wine lists the fake sing-box.exe
        # before it connects, and a probe woken by the tray's mark in that
        # moment would otherwise read a raw answer that is no fault.
        for endpoint in lab.endpoints:
            endpoint.answer(DEFAULT_TUNNEL_IP)
        fire()
        check(lab.tunnel.wait_connections(1, 30), "the tunnel did not come up")
        lab.endpoints.reset()
        wait_log(lab, SING_BOX_STARTED, 20)
        time.sleep(DELAY + 2)
        # The tray emptied the cache at the start: a raw entry now can only be
        # the answer that was in flight.
        entry = cache_entry(lab)
        lab.log(f"cache after the start: {entry}")
        check(not (entry and entry[1] == DEFAULT_RAW_IP),
              f"the raw answer from before the start is in the cache: {entry}")

    with lab.case("a pinned answer in flight when the tunnel ends never lands in the cache"):
        wait_visible(lab, False, 60, "the banner hidden")
        for endpoint in lab.endpoints:
            endpoint.answer(DEFAULT_TUNNEL_IP, delay=DELAY)
        wait_request(lab)
        # The probe on the wire keeps its delayed pinned answer; any after it
        # gets the truth.
        lab.endpoints.reset()
        dropped = time.monotonic()
        ended = int(time.time())
        lab.kill_from_unix("sing-box.exe")
        # The watcher's own poll may be the probe on the wire: it sees the
        # end once that probe is over, and then probes again.
        red_within(lab, dropped, DELAY + 2.0)
        time.sleep(DELAY + 1)
        entry = cache_entry(lab)
        lab.log(f"cache after the end: {entry}")
        check(not (entry and entry[1] == DEFAULT_TUNNEL_IP and int(entry[0]) >= ended),
              f"the pinned answer from before the end is in the cache: {entry}")
        check(watcher.running() and tray.running(), "a program ended")
