"""Dialogs of the programs, answered from outside as a user would: found by
their exact title through inspector.exe."""

IDYES = 6
IDNO = 7


def press(lab, title, button, timeout_ms=10000):
    """Clicks the button (IDYES, IDNO, ...) of the visible window of exactly
    this title, waiting up to timeout_ms for it; True when pressed."""
    r = lab.run("inspector.exe", ["press", title, str(button), str(timeout_ms)],
                timeout=timeout_ms / 1000 + 30)
    return r.exit_code == 0 and " pressed=1" in r.text


def close(lab, title, timeout_ms=10000):
    """Sends WM_CLOSE to that window, as its close button would; True when found."""
    r = lab.run("inspector.exe", ["close", title, str(timeout_ms)], timeout=timeout_ms / 1000 + 30)
    return r.exit_code == 0 and " found=1" in r.text


def count(lab, title):
    """(top-level windows of exactly this title, how many of them are
    visible); None when the inspector did not answer."""
    r = lab.run("inspector.exe", ["titled", title])
    if r.exit_code != 0:
        return None
    # The title may hold blanks; the two counts end the line.
    fields = dict(part.split("=", 1) for part in r.text.split()[-2:])
    return int(fields["count"]), int(fields["visible"])
