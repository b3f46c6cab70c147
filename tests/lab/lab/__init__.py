"""The Wine lab: isolated end-to-end scenarios for the Windows programs.
See tests/lab/README.md; each module's docstring says what it offers.

From here: check, check_equal, check_run and wait_for (cases.py), Lab
(scenario.py), and the two addresses the fake endpoints answer with,
DEFAULT_RAW_IP ("203.0.113.50", without a tunnel) and DEFAULT_TUNNEL_IP
("198.51.100.7", through one)."""

from .cases import CheckFailed, check, check_equal, check_run, wait_for
from .scenario import Lab
from .tunnel import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP

__all__ = ["CheckFailed", "Lab", "check", "check_equal", "check_run", "wait_for",
           "DEFAULT_RAW_IP", "DEFAULT_TUNNEL_IP"]
