"""The background process query (PowerShell's CIM listing of node.exe) runs
only while a node.exe's command line cannot be read directly (its process
denies reading its memory): never for readable ones, long lines too; for an
unreadable node.exe at once, which stays frozen until the query tells (a
claude-code one is then closed, another thawed); at most every 10 s while
one lasts; and never once the proxy counts as on, when a reset pass deletes
claude-pids.txt at once."""

import time

from lab import check, check_equal, wait_for
from lab.guard import (PID_FILE, UNREADABLE_ACCESS, is_frozen, launch_app, start_app, start_guard,
                       start_locked_app, wait_beating, wait_closed, write_intent)
from lab.state import set_tunnel

TIMEOUT = 180
# 20480 characters, 40960 bytes: read whole, as any line up to 65534 bytes.
LONG = "Y" * 20480


def queries(lab):
    return [c for c in lab.fakes.calls("powershell") if "Get-CimInstance" in c and "Set-Content" in c]


def scenario(lab):
    start_guard(lab, ask_keep_closed=False)
    pid_file = lab.host_path(PID_FILE)

    with lab.case("readable node.exe processes need no query, long lines too"):
        start_app(lab, "node.exe", ["C:\\srv\\server.js", LONG])
        wait_closed(lab, launch_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"]), 10)
        wait_closed(lab, launch_app(lab, "node.exe", ["claude-code", LONG]), 10)
        time.sleep(3)
        check_equal(queries(lab), [], "process queries")

    with lab.case("an unreadable claude-code node.exe is frozen, then closed through the query"):
        app = start_locked_app(lab, "node.exe", ["claude-code", "--locked"], UNREADABLE_ACCESS)
        wait_closed(lab, app, 20)
        check_equal(len(queries(lab)), 1, "process queries")
        check(pid_file.exists(), "claude-pids.txt was not written")

    with lab.case("while an unreadable node.exe lasts, at most one query per 10 s"):
        other = start_locked_app(lab, "node.exe", ["C:\\srv\\other.js"], UNREADABLE_ACCESS)
        # Frozen until the query, which does not list it, tells.
        wait_for(lambda: len(queries(lab)) >= 2, 15, "the next query")
        wait_beating(lab, other, 15)
        first = len(queries(lab))
        time.sleep(25)
        made = len(queries(lab)) - first
        check(2 <= made <= 3, f"{made} queries in 25 s")

    with lab.case("a reset pass deletes claude-pids.txt at once; no query while on"):
        set_tunnel(lab, True)
        write_intent(lab, "on")
        wait_for(lambda: not pid_file.exists(), 20, "claude-pids.txt deleted")
        before = len(queries(lab))
        time.sleep(11)
        check(not pid_file.exists(), "claude-pids.txt written again")
        check_equal(len(queries(lab)), before, "queries while the proxy counts as on")
        check(not is_frozen(lab, other), "the other node.exe is frozen")
        lab.kill_from_unix("node.exe")
