"""The installer's dialogs, answered from outside as a user would: the
install prompt with its three candidate folders and labels, Yes, No with
the folder browser, Cancel, and the pin prompt."""

import shutil

from lab import DEFAULT_RAW_IP, check, check_equal
from lab import dialogs
from lab.installer import (CAPTION, ENTRY_KEY, PROGRAMS, SETUP, TRAY, VERSION, autostart,
                           check_files, clear_install, default_folder, first_install_lines,
                           not_set_line, reg_values, summary, wait_running)
from lab.state import DASH, RUN_KEY, pin, set_tunnel

TIMEOUT = 420
BROWSER = "Browse for Folder"
BROWSER_TITLE = ("Install quillon-watch into this folder (tip: the folder with sing-box.exe and "
                 "config.json):")


def install_prompt(folder, label):
    return (f"Install quillon-watch {VERSION} to:\n\n    {folder}\n    ({label})\n\nYes {DASH} install "
            f"here\nNo {DASH} choose another folder\nCancel {DASH} quit")


def pin_prompt(ip):
    return (f"No pinned exit IP yet {DASH} the apps compare against it to tell ON from OFF.\n\n"
            f"Your public IP right now is {ip}.\n\nIs the proxy ON at the moment, so this is your "
            f"tunnel's exit IP?\n\nYes {DASH} pin {ip}\nNo {DASH} skip (create expected-exit-ip.txt "
            "yourself later)")


def buttons(dialog):
    return sorted(c.id for c in dialog.controls if c.cls.lower() == "button")


def set_tray_value(lab, data):
    if data is None:
        lab.run("reg", ["delete", RUN_KEY, "/v", "QuillonTray", "/f"])
    else:
        lab.run("reg", ["add", RUN_KEY, "/v", "QuillonTray", "/t", "REG_SZ", "/d", data, "/f"])


def nothing_installed(lab, folder):
    check(not lab.host_path(folder).exists(), f"{folder} was created")
    check_equal(autostart(lab, TRAY), None, "QuillonTray")
    check_equal(reg_values(lab, ENTRY_KEY), None, "Apps & Features key")
    check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")


def fresh(lab):
    clear_install(lab)
    set_tunnel(lab, False)
    pin(lab, None)
    shutil.rmtree(lab.host_path(default_folder(lab)), ignore_errors=True)


def scenario(lab):
    folder = default_folder(lab)

    with lab.case("Yes installs into the candidate; Yes to the pin writes exactly the address"):
        fresh(lab)
        proc = lab.start(SETUP)
        prompt = dialogs.press(lab, CAPTION, dialogs.YES,
                               text=install_prompt(folder, "default folder"))
        check_equal(buttons(prompt), [dialogs.CANCEL, dialogs.YES, dialogs.NO], "prompt buttons")
        asked = dialogs.press(lab, CAPTION, dialogs.YES, text=pin_prompt(DEFAULT_RAW_IP))
        check_equal(buttons(asked), [dialogs.YES, dialogs.NO], "pin prompt buttons")
        lines = first_install_lines(folder, f"pinned exit IP: {DEFAULT_RAW_IP}")
        done = dialogs.press(lab, CAPTION, dialogs.OK, text=summary(lines))
        check_equal(buttons(done), [dialogs.OK], "summary buttons")
        r = proc.wait(60)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal((lab.host_path(folder) / "expected-exit-ip.txt").read_bytes(),
                    DEFAULT_RAW_IP.encode(), "the pin file")
        check_files(lab, folder)
        wait_running(lab, folder, PROGRAMS)

    with lab.case("--dir asks no folder question; No to the pin leaves it NOT SET"):
        fresh(lab)
        target = "C:\\chosen one"
        proc = lab.start(SETUP, ["--dir", target])
        dialogs.press(lab, CAPTION, dialogs.NO, text=pin_prompt(DEFAULT_RAW_IP))
        dialogs.press(lab, CAPTION, dialogs.OK,
                      text=summary(first_install_lines(target, not_set_line(target))))
        check_equal(proc.wait(60).exit_code, 0, "exit code")
        check(not (lab.host_path(target) / "expected-exit-ip.txt").exists(), "a pin was written")
        wait_running(lab, target, PROGRAMS)

    with lab.case("Cancel ends with exit code 0 and changes nothing"):
        fresh(lab)
        proc = lab.start(SETUP)
        dialogs.press(lab, CAPTION, dialogs.CANCEL, text=install_prompt(folder, "default folder"))
        check_equal(proc.wait(30).exit_code, 0, "exit code")
        nothing_installed(lab, folder)

    with lab.case("No opens the folder browser; cancelling it ends with 0 and writes nothing"):
        fresh(lab)
        proc = lab.start(SETUP)
        dialogs.press(lab, CAPTION, dialogs.NO, text=install_prompt(folder, "default folder"))
        browser = dialogs.press(lab, BROWSER, dialogs.CANCEL, text=BROWSER_TITLE)
        # BIF_EDITBOX gives the edit box, BIF_NEWDIALOGSTYLE the new-folder button.
        check(any(c.cls == "Edit" for c in browser.controls), "the browser has no edit box")
        check("&Make New Folder" in browser.texts, f"the browser's controls: {browser.texts}")
        check_equal(proc.wait(30).exit_code, 0, "exit code")
        nothing_installed(lab, folder)

    existing = "C:\\existing install"
    candidate_rows = [
        # (case, QuillonTray value, folders to create, sing-box running, folder, label)
        ("a quoted QuillonTray value in an existing folder", f'"{existing}\\vidiz-ovuv.exe"',
         [existing], False, existing, "updates your existing install"),
        ("a running sing-box.exe and no autostart value", None, [], True, "C:\\lab",
         "next to your running sing-box"),
        ("a QuillonTray value whose folder is gone, sing-box running", f'"{existing} 2\\vidiz-ovuv.exe"',
         [], True, "C:\\lab", "next to your running sing-box"),
        ("a QuillonTray value whose folder is gone and no sing-box", f'"{existing} 2\\vidiz-ovuv.exe"',
         [], False, folder, "default folder"),
    ]
    for name, value, folders, sing_box, expected_folder, label in candidate_rows:
        with lab.case(f"candidate: {name}"):
            fresh(lab)
            for made in folders:
                lab.host_path(made).mkdir(parents=True, exist_ok=True)
            set_tray_value(lab, value)
            if sing_box:
                set_tunnel(lab, True)
            proc = lab.start(SETUP)
            dialogs.press(lab, CAPTION, dialogs.CANCEL, text=install_prompt(expected_folder, label))
            check_equal(proc.wait(30).exit_code, 0, "exit code")
            set_tray_value(lab, None)
