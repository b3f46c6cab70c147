"""Silent installs (/s, --silent): payloads, the setup copy, both Run values,
the keep-alive task, the Apps & Features key with its nine values, the pin
step, the summary printed and both programs running afterwards."""

import time

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, check_equal
from lab.installer import (ENTRY_KEY, PROGRAMS, SETUP, TASK, TRAY, VERSION, WATCHER, autostart,
                           check_files, clear_install, default_folder, entry_keys,
                           first_install_lines, not_set_line, reg_values, running_from,
                           summary, wait_running)
from lab.state import DASH, pin, set_tunnel

TIMEOUT = 420
SPACED = "C:\\Program Files x\\my suite"


def pin_prompt(ip):
    return (f"No pinned exit IP yet {DASH} the apps compare against it to tell ON from OFF.\n\n"
            f"Your public IP right now is {ip}.\n\nIs the proxy ON at the moment, so this is your "
            f"tunnel's exit IP?\n\nYes {DASH} pin {ip}\nNo {DASH} skip (create expected-exit-ip.txt "
            "yourself later)")


def expected_entry(folder):
    setup = f'"{folder}\\quillon-watch-setup.exe"'
    return {
        "DisplayName": ("REG_SZ", "quillon-watch"),
        "DisplayVersion": ("REG_SZ", VERSION),
        "Publisher": ("REG_SZ", "rowanfell"),
        "InstallLocation": ("REG_SZ", folder),
        "DisplayIcon": ("REG_SZ", f"{folder}\\vidiz-ovuv.exe"),
        "UninstallString": ("REG_SZ", f"{setup} --uninstall"),
        "QuietUninstallString": ("REG_SZ", f"{setup} --uninstall --silent"),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }


def create_line(folder):
    return (f'schtasks /Create /TN "{TASK}" /TR "wscript.exe \\"{folder}\\hidden.vbs\\"" '
            "/SC MINUTE /MO 1 /F")


def check_registered(lab, folder):
    check_equal(autostart(lab, TRAY), f'"{folder}\\{TRAY}"', "QuillonTray")
    check_equal(autostart(lab, WATCHER), f'"{folder}\\{WATCHER}"', "QuillonWatch")
    check_equal(lab.fakes.tasks().count(TASK), 1, "keep-alive tasks")
    check_equal(reg_values(lab, ENTRY_KEY), expected_entry(folder), "Apps & Features values")
    check_equal(len(entry_keys(lab)), 1, "Apps & Features entries named quillon-watch")


def fresh(lab):
    clear_install(lab)
    set_tunnel(lab, False)
    pin(lab, None)
    (lab.host_path(default_folder(lab)) / "expected-exit-ip.txt").unlink(missing_ok=True)
    lab.endpoints.reset()


