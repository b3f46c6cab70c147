"""The tuning prompt's cooldown in one tray record: drifts 10 and 31
minutes after a launch with the clock moved by libfaketime (no hook in the
product), a missing script that starts no cooldown, a restart that forgets
it, and two checks requested at once that run one after the other and
launch the script once."""

from lab import check, check_equal
from lab.clock import FakeClock
from lab.defaults import COOLDOWN, LAUNCH, NO_SCRIPT, DefaultsSite, check_launches, launch_line
from lab.policies import block_all
from lab.tray import LOG_LINE

TIMEOUT = 240


def timed_messages(site):
    """(unix seconds, message) of every log line."""
    data = site.read("vidiz-ovuv.log") or b""
    return [(int(m.group(1)), m.group(2))
            for m in map(LOG_LINE.match, data.decode("utf-8").split("\n")) if m]


def prepare(site, lab):
    site.clean()
    lab.fakes.netsh("cubic")
    lab.fakes.powershell(consent="approve")
    site.put_script(True)


def scenario(lab):
    site = DefaultsSite(lab)
    block_all(lab)
    script = site.win("apply-tuning.cmd")

    with lab.case("drifts 10 and 31 minutes after a launch: cooldown, then a new launch"):
        prepare(site, lab)
        clock = FakeClock(lab)
        proc = site.start(3, env=clock.env())
        site.wait_round(proc, 1)
        clock.shift(600)
        site.next_round(proc, 1)
        site.wait_round(proc, 2)
        clock.shift(1860)
        site.next_round(proc, 2)
        r = proc.wait(90)
        check_equal(r.exit_code, 0, r.describe())
        timed = timed_messages(site)
        check_equal([m for _, m in timed], [LAUNCH, COOLDOWN, LAUNCH], "log")
        first = timed[0][0]
        # The log's own times come from the moved clock too.
        gaps = [t - first for t, _ in timed]
        check(600 <= gaps[1] <= 640 and 1860 <= gaps[2] <= 1900, f"clock gaps {gaps}")
        check_launches(lab, [launch_line(script)] * 2)

    with lab.case("a missing script starts no cooldown"):
        prepare(site, lab)
        site.put_script(False)
        proc = site.start(3)
        site.wait_round(proc, 1)
        site.next_round(proc, 1)
        site.wait_round(proc, 2)
        site.put_script(True)
        site.next_round(proc, 2)
        check_equal(proc.wait(90).exit_code, 0, "driver")
        check_equal(site.messages(), [NO_SCRIPT, NO_SCRIPT, LAUNCH], "log")
        check_launches(lab, [launch_line(script)])

    with lab.case("a restarted tray prompts again at the first drift"):
        prepare(site, lab)
        check_equal(site.run() + site.run(), [LAUNCH, LAUNCH], "log")
        check_launches(lab, [launch_line(script)] * 2)

    with lab.case("the lab sees two netsh calls that overlap"):
        # The control for the next case: the fake notices an overlap.
        prepare(site, lab)
        lab.fakes.netsh("cubic", delay_ms=6000)
        procs = [lab.start("netsh.exe", ["int", "tcp", "show", "supplemental"]) for _ in range(2)]
        for proc in procs:
            proc.wait(60)
        check_equal(len(lab.fakes.netsh_overlaps()), 1, "overlaps seen")

    with lab.case("two checks at once run one after the other and launch once"):
        prepare(site, lab)
        lab.fakes.netsh("cubic", delay_ms=1500)
        r = lab.run(site.driver, ["defaults-parallel"], timeout=120)
        check_equal((r.exit_code, r.text), (0, "done\n"), r.describe())
        check_equal(site.messages(), [LAUNCH, COOLDOWN], "log")
        check_equal(len(lab.fakes.calls("netsh")), 2, "netsh calls")
        check_equal(lab.fakes.netsh_overlaps(), [], "overlapping netsh calls")
        check_launches(lab, [launch_line(script)])
