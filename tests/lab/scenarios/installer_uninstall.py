"""--uninstall, silent and answered: the keep-alive task deleted first, then
the programs stopped, both Run values and the Apps & Features key gone, the
six payloads deleted, what the tray left frozen thawed and its own files
deleted, the user's files kept with their folder, and the setup copy removed
after the uninstaller has ended; what could not be removed is
named, with exit code 1, and the entry and the setup copy stay for a retry."""

import shutil

from lab import check, check_equal, wait_for
from lab import dialogs
from lab.guard import fake_app_copy, is_frozen, start_app, wait_beating, wait_frozen
from lab.installer import (CAPTION, ENTRY_KEY, PAYLOADS, PROGRAMS, SETUP, TASK, TRAY, WATCHER,
                           autostart, clear_install, default_folder, reg_values, running_from,
                           stop_suite, wait_gone, wait_running)
from lab.state import pin, set_tunnel

TIMEOUT = 420
TUNNEL_TASK = "sing-box-tun"
DELETE_TASK = f"schtasks /Delete /TN {TASK} /F"
QUERY_TASK = f"schtasks /Query /TN {TASK}"


def prompt(folder):
    return (f"Remove quillon-watch from {folder}?\n\nYour own files there (config.json, "
            "expected-exit-ip.txt, logs) are kept.")


# What the suite leaves on purpose, closing every notice.
ON_PURPOSE = (
    "\n\nLeft on the machine on purpose:\n\n"
    f"\u2022  the tunnel task {TUNNEL_TASK} and sing-box, which are yours; to remove the task: "
    f"schtasks /Delete /TN \"{TUNNEL_TASK}\" /F\n"
    "\u2022  BBR2 congestion control, if Apply tuning set it; back to CUBIC (as administrator): "
    "netsh int tcp set supplemental Template=Internet CongestionProvider=CUBIC\n"
    "\u2022  the WebRTC policies of Chrome, Edge and Brave, if Apply tuning wrote them; to remove "
    "them (as administrator): reg delete \"HKLM\\SOFTWARE\\Policies\\Google\\Chrome\" /v "
    "WebRtcIPHandling /f, and the same for Microsoft\\Edge and BraveSoftware\\Brave")
REMOVED = "quillon-watch was removed." + ON_PURPOSE


def silent_output(folder, removed=True):
    line = "autostart removed\n" if removed else "nothing to remove (rc=2)\n"
    return prompt(folder) + "\n" + line * 2 + REMOVED + "\n"


def left_text(files, task=False):
    """The closing notice of an uninstall that left these behind."""
    items = ([f"the keep-alive task {TASK}"] if task else []) + files
    return ("quillon-watch was not removed completely. Left in place:\n\n" +
            "\n".join(f"\u2022  {item}" for item in items) +
            "\n\nThe Apps & Features entry and the setup copy stay, so that you can run the "
            "uninstall again." + ON_PURPOSE)


def install(lab, folder):
    clear_install(lab)
    set_tunnel(lab, False)
    pin(lab, None)
    r = lab.run(SETUP, ["/S", "--dir", folder], timeout=120)
    check_equal(r.exit_code, 0, f"install ({r.describe()})")
    wait_running(lab, folder, PROGRAMS)
    lab.fakes.clear_calls()


def check_installed(lab, folder):
    check_equal(running_from(lab, folder), sorted(PROGRAMS), "programs running")
    check(TASK in lab.fakes.tasks(), "the keep-alive task is gone")
    check(autostart(lab, TRAY) is not None and autostart(lab, WATCHER) is not None, "Run values")
    check(reg_values(lab, ENTRY_KEY) is not None, "the Apps & Features key is gone")
    for name in PAYLOADS + (SETUP,):
        check((lab.host_path(folder) / name).exists(), f"{name} is gone")


def check_removed(lab, folder):
    check_equal(running_from(lab, folder), [], "programs still running")
    check(TASK not in lab.fakes.tasks(), "the keep-alive task is left")
    check(DELETE_TASK in lab.fakes.calls("schtasks"), f"schtasks calls: {lab.fakes.calls('schtasks')}")
    check_equal(autostart(lab, TRAY), None, "QuillonTray")
    check_equal(autostart(lab, WATCHER), None, "QuillonWatch")
    check_equal(reg_values(lab, ENTRY_KEY), None, "Apps & Features key")


