"""A wall clock of the scenario's choosing for the programs it starts,
without any hook in them: libfaketime preloaded into the Unix process of
`wine` (and so into every Windows program it starts) moves what
GetSystemTimeAsFileTime returns. The monotonic clock stays real, so sleeps,
waits and time-outs are not affected. A running program reads the clock
file again at most once a second (reading it on every call makes Wine
several times slower), so a scenario may move the clock of a running
program; shift() and freeze() return once the change is in force."""

import os
import time
from pathlib import Path

from .cases import check

LIBFAKETIME = Path("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1")
CACHE_SECONDS = 1


class FakeClock:
    """A wall clock for the programs started with its env(): at first the
    host's; shift(seconds) moves it (running), freeze(utc) stops it; both
    reach a program already running within a second."""

    def __init__(self, lab, name="clock"):
        check(LIBFAKETIME.exists(), f"{LIBFAKETIME} missing (tools/bootstrap installs faketime)")
        self.path = lab.out / f"{name}.faketime"
        self._write("+0", settle=False)

    def shift(self, seconds: int) -> None:
        """The host's clock moved by seconds (it keeps running)."""
        self._write(f"{seconds:+d}")

    def freeze(self, utc: str) -> None:
        """A clock that stands still at utc ("YYYY-MM-DD hh:mm:ss")."""
        self._write(utc)

    def env(self) -> dict[str, str]:
        """Variables that put a program under this clock. File times stay
        real (NO_FAKE_STAT): with faked ones every font folder looks newer
        or older than its fontconfig cache, so each Wine process under the
        clock scans all fonts again and rewrites the machine's caches in
        /var/cache/fontconfig, and the next process without it does the
        same. Each scan holds a lock on the cache file that every Wine
        process on the machine waits for, and one held by an app the guard
        froze mid-scan stops them all until the app is thawed or ended."""
        return {"LD_PRELOAD": str(LIBFAKETIME), "FAKETIME_TIMESTAMP_FILE": str(self.path),
                "FAKETIME_CACHE_DURATION": str(CACHE_SECONDS), "DONT_FAKE_MONOTONIC": "1",
                "NO_FAKE_STAT": "1", "TZ": "UTC"}

    def _write(self, text: str, settle: bool = True) -> None:
        tmp = self.path.with_name(self.path.name + ".tmp")
        tmp.write_text(text + "\n")
        os.replace(tmp, self.path)
        if settle:
            time.sleep(CACHE_SECONDS + 0.3)
