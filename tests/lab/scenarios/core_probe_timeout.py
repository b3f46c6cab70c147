"""A silent echo endpoint costs the probe one 6 s receive time-out, then the
next row answers. In a file of its own because it waits on real time."""

from lab import check, check_equal

TIMEOUT = 180


def check_gap(lab, first, second):
    """The time from the first row's connection to the second row's, as the
    endpoints saw it: one 6 s time-out, not two and not none."""
    gap = lab.endpoints[second].request_times[0] - lab.endpoints[first].request_times[0]
    check(5.9 <= gap < 11.0, f"the second row was asked {gap:.1f} s after the first")


def scenario(lab):
    with lab.case("a silent first row costs one time-out, the second answers"):
        lab.endpoints[0].silent()
        lab.endpoints[1].answer("198.51.100.4")
        r = lab.driver("probe", timeout=60)
        check_equal(r.stdout, b"198.51.100.4\n", "probe output")
        check_equal(lab.endpoints.counts(), [1, 1, 0], "requests per endpoint")
        check_gap(lab, 0, 1)

    with lab.case("a reply slower than the time-out fails the row"):
        lab.endpoints.reset()
        lab.endpoints[0].answer("192.0.2.9", delay=8.0)
        lab.endpoints[1].answer("198.51.100.4")
        r = lab.driver("probe", timeout=60)
        check_equal(r.stdout, b"198.51.100.4\n", "probe output")
        check_gap(lab, 0, 1)
