"""Real time: the watcher's pause between polls ends when the tray marks a
tunnel change (tunnel-change.txt in the state folder), even while there is
no tunnel process to wait on: a fresh probe follows the new mark within
2 s, where the plain rhythm would wait out the rest of its 15 s. Wine
delivers the state folder's change notifications, which is what wakes it
here (the watcher waits on nothing else while no tunnel runs)."""

import time

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, wait_for
from lab.state import set_tunnel
from lab.watcher import start_watcher

TIMEOUT = 240

# Seconds after the last poll at which a mark is written: well clear of the
# 15 s rhythm either way.
OFFSETS = [4, 8]


def request_times(lab):
    return sorted(t for endpoint in lab.endpoints for t in endpoint.request_times)


def wait_quiet(lab, seconds):
    """Until no request came for seconds; the time of the last one."""
    def quiet():
        times = request_times(lab)
        return times and time.monotonic() - times[-1] >= seconds
    wait_for(quiet, 60, f"{seconds} s without a probe")
    return request_times(lab)[-1]


def scenario(lab):
    set_tunnel(lab, False)
    for endpoint in lab.endpoints:
        endpoint.answer(DEFAULT_RAW_IP)
    start_watcher(lab, DEFAULT_TUNNEL_IP)
    wait_for(lambda: request_times(lab), 60, "the watcher's first probe")

    for offset in OFFSETS:
        with lab.case(f"a new mark {offset} s after a poll brings a probe within 2 s"):
            last = wait_quiet(lab, 2)
            time.sleep(max(0.0, last + offset - time.monotonic()))
            seen = len(request_times(lab))
            lab.driver("mark-change")
            marked = time.monotonic()
            wait_for(lambda: len(request_times(lab)) > seen, 20, "a probe after the mark")
            delay = request_times(lab)[seen] - marked
            lab.log(f"first probe {delay:.2f} s after the mark was written")
            check(delay <= 2.0, f"the probe came {delay:.1f} s after the mark")