def scenario(lab):
    folder = default_folder(lab)
    host = lab.host_path(folder)

    with lab.case("silent: everything removed, config.json and the pin kept with their folder"):
        install(lab, folder)
        (host / "config.json").write_text("{}")
        (host / "expected-exit-ip.txt").write_text("198.51.100.7")
        lab.run("attrib", ["+r", f"{folder}\\hidden.vbs"])  # deleted all the same
        r = lab.run(SETUP, ["--uninstall", "--silent"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal(r.text, silent_output(folder), "output")
        check_removed(lab, folder)
        for name in PAYLOADS:
            check(not (host / name).exists(), f"{name} is left")
        check(wait_gone(host / SETUP, 30), "the setup copy is left")
        check_equal((host / "config.json").read_text(), "{}", "config.json")
        check_equal((host / "expected-exit-ip.txt").read_text(), "198.51.100.7", "the pin file")

    with lab.case("from the setup copy: the copy and the emptied folder go once it has ended"):
        shutil.rmtree(host)  # the user's files of the case before
        install(lab, folder)
        stop_suite(lab)
        (host / "vidiz-ovuv.log").unlink(missing_ok=True)
        r = lab.run(f"{folder}\\{SETUP}", ["/S", "--uninstall"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal(r.text, silent_output(folder), "output")
        check_removed(lab, folder)
        if not wait_gone(host, 30):
            check(False, f"the folder is left with {sorted(p.name for p in host.iterdir())}")

    with lab.case("answered No: nothing changes"):
        install(lab, folder)
        proc = lab.start(SETUP, ["--uninstall"])
        box = dialogs.press(lab, CAPTION, dialogs.NO, text=prompt(folder))
        check_equal(sorted(c.id for c in box.controls if c.cls == "Button"),
                    [dialogs.YES, dialogs.NO], "buttons")
        check_equal(proc.wait(30).exit_code, 0, "exit code")
        check_installed(lab, folder)
        check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")

    with lab.case("answered Yes: removed, then the notice"):
        proc = lab.start(SETUP, ["--uninstall"])
        dialogs.press(lab, CAPTION, dialogs.YES, text=prompt(folder))
        dialogs.press(lab, CAPTION, dialogs.OK, text=REMOVED)
        check_equal(proc.wait(60).exit_code, 0, "exit code")
        check_removed(lab, folder)
        check(wait_gone(host / SETUP, 30), "the setup copy is left")

    with lab.case("a second uninstall still succeeds, in the running program's folder"):
        second = lab.install(SETUP, "C:\\second")
        r = lab.run(second, ["--uninstall", "/S"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal(r.text, silent_output("C:\\second", removed=False), "output")
        check(wait_gone(lab.host_path("C:\\second"), 30), "C:\\second with its setup copy is left")

    with lab.case("an InstallLocation that no longer exists: task, values and entry still go"):
        gone = "C:\\gone soon"
        install(lab, gone)
        stop_suite(lab)
        shutil.rmtree(lab.host_path(gone))
        r = lab.run(SETUP, ["--uninstall", "--silent"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal(r.text, silent_output(gone), "output")
        check_removed(lab, gone)

    with lab.case("a payload that cannot be deleted is named, and the uninstaller stays for a retry"):
        install(lab, folder)
        stop_suite(lab)
        (host / "keep-alive.cmd").unlink()
        (host / "keep-alive.cmd").mkdir()  # DeleteFileW refuses a folder
        try:
            r = lab.run(SETUP, ["--uninstall", "--silent"], timeout=120)
        finally:
            left_over = [p.name for p in host.iterdir() if p.name in PAYLOADS]
            (host / "keep-alive.cmd").rmdir()
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check_equal(r.text, prompt(folder) + "\n" + "autostart removed\n" * 2 +
                    left_text([f"{folder}\\keep-alive.cmd"]) + "\n", "output")
        check(TASK not in lab.fakes.tasks(), "the keep-alive task is left")
        check_equal(autostart(lab, TRAY), None, "QuillonTray")
        check_equal(left_over, ["keep-alive.cmd"], "payloads left")
        check(reg_values(lab, ENTRY_KEY) is not None, "the Apps & Features entry is gone")
        check(not wait_gone(host / SETUP, 5), "the setup copy is gone")
        # Once the file can go, the uninstall again removes the rest.
        r = lab.run(f"{folder}\\{SETUP}", ["--uninstall", "--silent"], timeout=120)
        check_equal(r.exit_code, 0, f"the second uninstall ({r.describe()})")
        check(r.text.endswith(REMOVED + "\n"), f"output {r.text!r}")
        check_equal(reg_values(lab, ENTRY_KEY), None, "Apps & Features key")
        check(wait_gone(host / SETUP, 30), "the setup copy is left")

    with lab.case("the keep-alive task goes first, while the programs still run"):
        install(lab, folder)
        lab.fakes.schtasks(delay_ms=3000)
        try:
            proc = lab.start(SETUP, ["--uninstall", "--silent"])
            wait_for(lambda: DELETE_TASK in lab.fakes.calls("schtasks"), 60, "the task's deletion")
            check_equal(running_from(lab, folder), sorted(PROGRAMS),
                        "programs running while the task is deleted")
            r = proc.wait(120)
        finally:
            lab.fakes.schtasks()
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_removed(lab, folder)
        check_equal([c for c in lab.fakes.calls("schtasks") if "/Delete" in c or "/Query" in c],
                    [DELETE_TASK, QUERY_TASK], "schtasks calls")
        # Its deferred removal would otherwise take the next install's copy.
        check(wait_gone(host / SETUP, 30), "the setup copy is left")

    with lab.case("a keep-alive task that cannot be deleted is named, exit code 1"):
        install(lab, folder)
        lab.fakes.set(schtasks__delete__exit_code=1)
        try:
            r = lab.run(SETUP, ["--uninstall", "--silent"], timeout=120)
        finally:
            lab.fakes.set(schtasks__delete__exit_code=None)
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check(r.text.endswith(left_text([], task=True) + "\n"), f"output {r.text!r}")
        check(TASK in lab.fakes.tasks(), "the keep-alive task")
        check(reg_values(lab, ENTRY_KEY) is not None, "the Apps & Features entry is gone")
        # Run again once the scheduler lets it go.
        r = lab.run(f"{folder}\\{SETUP}", ["--uninstall", "--silent"], timeout=120)
        check_equal(r.exit_code, 0, f"the second uninstall ({r.describe()})")
        check_removed(lab, folder)

    with lab.case("what the tray left frozen runs again, and the tray's own files go"):
        install(lab, folder)
        # A process three trays in a row left suspended (not a matched app,
        # so the running tray's guard leaves it alone), and another whose id
        # the file names with another creation time: not the process it was.
        fake_app_copy(lab, "helper.exe")
        left = start_app(lab, "helper.exe", ["--left-frozen"])
        other = start_app(lab, "helper.exe", ["--other"])
        created = lab.driver("listed-created", str(left.pid)).text.strip()
        for app in (left, other):
            check_equal(lab.driver("suspend", str(app.pid), "3").text, "suspended\n", "suspend")
        wait_frozen(lab, left, 10)
        (host / "frozen-pids.txt").write_text(f"{left.pid} {created} 3\n{other.pid} 1 3\n")
        tray_files = ("frozen-pids.txt", "claude-pids.txt", "enforce-cc.txt", "enforce-webrtc.txt")
        for name in tray_files[1:]:
            (host / name).write_text("x")
        r = lab.run(SETUP, ["--uninstall", "--silent"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal(r.text, silent_output(folder), "output")
        wait_beating(lab, left, 10)
        check(is_frozen(lab, other), "a process the file did not name was thawed")
        for name in tray_files:
            check(not (host / name).exists(), f"{name} is left")
        lab.kill_from_unix("helper.exe")
