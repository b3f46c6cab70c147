"""The lab's clock (lab.clock): every shift and freeze is in force in a
running Windows program by the time shift() or freeze() returns, whenever
in the program's second it came; and file times stay real under it (faked
ones make each program rescan the machine's fonts, under a lock that every
Wine process waits for)."""

import time
from datetime import datetime, timezone

from lab import check, wait_for
from lab.clock import FakeClock

TIMEOUT = 180
# 2026-03-10 12:00:00 and 2026-03-15 09:30:00 UTC.
FROZEN_A, FROZEN_B = 1773144000, 1773567000

ROWS = [
    # (what, change, the Unix time the program should read at real time t)
    ("shifted 1000 s", lambda c: c.shift(1000), lambda t: t + 1000),
    ("shifted back 3600 s", lambda c: c.shift(-3600), lambda t: t - 3600),
    ("frozen", lambda c: c.freeze("2026-03-10 12:00:00"), lambda t: FROZEN_A),
    ("frozen at another instant", lambda c: c.freeze("2026-03-15 09:30:00"), lambda t: FROZEN_B),
    ("running again, shifted 31 minutes", lambda c: c.shift(1860), lambda t: t + 1860),
    ("shifted 10 minutes", lambda c: c.shift(600), lambda t: t + 600),
    ("real again", lambda c: c.shift(0), lambda t: t),
    ("shifted 5 days", lambda c: c.shift(432000), lambda t: t + 432000),
]


def readings(proc):
    """The whole lines the program printed so far."""
    return proc.stdout().split(b"\n")[:-1]


def scenario(lab):
    clock = FakeClock(lab)
    with lab.case("a file keeps its real modification time under a frozen clock"):
        clock.freeze("2026-03-10 12:00:00")
        stamp = lab.fakes.folder / "stamp.txt"
        stamp.write_text("x")
        real = datetime.fromtimestamp(stamp.stat().st_mtime, timezone.utc)
        r = lab.run("cmd.exe", ["/c", "dir", "C:\\lab\\stamp.txt"], env=clock.env())
        line = next((l for l in r.text.splitlines() if l.endswith("stamp.txt")), "")
        check(f"{real.month}/{real.day}/{real.year} " in line,
              f"dir shows {line.strip()!r}, the file was written {real:%Y-%m-%d %H:%M} UTC")
    # One process that reads the clock every 100 ms for about 90 s.
    ticks = ["unix-now"] + ["+", "sleep", "100", "+", "unix-now"] * 900
    proc = lab.start("core-driver.exe", ticks, env=clock.env())
    wait_for(lambda: readings(proc), 60, "the program's first reading")
    for what, change, expected in ROWS:
        with lab.case(f"{what}: in force when the call returns"):
            change(clock)
            returned = len(readings(proc))
            first = wait_for(lambda: readings(proc)[returned:returned + 1], 20,
                             "a reading after the call")[0]
            want = expected(time.time())
            check(abs(int(first) - want) <= 3,
                  f"the first reading after the call was {int(first)}, wanted about {want:.0f} "
                  f"({int(first) - want:+.0f} s)")
    proc.kill()
