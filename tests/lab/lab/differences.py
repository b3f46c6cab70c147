"""Rows whose outcome hinges on a known difference of Wine from Windows:
they run, and their outcome is logged, but they neither pass nor fail.
Detect the difference at run time first: a row that hinges on it runs
through run_not_judged only when this Wine has it, and is judged as usual
otherwise."""


def run_not_judged(lab, case, difference, step):
    """Runs step() and logs "KNOWN WINE DIFFERENCE, not judged: …" with case,
    the difference and what step() saw (a failed check, or "as on Windows")."""
    try:
        step()
        outcome = "as on Windows"
    except AssertionError as seen:
        outcome = str(seen)
    lab.log(f"KNOWN WINE DIFFERENCE, not judged: {case}: {difference} ({outcome})")
