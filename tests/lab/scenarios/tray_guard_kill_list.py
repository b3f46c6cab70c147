"""The "--kill-list" and "--kill-now" modes while a tray runs (its guard
idle: closing and auto-enable off): their exact output, the lower-cased and
cut node.exe command line, the tray program never its own target; the
command-line bounds and the process query through the tray's own code
(tray-lab-driver.exe)."""

import shutil

from lab import check, check_equal, check_run
from lab.guard import (PID_FILE, UNREADABLE_ACCESS, fake_app_copy, start_app, start_guard,
                       start_locked_app, wait_closed)
from lab.tray import TRAY, TRAY_FOLDER, log_messages

TIMEOUT = 240

DRIVER = "tray-lab-driver.exe"


def kill_list(lab, exe=TRAY):
    r = lab.run(exe, ["--kill-list"])
    check(not r.timed_out and r.exit_code == 0, f"--kill-list: {r.describe()}")
    return r.text


def scenario(lab):
    tray = start_guard(lab, tunnel=True, close_while_off=False, auto_enable=False, dns_watch=False)

    with lab.case("no targets: the count line only, and kill-now's line with 0"):
        check_run(lab.run(TRAY, ["--kill-list"]), "0 target(s)\n", 0)
        check_run(lab.run(TRAY, ["--kill-now"]), "fast-killed 0 claude process(es)\n", 0)
        check_equal(log_messages(lab)[-1], "[kill-now] fast-killed 0 claude process(es)", "log")

    long_arg = "C:\\Tools\\@Anthropic-AI\\CLAUDE-CODE\\Cli.JS --Model=Opus " + "X" * 100
    with lab.case("kill-list prints each target, node.exe lower-cased and cut at 120"):
        claude = start_app(lab, "claude.exe", ["--Mixed-Case", "C:\\Apps\\Claude"])
        node = start_app(lab, "node.exe", [long_arg])
        start_app(lab, "node.exe", ["C:\\srv\\Server.js", "--claude"])
        fake_app_copy(lab, "claude-helper.exe")
        start_app(lab, "claude-helper.exe", ["claude-code"])
        lines = kill_list(lab).split("\n")
        check_equal(lines[-1], "", "the output ends with a line end")
        check_equal(lines[-2], "2 target(s)", "count line")
        want = {f"pid {claude.pid}  claude.exe  {claude.command_line}",
                f"pid {node.pid}  node.exe  {node.command_line.lower()[:120]}"}
        check(len(node.command_line) > 120, "the node.exe line is long enough to be cut")
        check_equal(set(lines[:-2]), want, "target lines")
        check(tray.running(), "the tray runs on")

    with lab.case("the tray's own code reads command lines within the bounds"):
        r = lab.run(DRIVER, ["command-line", str(node.pid)])
        check_equal(r.text, f"line={node.command_line}\n", "a node.exe's command line")
        # 32000 characters, 64000 bytes: near the most a command line holds,
        # and read whole.
        huge = start_app(lab, "node.exe", ["claude-code", "Y" * 32000])
        check_equal(lab.run(DRIVER, ["command-line", str(huge.pid)]).text,
                    f"line={huge.command_line}\n", "a command line of 64000 bytes")
        check(f"pid {huge.pid}  node.exe  " in kill_list(lab), "the long line's target")
        locked = start_locked_app(lab, "node.exe", ["claude-code", "--locked"], UNREADABLE_ACCESS)
        check_equal(lab.run(DRIVER, ["command-line", str(locked.pid)]).text, "none\n",
                    "a process that denies reading its memory")
        check(f"pid {locked.pid} " not in kill_list(lab), "an unreadable node.exe is no target")
        # The locked one ends only from the Unix side; the others start again.
        lab.kill_from_unix("node.exe")
        node = start_app(lab, "node.exe", [long_arg])
        start_app(lab, "node.exe", ["C:\\srv\\Server.js", "--claude"])
        check_equal(lab.run(DRIVER, ["command-line", "4000000000"]).text, "none\n", "no such id")

    with lab.case("the tray program under the name claude.exe never lists or ends itself"):
        folder = lab.host_path("C:\\asclaude")
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy2(lab.bin_dir / TRAY, folder / "claude.exe")
        renamed = "C:\\asclaude\\claude.exe"
        lines = kill_list(lab, renamed).split("\n")
        check_equal(lines[-2], "2 target(s)", f"count line, not counting itself: {lines}")
        check_equal(set(l.split("  ")[0] for l in lines[:-2]),
                    {f"pid {claude.pid}", f"pid {node.pid}"}, "targets")

    with lab.case("kill-now ends the targets and says how many, leaving the others"):
        r = lab.run("C:\\asclaude\\claude.exe", ["--kill-now"])
        # Had it ended itself, it would have exited 1 without a word.
        check_run(r, "fast-killed 2 claude process(es)\n", 0)
        wait_closed(lab, claude, 10)
        wait_closed(lab, node, 10)
        check_equal(kill_list(lab), "0 target(s)\n", "nothing left to list")
        check(tray.running(), "the tray runs on")
        lab.taskkill("node.exe")
        lab.taskkill("claude-helper.exe")

    with lab.case("the tray's process query writes the ids (CR LF) into its own folder"):
        node = start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])
        lab.install(DRIVER, TRAY_FOLDER)
        check_equal(lab.run(TRAY_FOLDER + "\\" + DRIVER, ["refresh"]).text, f"{node.pid}\n",
                    "the ids read back")
        check_equal(lab.host_path(PID_FILE).read_bytes(), f"{node.pid}\r\n".encode(),
                    "claude-pids.txt")

    with lab.case("a program folder with brackets in its name still gets its process-id file"):
        # PowerShell reads a plain path as a pattern; "[x]" would match no file.
        lab.install(DRIVER, "C:\\lab [x]")
        check_equal(lab.run("C:\\lab [x]\\" + DRIVER, ["refresh"]).text, f"{node.pid}\n",
                    "detected from C:\\lab [x]\\claude-pids.txt")
        check(lab.host_path("C:\\lab [x]\\claude-pids.txt").exists(), "the file was written")
        lab.taskkill("node.exe")