def scenario(lab):
    folder = default_folder(lab)
    setup_bytes = (lab.bin_dir / SETUP).read_bytes()

    with lab.case("/s alone installs into the default folder, prints the prompt and summary"):
        fresh(lab)
        r = lab.run(SETUP, ["/s"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        text = pin_prompt(DEFAULT_RAW_IP) + "\n" + summary(
            first_install_lines(folder, not_set_line(folder))) + "\n"
        check(r.text.endswith(text), f"output:\n{r.text}")
        for program in PROGRAMS:
            check(f'autostart installed: "{folder}\\{program}"\n' in r.text, f"{program} --install")
        check_files(lab, folder)
        check_equal((lab.host_path(folder) / SETUP).read_bytes(), setup_bytes, "the setup copy")
        check(not (lab.host_path(folder) / "expected-exit-ip.txt").exists(), "a pin was written")
        check_equal(lab.fakes.calls("schtasks"), [create_line(folder)], "schtasks calls")
        check_registered(lab, folder)
        wait_running(lab, folder, PROGRAMS)

    with lab.case("a second install into the same folder: one task, one entry, files replaced"):
        (lab.host_path(folder) / "keep-alive.cmd").write_bytes(b"stale")
        r = lab.run(SETUP, ["--SILENT"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check(r.text.endswith(summary(first_install_lines(folder, not_set_line(folder))) + "\n"),
              f"output:\n{r.text}")
        check_files(lab, folder)
        check_registered(lab, folder)
        wait_running(lab, folder, PROGRAMS)

    pin_rows = [
        # (case, pin in the state folder, pin in the install folder)
        ("a pin in the state folder is already set, and no probe is made", DEFAULT_TUNNEL_IP, False),
        ("a pin file in the install folder is already set too", None, True),
    ]
    for name, state_pin, folder_pin in pin_rows:
        with lab.case(name):
            fresh(lab)
            pin(lab, state_pin)
            if folder_pin:
                lab.host_path(folder).mkdir(parents=True, exist_ok=True)
                (lab.host_path(folder) / "expected-exit-ip.txt").write_bytes(b"anything")
            # Endpoints that never answer: a probe would give no address, and
            # the line would be NOT SET.
            for endpoint in lab.endpoints:
                endpoint.silent()
            r = lab.run(SETUP, ["/S"], timeout=120)
            check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
            lines = first_install_lines(folder, "pinned exit IP: already set")
            check(r.text.endswith("\n" + summary(lines) + "\n"), f"output:\n{r.text}")
            check("No pinned exit IP yet" not in r.text, "the pin prompt was printed")
            if folder_pin:
                check_equal((lab.host_path(folder) / "expected-exit-ip.txt").read_bytes(),
                            b"anything", "the pin file")
            # Started late, they would hold the single-instance names when the
            # next case's programs start.
            wait_running(lab, folder, PROGRAMS)
    pin(lab, None)
    lab.endpoints.reset()

    with lab.case("a folder with spaces: quoted uninstall strings; the copy is not copied onto itself"):
        fresh(lab)
        r = lab.run(SETUP, ["--dir", SPACED, "/S"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_registered(lab, SPACED)
        wait_running(lab, SPACED, PROGRAMS)
        # Run from the setup copy, named in another spelling of its path.
        copy = SPACED.upper().replace("\\", "/") + "/QUILLON-WATCH-SETUP.EXE"
        r = lab.run(copy, ["--dir", SPACED, "--silent"], timeout=120)
        check_equal(r.exit_code, 0, f"exit code from the copy ({r.describe()})")
        check_equal((lab.host_path(SPACED) / SETUP).read_bytes(), setup_bytes, "the setup copy")
        check_registered(lab, SPACED)
        wait_running(lab, SPACED, PROGRAMS)

    with lab.case("schtasks failing shows in its summary line; the rest goes on"):
        fresh(lab)
        lab.fakes.schtasks(exit_code=1)
        r = lab.run(SETUP, ["/S"], timeout=120)
        lab.fakes.schtasks()
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        lines = first_install_lines(folder, not_set_line(folder))
        lines[3] = "keep-alive task: FAILED (run install-keepalive.cmd)"
        check(r.text.endswith(summary(lines) + "\n"), f"output:\n{r.text}")
        wait_running(lab, folder, PROGRAMS)

    with lab.case("a payload that cannot be written: Install failed, exit 1, nothing registered"):
        fresh(lab)
        lab.start(TRAY)  # C:\quillon: another folder's copy, not this install's to stop
        wait_running(lab, "C:\\quillon", [TRAY])
        (lab.prefix / "drive_c" / "plain.txt").write_bytes(b"a file")
        r = lab.run(SETUP, ["/S", "--dir", "C:\\plain.txt\\suite"], timeout=120)
        check_equal(r.exit_code, 1, f"exit code ({r.describe()})")
        check(r.text.startswith(f"Install failed {DASH} can't create C:\\plain.txt\\suite: ")
              and r.text.endswith(" (os error 183)\n\nIf the folder is under Program Files, run "
                                  "setup as administrator or pick another folder.\n"),
              f"output: {r.text!r}")
        check_equal(autostart(lab, TRAY), None, "QuillonTray")
        check_equal(reg_values(lab, ENTRY_KEY), None, "Apps & Features key")
        check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")
        time.sleep(2)
        check_equal(running_from(lab, "C:\\quillon"), [TRAY], "programs after the failed install")
