"""The lab itself: namespace, endpoints, tunnel and the recording fakes."""

from lab import check, check_equal, wait_for

TIMEOUT = 240


def scenario(lab):
    with lab.case("probe answers the raw exit IP while no tunnel runs"):
        r = lab.driver("probe")
        check_equal(r.stdout, b"203.0.113.50\n", "probe output")
