"""The Wine lab: isolated end-to-end scenarios for the Windows programs.
See tests/lab/README.md."""

from .cases import CheckFailed, check, check_equal, check_run, wait_for
from .scenario import Lab
from .tunnel import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP

__all__ = ["CheckFailed", "Lab", "check", "check_equal", "check_run", "wait_for",
           "DEFAULT_RAW_IP", "DEFAULT_TUNNEL_IP"]
