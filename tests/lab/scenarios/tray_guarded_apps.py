"""A list of the user's own in guarded-apps.txt: a stand-in cursor.exe
closed while the proxy is off, a node.exe whose command line lacks the
list's marker left alone (claude-code included) and one holding it in other
letter case closed, claude.exe no longer guarded; a damaged line and a
refused name skipped and named in the log and by --doctor; the menu naming
"guarded apps"; and, with the file gone, the default list and its texts
back byte for byte."""

import time

from lab import check, check_equal, wait_for
from lab.doctor import run_doctor
from lab.guard import (check_beating, fake_app_copy, launch_app, prepare_guard, start_app,
                       start_guarded_tray, wait_closed)
from lab.menu import close_menus, open_menu
from lab.state import state_file
from lab.tray import TRAY, log_messages, wait_log

TIMEOUT = 300
PROCESSORS = 2

LIST = ("# my own AI clients\r\n"
        "cursor.exe\r\n"
        "\r\n"
        "node.exe | my-agent\r\n"
        "C:\\Tools\\agent.exe\r\n"
        "svchost.exe\r\n")
SKIPPED = [
    "[guard] guarded-apps.txt line 5 skipped (not a plain .exe file name): C:\\Tools\\agent.exe",
    "[guard] guarded-apps.txt line 6 skipped (refused: the suite, the tunnel or a system process): "
    "svchost.exe",
]
DOCTOR_LINES = [
    "guarded    : cursor.exe, node.exe | my-agent \u2713",
    "guarded    : guarded-apps.txt line 5 skipped (not a plain .exe file name): "
    "C:\\Tools\\agent.exe \u2717",
    "guarded    : guarded-apps.txt line 6 skipped (refused: the suite, the tunnel or a system "
    "process): svchost.exe \u2717",
]


def item(items, item_id):
    found = [i for i in items if i.id == item_id]
    check(len(found) == 1, f"no item {item_id} in {[i.text for i in items]}")
    return found[0]


def scenario(lab):
    prepare_guard(lab, ask_keep_closed=False)
    apps = state_file(lab, "guarded-apps.txt")
    apps.write_bytes(LIST.encode("utf-16-le").join([b"\xff\xfe", b""]))  # as Notepad saves UTF-16
    fake_app_copy(lab, "cursor.exe")
    start_guarded_tray(lab)

    with lab.case("the damaged line and the refused name are skipped and named in the log"):
        for line in SKIPPED:
            wait_log(lab, line, 10)

    with lab.case("a stand-in cursor.exe is closed while the proxy is off"):
        wait_closed(lab, launch_app(lab, "cursor.exe", ["--from-lab"]), 10)
        wait_for(lambda: "[guard] proxy off \u2014 closed 1 matched process(es)" in log_messages(lab),
                 5, "the closing logged")

    with lab.case("node.exe without the marker runs on, with it in capitals it is closed"):
        plain = start_app(lab, "node.exe", ["C:\\npm\\@anthropic-ai\\claude-code\\cli.js"])
        claude = start_app(lab, "claude.exe", ["--from-lab"])
        wait_closed(lab, launch_app(lab, "node.exe", ["C:\\agents\\run.js", "--MY-AGENT"]), 10)
        time.sleep(3)  # thirty passes
        check_beating(lab, plain, "node.exe naming claude-code")
        check_beating(lab, claude, "claude.exe, not on this list")

    with lab.case("--kill-list and --kill-now see only the list's apps"):
        r = lab.run(TRAY, ["--kill-list"])
        check_equal((r.exit_code, r.text), (0, "0 target(s)\n"), "kill-list")
        lab.run(TRAY, ["--kill-now"])
        check_beating(lab, claude, "claude.exe after --kill-now")

    with lab.case("the menu says \"guarded apps\" where it named Claude"):
        items = open_menu(lab)
        check_equal(item(items, 11).text, "Kill guarded apps now", "item 11")
        check_equal(item(items, 10).text, "Turn proxy ON", "item 10 while off")
        close_menus(lab)

    with lab.case("--doctor names the list and each skipped line"):
        r = run_doctor(lab)
        lines = r.text.splitlines()
        got = [line for line in lines if line.startswith("guarded    : ")]
        check_equal(got, DOCTOR_LINES, "the doctor's guarded lines")
        check_equal(r.exit_code, 1, "exit code")

    with lab.case("without the file the default list and its texts are back"):
        apps.unlink()
        wait_closed(lab, claude, 10, "claude.exe closed under the default list")
        wait_closed(lab, plain, 10, "node.exe naming claude-code closed under the default list")
        time.sleep(1.1)
        items = open_menu(lab)
        check_equal(item(items, 11).text, "Kill Claude processes now", "item 11")
        close_menus(lab)
        r = run_doctor(lab)
        check("guarded    : default \u2713" in r.text.splitlines(), f"doctor: {r.text}")
