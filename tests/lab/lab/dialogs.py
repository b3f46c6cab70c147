"""Dialogs a program shows, seen and answered from outside as a user would:
find a visible top-level window by its title, read its controls' texts,
and click one of its buttons (inspector.exe dialog / press).

Button ids: OK 1, CANCEL 2, YES 6, NO 7, a message box's answers too (also
IDYES, IDNO). Example: press(lab, "quillon-watch setup", YES,
text=expected_prompt) waits for the setup's question and answers Yes."""

import time
from dataclasses import dataclass

from .cases import CheckFailed

# The system's button ids, which are also a message box's answers.
OK = 1
CANCEL = 2
YES = 6
NO = 7


@dataclass
class Control:
    """One child window of a dialog: its control id, class and text."""
    id: int
    cls: str
    text: str


@dataclass
class Dialog:
    """A top-level window as the inspector read it: title, class and its
    controls in window order."""
    title: str
    cls: str
    controls: list

    @property
    def texts(self):
        """The texts of all its controls, in window order."""
        return [c.text for c in self.controls]

    @property
    def message(self):
        """A message box's text: the longest static text (the icon is a
        static without text)."""
        statics = [c.text for c in self.controls if c.cls.lower() == "static"]
        return max(statics, key=len, default="")

    def has_button(self, button_id):
        return any(c.id == button_id and c.cls.lower() == "button" for c in self.controls)


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _between(line, start_key, end_key=None):
    """The text after start_key, up to end_key (or the end of the line)."""
    start = line.index(start_key) + len(start_key)
    end = line.index(end_key, start) if end_key else len(line)
    return line[start:end]


def read_dialog(lab, title):
    """The visible top-level window of exactly this title, or None."""
    r = lab.run("inspector.exe", ["dialog", title], timeout=30)
    lines = r.text.splitlines()
    if r.exit_code != 0 or not lines or " found=1 " not in lines[0]:
        return None
    controls = []
    for line in lines[1:]:
        if not line.startswith("control "):
            continue
        controls.append(Control(int(_between(line, " id=", " class=")),
                                _between(line, " class=", " text="),
                                _unescape(_between(line, " text="))))
    return Dialog(title, _between(lines[0], " found=1 class="), controls)


def wait_dialog(lab, title, timeout=60, text=None):
    """Waits for the window of this title (and, when text is given, one whose
    controls show exactly that text) and returns it; fails the case at the
    deadline, naming what was seen last."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        dialog = read_dialog(lab, title)
        if dialog is not None:
            last = dialog
            if text is None or text in dialog.texts:
                return dialog
        if time.monotonic() >= deadline:
            seen = f"; last seen: {last.texts!r}" if last else ""
            want = f" showing {text!r}" if text is not None else ""
            raise CheckFailed(f"timed out after {timeout:g} s waiting for the window "
                              f"{title!r}{want}{seen}")
        time.sleep(0.3)


def press(lab, title, button_id, text=None, timeout=60):
    """Waits for the dialog (see wait_dialog), clicks its button button_id
    and returns the dialog as it was before the click."""
    dialog = wait_dialog(lab, title, timeout, text)
    if not dialog.has_button(button_id):
        raise CheckFailed(f"the window {title!r} has no button {button_id}: {dialog.controls!r}")
    r = lab.run("inspector.exe", ["press", title, str(button_id)], timeout=30)
    if r.exit_code != 0:
        raise CheckFailed(f"pressing button {button_id} of {title!r} failed: {r.describe()}")
    return dialog


def wait_closed(lab, title, timeout=30):
    """Waits until no visible window of this title is left."""
    deadline = time.monotonic() + timeout
    while read_dialog(lab, title) is not None:
        if time.monotonic() >= deadline:
            raise CheckFailed(f"the window {title!r} stayed open for {timeout:g} s")
        time.sleep(0.3)


def visible_windows(lab):
    """(class, title) of every visible top-level window."""
    r = lab.run("inspector.exe", ["windows"], timeout=30)
    found = []
    for line in r.text.splitlines():
        if line.startswith("window "):
            found.append((_between(line, "window class=", " title="),
                          _unescape(_between(line, " title="))))
    return found


# The names the Windows headers give the two answers of a Yes/No box.
IDYES = YES
IDNO = NO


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
