"""The tray's PANIC lines: any in a tray log of the prefix fails the
scenario unless the scenario declared that it provokes it."""

import re
from pathlib import Path


class Panics:
    """The PANIC messages a scenario declared (Lab.expect_panic)."""

    def __init__(self):
        self._expected: list[re.Pattern] = []

    def expect(self, pattern: str) -> None:
        """The scenario provokes a "PANIC: …" message matching the regular
        expression pattern (whole message)."""
        self._expected.append(re.compile(pattern))

    def unexpected(self, prefix: Path) -> list[tuple[str, Path]]:
        """(message, log) of every PANIC line that no declaration matches,
        in every vidiz-ovuv.log of the prefix outside the Windows folder."""
        found = []
        drive_c = prefix / "drive_c"
        if not drive_c.is_dir():
            return found
        for top in sorted(drive_c.iterdir()):
            if top.name.lower() == "windows" or not top.is_dir():
                continue
            for log in sorted(top.rglob("vidiz-ovuv.log")):
                for line in log.read_bytes().decode("utf-8", "replace").split("\n"):
                    message = line.split("] ", 1)[-1]
                    if message.startswith("PANIC:") and not any(
                            p.fullmatch(message) for p in self._expected):
                        found.append((message, log))
        return found
