"""The lab's own cases, as run.py's --case chooses them: which cases a
pattern chooses, that a case left out never runs a line of its body while
the scenario goes on after it, that a pattern choosing nothing is known,
and that failures stay the case's own. Each row runs a made-up scenario on
a Cases of its own; nothing here starts a program."""

import sys

from lab import check, check_equal
from lab.cases import Cases, CheckFailed

TIMEOUT = 120


def table_scenario(cases, ran):
    """Cases named from a table, as most scenarios name them."""
    for name in ("probe: 404 page", "probe: garbage", "probe: 404 page twice"):
        with cases.case(name):
            ran.append(name)
    ran.append("end")


def one_line_scenario(cases, ran):
    """Bodies on the with line and with an `as` target."""
    with cases.case("on the line"): ran.append("on the line")  # noqa: E701
    with cases.case("with a target") as target:
        ran.append(("with a target", target))
    ran.append("end")


def dependent_scenario(cases, ran):
    """A later case that uses what an earlier one made."""
    with cases.case("start the tray"):
        tray = "tray"
        ran.append("start the tray")
    with cases.case("close the tray"):
        ran.append(f"close the {tray}")
    with cases.case("a check fails"):
        check(False, "the reason")
    with cases.case("an error"):
        raise OSError("disk gone")
    ran.append("end")


# (case, made-up scenario, --case patterns, what ran, passed, failures
# (name: start of message), skipped, unmatched patterns)
ROWS = [
    ("no pattern: every case runs", table_scenario, (),
     ["probe: 404 page", "probe: garbage", "probe: 404 page twice", "end"],
     ["probe: 404 page", "probe: garbage", "probe: 404 page twice"], [], [], []),
    ("a part of a name chooses every case holding it", table_scenario, ("404",),
     ["probe: 404 page", "probe: 404 page twice", "end"],
     ["probe: 404 page", "probe: 404 page twice"], [], ["probe: garbage"], []),
    ("a whole name chooses it, letter case counts", table_scenario, ("probe: garbage", "PROBE"),
     ["probe: garbage", "end"], ["probe: garbage"], [],
     ["probe: 404 page", "probe: 404 page twice"], ["PROBE"]),
    ("no case matches: every body left out, the pattern named", table_scenario, ("gone",),
     ["end"], [], [], ["probe: 404 page", "probe: garbage", "probe: 404 page twice"], ["gone"]),
    ("bodies on the with line and with a target are left out too", one_line_scenario,
     ("nothing",), ["end"], [], [], ["on the line", "with a target"], ["nothing"]),
    ("a chosen body on the with line runs", one_line_scenario, ("line",),
     ["on the line", "end"], ["on the line"], [], ["with a target"], []),
    ("a case needing a left-out one fails and says so; failures stay the case's own",
     dependent_scenario, ("close", "fails", "error"), ["end"], [],
     ["close the tray: Traceback", "a check fails: the reason", "an error: Traceback"],
     ["start the tray"], []),
    ("the case it needs chosen too, it passes", dependent_scenario, ("tray",),
     ["start the tray", "close the tray", "end"], ["start the tray", "close the tray"], [],
     ["a check fails", "an error"], []),
]


def scenario(lab):
    for (name, made_up, patterns, want_ran, want_passed, want_failed, want_skipped,
         want_unmatched) in ROWS:
        with lab.case(name):
            lines = []
            cases = Cases(lines.append, patterns)
            ran = []
            trace = sys.gettrace()
            made_up(cases, ran)
            check(sys.gettrace() is trace, "the trace was not put back")
            check_equal(ran, want_ran, "what ran")
            check_equal(cases.passes, want_passed, "passed")
            check_equal([f.split(": ", 1)[0] for f in cases.failures],
                        [f.split(": ", 1)[0] for f in want_failed], "failed")
            for failure, want in zip(cases.failures, want_failed):
                check(failure.startswith(want), f"failure {failure!r}, expected {want!r}...")
            check_equal(cases.skipped, want_skipped, "skipped")
            check_equal(cases.unmatched(), want_unmatched, "unmatched patterns")
            for skipped in want_skipped:
                check(f"SKIP {skipped} (not chosen by --case)" in lines,
                      f"no SKIP line for {skipped!r}: {lines}")
            check(cases.current is None, f"a case is still under way: {cases.current!r}")

    with lab.case("a left-out case needing an earlier one names the cause"):
        cases = Cases(lambda _: None, ("close", "error"))
        dependent_scenario(cases, [])
        check_equal(len(cases.failures), 2, "failures")
        check("a case left out by --case may set this name" in cases.failures[0],
              f"no hint: {cases.failures[0]!r}")
        check("disk gone" in cases.failures[1] and "may set this name" not in cases.failures[1],
              f"an error of another kind gets no hint: {cases.failures[1]!r}")

    with lab.case("a check inside a chosen case still fails only that case"):
        cases = Cases(lambda _: None, ("chosen",))
        with cases.case("chosen one"):
            raise CheckFailed("inner")
        with cases.case("chosen two"):
            pass
        check_equal(cases.failures, ["chosen one: inner"], "failures")
        check_equal(cases.passes, ["chosen two"], "passes")
