"""What the matched apps start shares their fate: claude-code's shell and
the tool it runs close with the OFF, an MCP-server node.exe that claude.exe
started freezes with it when the tunnel dies and thaws with it, a tool left
behind by a shell that ended is caught all the same, "--kill-list" and
"--kill-now" take each app's tree, and so does the tuning run's freeze; what
a node.exe that cannot be read starts is frozen with it (never closed) until
the process query tells, and thaws with it when the query does not list it.
The lab's fake apps start their children with --spawn=
(tests/lab/programs/fake_app.cpp)."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, check_run
from lab.guard import (UNREADABLE_ACCESS, fake_app_copy, is_frozen, start_app, start_guarded_tray,
                       start_locked_app, suspended_line, wait_beating, wait_child, wait_closed,
                       wait_frozen, write_intent, write_settings)
from lab.menu import choose, click_icon, start_verified_tray
from lab.state import pin
from lab.tray import TRAY, close_tray_window, wait_log
from lab.tuning import RESTART, VERIFIED as TUNING_VERIFIED, quiet_defaults, write_script

TIMEOUT = 300
CLAUDE_CODE = "C:\\npm\\node_modules\\@anthropic-ai\\claude-code\\cli.js"
# Past the guard's first look at the apps while verified on (every 5 s).
SEEN_MS = 8000


def end_tray(lab, tray):
    close_tray_window(lab)
    check(not tray.wait(30).timed_out, "the tray did not end")
    for image in ("claude.exe", "node.exe", "sh.exe", "curl.exe"):
        lab.kill_from_unix(image)


def fresh_verified_tray(lab, tray):
    end_tray(lab, tray)
    write_intent(lab, "on")
    return start_verified_tray(lab)


def closed_all(lab, processes, what):
    for process in processes:
        wait_closed(lab, process, 15, f"{what}: {process.image} {process.pid} to be closed")


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
    fake_app_copy(lab, "sh.exe")
    quiet_defaults(lab)
    tray = start_verified_tray(lab)

    with lab.case("the OFF closes claude-code's shell and the tool the shell runs"):
        node = start_app(lab, "node.exe", [CLAUDE_CODE, "--spawn=sh.exe/curl.exe"])
        shell = wait_child(lab, node, "sh.exe")
        curl = wait_child(lab, shell, "curl.exe")
        wait_beating(lab, curl, 10)
        click_icon(lab)  # OFF
        closed_all(lab, [node, shell, curl], "after the OFF")

    with lab.case("a tool left behind by a shell that ended is closed with the OFF"):
        tray = fresh_verified_tray(lab, tray)
        claude = start_app(lab, "claude.exe", [f"--spawn-delay={SEEN_MS}", "--spawn=sh.exe!/curl.exe"])
        shell = wait_child(lab, claude, "sh.exe", timeout=SEEN_MS / 1000 + 30)
        curl = wait_child(lab, shell, "curl.exe")
        wait_closed(lab, shell, 15, "the shell to end by itself")
        wait_beating(lab, curl, 10)
        click_icon(lab)  # OFF
        closed_all(lab, [claude, curl], "after the OFF")

    with lab.case("claude.exe's MCP-server node.exe freezes with it when the tunnel dies, and thaws"):
        # Allowed to run: frozen until verified rather than closed once the
        # raw exit IP is read.
        write_settings(lab, close_while_off=False, ask_keep_closed=False, enforce_defaults=False)
        tray = fresh_verified_tray(lab, tray)
        claude = start_app(lab, "claude.exe", ["--spawn=node.exe"])
        server = wait_child(lab, claude, "node.exe")
        wait_beating(lab, server, 10)
        # The auto-enable's tunnel takes its time to come up.
        lab.fakes.schtasks(delay_ms=20000)
        check(lab.kill_from_unix("sing-box.exe") == 1, "the tunnel was not running")
        wait_frozen(lab, claude, 10)
        wait_frozen(lab, server, 10)
        lab.fakes.schtasks()
        wait_beating(lab, claude, 60)
        wait_beating(lab, server, 10)

    with lab.case("--kill-list lists each app's tree and --kill-now ends it"):
        end_tray(lab, tray)
        write_settings(lab, close_while_off=False, auto_enable=False, dns_watch=False)
        write_intent(lab, "off")
        tray = start_guarded_tray(lab)
        claude = start_app(lab, "claude.exe", ["--tree", "--spawn=sh.exe/curl.exe"])
        shell = wait_child(lab, claude, "sh.exe")
        curl = wait_child(lab, shell, "curl.exe")
        r = lab.run(TRAY, ["--kill-list"])
        check(not r.timed_out and r.exit_code == 0, f"--kill-list: {r.describe()}")
        # Wine, as Windows, gives a console program a conhost.exe of its own,
        # started by it: a descendant too.
        lines = r.text.split("\n")
        hosts = [line for line in lines if "  conhost.exe  " in line]
        check(all(line.startswith("  pid ") for line in hosts), f"conhost lines: {hosts}")
        check_equal([line for line in lines if line not in hosts], [
            f"pid {claude.pid}  claude.exe  {claude.command_line}",
            f"  pid {shell.pid}  sh.exe  {shell.command_line}",
            f"  pid {curl.pid}  curl.exe  {curl.command_line}",
            f"{3 + len(hosts)} target(s)", ""], "--kill-list")
        check_run(lab.run(TRAY, ["--kill-now"]), "fast-killed 1 claude process(es)\n", 0)
        closed_all(lab, [claude, shell, curl], "after --kill-now")
        time.sleep(1)
        check(tray.running(), "the tray runs on")

    with lab.case("the tuning run freezes claude-code's tool with it and thaws both"):
        write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
        tray = fresh_verified_tray(lab, tray)
        node = start_app(lab, "node.exe", [CLAUDE_CODE, "--spawn=curl.exe"])
        curl = wait_child(lab, node, "curl.exe")
        wait_beating(lab, curl, 10)
        write_script(lab, RESTART)
        choose(lab, 13)
        wait_log(lab, suspended_line(curl.pid), 10)
        check(is_frozen(lab, node) and is_frozen(lab, curl), "the tree runs while the script does")
        wait_log(lab, TUNING_VERIFIED, 90)
        wait_beating(lab, node, 10)
        wait_beating(lab, curl, 10)

    with lab.case("an unreadable node.exe's tool is frozen with it until the query tells, then thaws"):
        end_tray(lab, tray)
        write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
        write_intent(lab, "off")
        tray = start_guarded_tray(lab)
        # The query answers late: until then nothing tells what the node.exe is.
        lab.fakes.set(powershell__cim_delay_ms=8000)
        node = start_locked_app(lab, "node.exe", ["C:\\srv\\other.js", "--spawn=curl.exe"],
                                UNREADABLE_ACCESS)
        curl = wait_child(lab, node, "curl.exe")
        wait_frozen(lab, curl, 6)
        check(is_frozen(lab, node), "the node.exe runs while its tool is frozen")
        # It does not list it: both go free, neither was closed.
        wait_beating(lab, node, 30)
        wait_beating(lab, curl, 10)
        lab.fakes.set(powershell__cim_delay_ms=None)
        end_tray(lab, tray)
