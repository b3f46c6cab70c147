"""vidiz-ovuv.exe --doctor, the state files line: the state folder and every
file in it judged by who besides this user, SYSTEM and Administrators can
change them. Wine reports a descriptor made from the Unix mode (the owner's
bits for this user, the others' bits for Everyone, no ACE for the group), so
a file or folder that others may write is one of mode o+w here."""

import os

from lab.doctor import CROSS, Change, check_rows, healthy_with_clock
from lab.state import state_file, state_folder

TIMEOUT = 300
# Six system commands per doctor run, each within 8 s: on two cores four
# of these beside each other made cmd.exe starts miss that limit.
PROCESSORS = 2


def outsider_line(name):
    return f"state files: Everyone can change {name} {CROSS} (another user could steer the programs)"


def writable_file(name):
    def do(lab):
        path = state_file(lab, name)
        path.write_text("banner=on\n")
        os.chmod(path, 0o666)
    return Change(do, lambda lab: state_file(lab, name).unlink())


def writable_folder():
    return Change(lambda lab: os.chmod(state_folder(lab), 0o777),
                  lambda lab: os.chmod(state_folder(lab), 0o755))


def scenario(lab):
    clock = healthy_with_clock(lab)
    folder = lab.win_path(state_folder(lab))
    check_rows(lab, [
        # (case, change, {line index: expected line})
        ("a state file that others may write", writable_file("settings.txt"),
         {13: outsider_line("settings.txt")}),
        ("any file in the state folder counts", writable_file("notes.txt"),
         {13: outsider_line("notes.txt")}),
        ("the state folder itself", writable_folder(), {13: outsider_line(folder)}),
    ], env=clock.env())
