"""Real time: after the watcher's start-up quiet period, killing the tunnel
brings the red banner naming the tunnel process NOT RUNNING; the tunnel
coming back hides it; a running tunnel with a wrong exit IP is named
RUNNING (routes misrouted?)."""

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, check_equal
from lab.state import set_tunnel
from lab.watcher import (RED, WHITE, check_strip, start_watcher, stay_hidden, text_extent,
                         wait_visible)

TIMEOUT = 480


def scenario(lab):
    set_tunnel(lab, True)
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)

    with lab.case("a healthy tunnel shows no banner, during the quiet period and after"):
        stay_hidden(lab, quiet_end + 10, "while the tunnel is healthy")

    with lab.case("a tunnel drop brings the red banner"):
        set_tunnel(lab, False)
        # The cache may hold the healthy answer for up to 25 s, then a probe.
        wait_visible(lab, True, 60, "the red banner after the drop")
        image = check_strip(lab, "tunnel-dropped", RED, WHITE)
        not_running = text_extent(image, WHITE, 54, 80)

    with lab.case("the tunnel coming back hides it"):
        set_tunnel(lab, True)
        wait_visible(lab, False, 60, "the banner to hide")

    with lab.case("a running tunnel with a wrong exit IP is red with the longer RUNNING word"):
        for endpoint in lab.endpoints:
            endpoint.answer(DEFAULT_RAW_IP)
        wait_visible(lab, True, 60, "the red banner")
        image = check_strip(lab, "tunnel-misrouted", RED, WHITE)
        running = text_extent(image, WHITE, 54, 80)
        # Only the tunnel word differs: "RUNNING (routes misrouted?)" in place
        # of "NOT RUNNING", 16 characters more of the centred detail line.
        grown = (running[1] - running[0]) - (not_running[1] - not_running[0])
        lab.log(f"detail line {not_running} when dropped, {running} when misrouted")
        check(60 <= grown <= 250, f"detail line grew by {grown} px, not by 16 characters")
        shifts = (not_running[0] - running[0], running[1] - not_running[1])
        check(abs(shifts[0] - shifts[1]) <= 4, f"not the same centred line: {shifts}")
        check_equal(proc.running(), True, "watcher running")
