"""quillon-watch-setup.exe in the lab: what it carries, what an install
leaves behind (files, Run values, the keep-alive task, the Apps & Features
key, running programs) and how to clear it between cases."""

import re
import time
from pathlib import Path

from .cases import CheckFailed, check, wait_for
from .state import RUN_KEY


def product_version(source_dir: Path = Path(__file__).resolve().parents[3]) -> str:
    """The suite's version as the build gives it to the programs: the
    project(VERSION) of the top CMakeLists.txt, which the installer's texts
    and DisplayVersion show."""
    text = (source_dir / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(\w+ VERSION (\d+\.\d+\.\d+)\b", text, re.MULTILINE)
    if found is None:
        raise RuntimeError(f"no project(... VERSION x.y.z) in {source_dir / 'CMakeLists.txt'}")
    return found.group(1)


VERSION = product_version()
SETUP = "quillon-watch-setup.exe"
CAPTION = "quillon-watch setup"
TRAY = "vidiz-ovuv.exe"
WATCHER = "quillon-watch.exe"
PROGRAMS = (TRAY, WATCHER)
SCRIPTS = ("apply-tuning.cmd", "keep-alive.cmd", "hidden.vbs", "install-keepalive.cmd")
PAYLOADS = PROGRAMS + SCRIPTS
TASK = "quillon-apps-keepalive"
ENTRY_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quillon-watch"
AUTOSTART_VALUES = {TRAY: "QuillonTray", WATCHER: "QuillonWatch"}
BULLET = "\u2022  "
DASH = "\u2014"
SUMMARY_TAIL = (f"\n\nThe tray icon may land in the hidden-icons overflow (^ on the taskbar) {DASH} "
                "drag it onto the taskbar to keep it visible. Right-click it for the menu.")


def expected_payloads(lab):
    """name -> bytes of the six files as shipped: the release programs and the
    scripts of the source tree."""
    data = {name: (lab.bin_dir / name).read_bytes() for name in PROGRAMS}
    data.update({name: (lab.source_dir / "scripts" / name).read_bytes() for name in SCRIPTS})
    return data


def default_folder(lab):
    """The default install folder, %USERPROFILE%\\quillon-watch (Windows path)."""
    return lab.win_path(lab.user_profile / "quillon-watch")


def summary(lines):
    """The summary text of an install whose summary lines are lines."""
    return (f"quillon-watch {VERSION} is installed.\n\n" + "\n".join(BULLET + line for line in lines)
            + SUMMARY_TAIL)


def first_install_lines(folder, pin_line):
    """The summary lines of a first install to folder, pin_line saying what
    it did with the pinned exit IP."""
    return [f"installed to {folder}", f"autostart {TRAY}: on", f"autostart {WATCHER}: on",
            "keep-alive task: every minute", "Apps & Features entry: added", pin_line,
            "both apps started"]


def not_set_line(folder):
    """The summary line of an install that found no exit IP to pin."""
    return f"pinned exit IP: NOT SET {DASH} put your tunnel's exit IP in {folder}\\expected-exit-ip.txt"


def reg_values(lab, key):
    """name -> (type, data) of a key's values as Wine's reg.exe prints them;
    None when the key does not exist."""
    result = lab.run("reg", ["query", key], timeout=60)
    if result.exit_code != 0:
        return None
    values = {}
    for line in result.text.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
    return values


def entry_keys(lab):
    """The Apps & Features keys under HKCU whose DisplayName is quillon-watch."""
    result = lab.run("reg", ["query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                             "/s"], timeout=60)
    keys, current = [], None
    for line in result.text.splitlines():
        if line.startswith("HKEY_"):
            current = line.strip()
        elif line.strip().split(None, 2) == ["DisplayName", "REG_SZ", "quillon-watch"]:
            keys.append(current)
    return keys


def autostart(lab, program):
    return lab.reg_query(RUN_KEY, AUTOSTART_VALUES[program])


def running_from(lab, folder):
    """The suite's programs running from folder (Windows path), by file name."""
    prefix = folder.rstrip("\\").lower() + "\\"
    return sorted(path.rsplit("\\", 1)[1] for path in lab.windows_processes()
                  if path.lower().startswith(prefix) and path.rsplit("\\", 1)[1] in PROGRAMS)


def wait_running(lab, folder, programs, timeout=60):
    try:
        return wait_for(lambda: running_from(lab, folder) == sorted(programs), timeout,
                        f"{sorted(programs)} running from {folder}")
    except CheckFailed as failure:
        raise CheckFailed(f"{failure}; running: {lab.windows_processes()}") from None


def suite_processes(lab):
    return [p for p in lab.windows_processes() if p.rsplit("\\", 1)[-1] in PROGRAMS]


def stop_suite(lab):
    """Ends every running copy of the two programs until none is left (one
    that explorer.exe was still starting may show up after a first round)."""
    def stopped():
        for program in {p.rsplit("\\", 1)[-1] for p in suite_processes(lab)}:
            lab.taskkill(program)
        return not suite_processes(lab)
    wait_for(stopped, 60, "the suite's programs to end", interval=0.5)


def clear_install(lab):
    """A machine without the suite: programs ended, Run values, the entry and
    the keep-alive task gone, fake call logs cleared."""
    stop_suite(lab)
    for value in AUTOSTART_VALUES.values():
        lab.run("reg", ["delete", RUN_KEY, "/v", value, "/f"])
    lab.run("reg", ["delete", ENTRY_KEY, "/f"])
    lab.fakes.set_tasks(["sing-box-tun"])
    lab.fakes.clear_calls()


def check_files(lab, folder, names=PAYLOADS):
    """The named payloads in folder (Windows path) hold exactly the shipped bytes."""
    expected = expected_payloads(lab)
    for name in names:
        path = lab.host_path(folder) / name
        check(path.exists(), f"{name} missing in {folder}")
        check(path.read_bytes() == expected[name], f"{name} in {folder} differs from the shipped file")


def wait_gone(path, timeout):
    """True once the host path no longer exists (a deferred removal)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not path.exists():
            return True
        time.sleep(0.1)
    return not path.exists()
