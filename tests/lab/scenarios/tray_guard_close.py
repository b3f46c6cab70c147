"""The guard while the intent is "off" and the choice is "keep closed":
claude.exe and a node.exe naming CLAUDE-CODE are closed at once (the
node.exe's command line read directly, no PowerShell query), a node.exe
without it or spared by an exclusion (written in capitals, with blanks and
empty pieces around) runs on, an exclusion never spares claude.exe; with
ask_keep_closed off no question is asked."""

import time

from lab import check, check_equal, wait_for
from lab.dialogs import count as dialog_count
from lab.guard import (ASKING, DIALOG_TITLE, PID_FILE, check_beating, closed_line, launch_app,
                       start_app, start_guard, wait_closed)
from lab.tray import log_messages

TIMEOUT = 240

EXCLUDE = " ,  KEEP-Me ,, ,Other Tool "


def closings(lab):
    return [m for m in log_messages(lab) if m.startswith("[guard] proxy off")]


def scenario(lab):
    tray = start_guard(lab, env={"QUILLON_WATCH_KILL_EXCLUDE": EXCLUDE}, ask_keep_closed=False)

    with lab.case("claude.exe is closed as soon as it runs"):
        claude = launch_app(lab, "claude.exe", ["--from-lab"])
        wait_closed(lab, claude, 10)
        wait_for(lambda: closed_line(1) in closings(lab), 5, "the closing logged")

    with lab.case("a node.exe naming CLAUDE-CODE is closed as soon as it runs"):
        node = launch_app(lab, "node.exe", ["C:\\npm\\@anthropic-ai\\CLAUDE-CODE\\cli.js"])
        wait_closed(lab, node, 10)

    with lab.case("spared: node.exe without claude-code, and one holding an exclusion"):
        plain = start_app(lab, "node.exe", ["C:\\srv\\server.js", "--claude"])
        spared = start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js", "--profile=keep-ME"])
        other = start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js", "OTHER", "TOOL"])
        # A claude.exe naming an exclusion is closed all the same, and its
        # closing looks at every node.exe too.
        claude = launch_app(lab, "claude.exe", ["--KEEP-ME"])
        wait_closed(lab, claude, 10)
        time.sleep(3)  # thirty passes
        for app, what in ((plain, "node.exe without claude-code"), (spared, "keep-me"),
                          (other, "other tool")):
            check_beating(lab, app, what)
        # Every node.exe could be read: no PowerShell query was needed.
        check_equal([c for c in lab.fakes.calls("powershell") if "Get-CimInstance" in c], [],
                    "process queries")
        check(not lab.host_path(PID_FILE).exists(), "claude-pids.txt written")

    with lab.case("relaunches are closed each time"):
        before = len(closings(lab))
        for _ in range(3):
            wait_closed(lab, launch_app(lab, "claude.exe"), 10)
        wait_for(lambda: len(closings(lab)) >= before + 3, 5, "three closings logged")
        check(tray.running(), "the tray runs on")

    with lab.case("with ask_keep_closed off there is no question"):
        check(ASKING not in log_messages(lab), "asked")
        check_equal(dialog_count(lab, DIALOG_TITLE), (0, 0), "keep-closed dialogs")
        check(not [m for m in log_messages(lab) if m.startswith("[ask]")], "an [ask] line")
        lab.taskkill("node.exe")
