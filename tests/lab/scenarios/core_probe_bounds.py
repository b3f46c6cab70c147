"""The probe ends within a fixed time whatever an endpoint does: a
blackholed address costs one 6 s connection attempt, and a peer that drips
its reply a byte at a time is cut off at the exchange's deadline. In a file
of its own because it waits on real time."""

from lab import check, check_equal

TIMEOUT = 240

CONNECT_SECS = 6.0
EXCHANGE_DEADLINE_SECS = 15.0


def probe_rows(lab, setups):
    """Runs the probe with the rows set up as given and the next row
    answering; returns the seconds between the first row's connection and
    the answering row's, as the endpoints saw them (Wine's start-up and the
    resolver do not count)."""
    lab.endpoints.reset()
    for endpoint, setup in zip(lab.endpoints, setups):
        setup(endpoint)
    answering = lab.endpoints[len(setups)]
    answering.answer("198.51.100.4")
    r = lab.driver("probe", timeout=120)
    check_equal(r.stdout, b"198.51.100.4\n", "probe output")
    check_equal(answering.request_count, 1, "the answering row was asked once")
    return answering.request_times[0] - lab.endpoints[0].request_times[0]


def scenario(lab):
    with lab.case("a blackholed row costs one 6 s connection attempt"):
        # The first row fails at once and marks the start; the second is
        # blackholed; the third answers.
        gap = probe_rows(lab, [lambda ep: ep.garbage(), lambda ep: ep.blackhole()])
        check_equal(lab.endpoints[1].request_count, 0, "the blackholed row accepted nothing")
        check(CONNECT_SECS - 0.1 <= gap < CONNECT_SECS + 4,
              f"the third row was asked {gap:.1f} s after the first")

    with lab.case("a row that drips its reply is cut off at the deadline"):
        gap = probe_rows(lab, [lambda ep: ep.drip("192.0.2.9", interval=1.0)])
        check_equal(lab.endpoints[0].request_count, 1, "the dripping row was asked")
        check(EXCHANGE_DEADLINE_SECS - 0.1 <= gap < EXCHANGE_DEADLINE_SECS + 4,
              f"the second row was asked {gap:.1f} s after the first")
