"""The probe ends within a fixed time whatever an endpoint does: a
blackholed address costs one 6 s connection attempt, and a peer that drips
its reply a byte at a time is cut off at the exchange's deadline. In a file
of its own because it waits on real time."""

import time

from lab import check, check_equal

TIMEOUT = 240

CONNECT_SECS = 6.0
EXCHANGE_DEADLINE_SECS = 15.0


def probe_with_first_row(lab, setup):
    """Runs the probe with the first row set up and the second answering;
    returns the seconds from the driver's start to the second row's
    connection, as the endpoints saw it."""
    lab.endpoints.reset()
    setup(lab.endpoints[0])
    lab.endpoints[1].answer("198.51.100.4")
    started = time.monotonic()
    r = lab.driver("probe", timeout=120)
    check_equal(r.stdout, b"198.51.100.4\n", "probe output")
    check_equal(lab.endpoints[1].request_count, 1, "the second row was asked once")
    return lab.endpoints[1].request_times[0] - started


def scenario(lab):
    with lab.case("a blackholed first row costs one 6 s connection attempt"):
        gap = probe_with_first_row(lab, lambda ep: ep.blackhole())
        check_equal(lab.endpoints[0].request_count, 0, "the blackholed row accepted nothing")
        # From the driver's start: Wine's start-up comes on top of the bound.
        check(CONNECT_SECS - 0.1 <= gap < CONNECT_SECS + 8,
              f"the second row was asked {gap:.1f} s after the start")

    with lab.case("a first row that drips its reply is cut off at the deadline"):
        gap = probe_with_first_row(lab, lambda ep: ep.drip("192.0.2.9", interval=1.0))
        check_equal(lab.endpoints[0].request_count, 1, "the dripping row was asked")
        check(EXCHANGE_DEADLINE_SECS - 0.1 <= gap < EXCHANGE_DEADLINE_SECS + 8,
              f"the second row was asked {gap:.1f} s after the start")
