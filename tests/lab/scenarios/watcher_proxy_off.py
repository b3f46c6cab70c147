"""Real time: with proxy-state.txt holding off, a wrong exit IP gives the
amber banner once the start-up quiet period is over, not before; switching
the intent back on turns the same exit IP red on a later poll."""

from lab import DEFAULT_TUNNEL_IP, check
from lab.state import state_folder
from lab.watcher import (AMBER, NEAR_BLACK, RED, WHITE, check_strip, start_watcher, stay_hidden,
                         wait_colour, wait_visible)

TIMEOUT = 480


def scenario(lab):
    # No tunnel: the endpoints answer the raw exit IP.
    intent = state_folder(lab) / "proxy-state.txt"
    intent.write_bytes(b" OFF\r\n")
    proc, quiet_end = start_watcher(lab, DEFAULT_TUNNEL_IP)

    with lab.case("the start-up quiet period holds the banner back"):
        stay_hidden(lab, quiet_end - 5, "during the quiet period")

    with lab.case("after it, a wrong exit IP with the proxy off is amber"):
        wait_visible(lab, True, 60, "the amber banner")
        check_strip(lab, "proxy-off", AMBER, NEAR_BLACK)

    with lab.case("the intent read afresh: on again turns the same exit IP red"):
        intent.write_bytes(b"on")
        wait_colour(lab, RED, 45, "the red banner")
        check_strip(lab, "proxy-on-again", RED, WHITE)
        check(proc.running(), "the watcher ended")
