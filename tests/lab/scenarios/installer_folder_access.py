"""Only folders no other user can change hold the suite: each folder the
installer creates, missing parents included, lets in this user, SYSTEM and
Administrators only; "--dir" into a folder that others can change is refused
with a message that names who; and a running sing-box.exe in such a folder is
passed over for the default folder.

Wine does not enforce access rights and reports a descriptor made from the
Unix mode: the owner's bits for this user, the others' bits for Everyone.
So the lab checks what the installer sets (no entry for Everyone, no bits
for others on the Unix side) and makes a folder that others can change with
mode 777, which Wine reports as Everyone with write access."""

import os
import shutil

from lab import check, check_equal, dialogs
from lab.installer import CAPTION, SETUP, VERSION, clear_install, default_folder, stop_suite
from lab.state import DASH, pin, set_tunnel

TIMEOUT = 300

EVERYONE_ACE = ";;;WD)"


def install_prompt(folder, label):
    return (f"Install quillon-watch {VERSION} to:\n\n    {folder}\n    ({label})\n\nYes {DASH} install "
            f"here\nNo {DASH} choose another folder\nCancel {DASH} quit")


def refusal(folder, who, default):
    return (f"Install refused {DASH} {who} can change files in {folder}, so another user could "
            "change what this suite runs as you.\n\nPick a folder that only you, SYSTEM and "
            f"Administrators can change, for example {default}.\n")


def descriptor(lab, folder):
    return lab.driver("security", folder).text.strip()


def scenario(lab):
    set_tunnel(lab, False)
    pin(lab, None)
    default = default_folder(lab)
    user_sid = lab.driver("user-sid").text.strip()

    with lab.case("a folder the installer creates, and each parent it makes, lets in only the three"):
        clear_install(lab)
        parent, folder = "C:\\made here", "C:\\made here\\quillon-watch"
        r = lab.run(SETUP, ["/S", "--extract", folder], timeout=120)
        check_equal(r.exit_code, 0, r.describe())
        for made in (parent, folder):
            mode = os.stat(lab.host_path(made)).st_mode & 0o777
            check_equal(mode & 0o007, 0, f"{made}: bits for others in mode {oct(mode)}")
            sddl = descriptor(lab, made)
            check(EVERYONE_ACE not in sddl, f"{made}: an entry for Everyone in {sddl}")
            check(f";;;{user_sid})" in sddl, f"{made}: no entry for the user in {sddl}")
            check_equal(lab.driver("write-access", made).text, "only-trusted\n", f"{made}: judged")
        shutil.rmtree(lab.host_path(parent))

    with lab.case("--dir into a folder that others can change is refused, naming who"):
        clear_install(lab)
        folder = "C:\\open to all"
        host = lab.host_path(folder)
        host.mkdir()
        os.chmod(host, 0o777)
        check_equal(lab.driver("write-access", folder).text, "outsider Everyone\n", "judged")
        r = lab.run(SETUP, ["/S", "--dir", folder], timeout=120)
        check_equal((r.exit_code, r.text), (1, refusal(folder, "Everyone", default)), "the refusal")
        check_equal(list(host.iterdir()), [], "files written into the folder")
        check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")
        shutil.rmtree(host)

    with lab.case("--dir into an existing folder that only the user can change installs"):
        clear_install(lab)
        folder = "C:\\mine"
        host = lab.host_path(folder)
        host.mkdir()
        os.chmod(host, 0o755)
        r = lab.run(SETUP, ["/S", "--dir", folder], timeout=120)
        check_equal(r.exit_code, 0, r.describe())
        check(r.text.find(f"installed to {folder}") >= 0, f"summary: {r.text!r}")
        stop_suite(lab)
        clear_install(lab)

    with lab.case("a running sing-box in a folder that others can change: the default is proposed"):
        clear_install(lab)
        folder = "C:\\sing box open"
        sing_box = lab.install("sing-box.exe", folder)
        os.chmod(lab.host_path(folder), 0o777)
        proc = lab.start(sing_box)
        try:
            lab.tunnel.wait_connections(1, 30)
            setup = lab.start(SETUP)
            dialogs.press(lab, CAPTION, dialogs.CANCEL, text=install_prompt(default, "default folder"))
            check_equal(setup.wait(30).exit_code, 0, "exit code")
        finally:
            proc.kill()
            lab.taskkill("sing-box.exe")
