"""vidiz-ovuv.exe's shell: "--state-once" in its three outcomes, autostart
install and removal, the single-instance rule, the log's first lines, the
hidden window and its end on WM_CLOSE."""

import re
import time

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, check_equal, check_run, wait_for
from lab.state import DASH, RUN_KEY, pin, set_tunnel, state_file
from lab.tray import TRAY, TRAY_FOLDER, close_tray, icon_counts, log_messages, log_path, start_tray

TIMEOUT = 300

PINNED = DEFAULT_TUNNEL_IP + "\r\n"


def written_at(path):
    try:
        return path.stat().st_mtime_ns
    except OSError:
        return None


def scenario(lab):
    installed = f"autostart installed: \"{TRAY_FOLDER}\\{TRAY}\"\n"
    # (case, pinned, tunnel up, endpoints refuse, stdout, exit code)
    rows = [
        ("state-once ON when the exit IP is the pinned one", PINNED, True, False,
         f"expected: {DEFAULT_TUNNEL_IP}\nexit IP : {DEFAULT_TUNNEL_IP}\nstate   : ON\n", 0),
        ("state-once OFF with nothing pinned", None, True, False,
         f"expected: <none>\nexit IP : {DEFAULT_TUNNEL_IP}\nstate   : OFF\n", 0),
        ("state-once OFF when the tunnel is down", PINNED, False, False,
         f"expected: {DEFAULT_TUNNEL_IP}\nexit IP : {DEFAULT_RAW_IP}\nstate   : OFF\n", 0),
        ("state-once UNKNOWN without connectivity", PINNED, False, True,
         f"expected: {DEFAULT_TUNNEL_IP}\nstate   : UNKNOWN (no connectivity)\n", 2),
    ]
    for name, pinned, up, refuse, stdout, code in rows:
        with lab.case(name):
            pin(lab, pinned)
            set_tunnel(lab, up)
            lab.endpoints.reset()
            if refuse:
                for endpoint in lab.endpoints:
                    endpoint.refuse()
            check_run(lab.run(TRAY, ["--state-once"]), stdout, code)
    lab.endpoints.reset()

    with lab.case("state-once probes directly, past a fresh cache entry"):
        pin(lab, PINNED)
        set_tunnel(lab, False)
        cache = state_file(lab, "exit-ip-cache.txt")
        now = int(lab.driver("unix-now").text.strip())
        cache.write_text(f"{now} {DEFAULT_TUNNEL_IP}")
        check_run(lab.run(TRAY, ["--state-once"]),
                  f"expected: {DEFAULT_TUNNEL_IP}\nexit IP : {DEFAULT_RAW_IP}\nstate   : OFF\n", 0)
        check_equal(cache.read_text(), f"{now} {DEFAULT_TUNNEL_IP}", "cache left alone")

    with lab.case("install and uninstall write and remove QuillonTray"):
        check_run(lab.run(TRAY, ["--install"]), installed, 0)
        check_equal(lab.reg_query(RUN_KEY, "QuillonTray"), f"\"{TRAY_FOLDER}\\{TRAY}\"",
                    "Run value")
        check_run(lab.run(TRAY, ["--uninstall"]), "autostart removed\n", 0)
        check_equal(lab.reg_query(RUN_KEY, "QuillonTray"), None, "Run value after removal")
        check_run(lab.run(TRAY, ["--uninstall"]), "nothing to remove (rc=2)\n", 0)

    with lab.case("the switch table's order wins over the argument order"):
        check_run(lab.run(TRAY, ["--uninstall", "--state-once", "--install"]), installed, 0)
        check_run(lab.run(TRAY, ["--state-once", "--uninstall"]), "autostart removed\n", 0)
    check(not log_path(lab).exists(), "one-shot switches write no log")

    set_tunnel(lab, True)
    pin(lab, PINNED)
    with lab.case("the tray starts: first log line, then the icon added"):
        tray = start_tray(lab)
        messages = log_messages(lab)
        check_equal(messages[0], "vidiz-ovuv started", "first log line")
        check("tray icon added ok" in messages, "icon add logged")
        lines = log_path(lab).read_text().split("\n")
        check(re.match(r"^\[\d+\] vidiz-ovuv started$", lines[0]) is not None, lines[0])

    with lab.case("the hidden window QuillonTrayWnd exists and is never shown"):
        r = lab.run("inspector.exe", ["window", "QuillonTrayWnd"])
        check_equal(r.exit_code, 0, f"inspector: {r.describe()}")
        check(" visible=0 " in r.text + " ", f"window visible: {r.text}")
        check("title=QuillonTray" in r.text, f"window title: {r.text}")

    already = "vidiz-ovuv is already running\n"
    with lab.case("while the tray runs: state-once and a second start are refused"):
        check_run(lab.run(TRAY, ["--state-once"]), already, 0)
        check_run(lab.run(TRAY), already, 0)
        # Switches are case-sensitive: these start a tray, which is refused.
        for args in (["--Install"], ["--DOCTOR"], ["--Kill-List"], ["--kill-NOW"]):
            check_run(lab.run(TRAY, args), already, 0)
        check(tray.running(), "the first tray keeps running")
        check_equal(log_messages(lab).count("vidiz-ovuv started"), 1, "starts logged")

    with lab.case("install and uninstall still work while the tray runs"):
        check_run(lab.run(TRAY, ["--install"]), installed, 0)
        check_run(lab.run(TRAY, ["--uninstall"]), "autostart removed\n", 0)

    with lab.case("a TaskbarCreated broadcast re-adds an icon the shell lost, silently"):
        # Every cycle of the checker refreshes the icon, and a refresh of a
        # lost icon fails and has the watchdog add it back (and log it): act
        # right after a cycle, marked by its "on" write, so that the next one
        # is 10 s away, with inspectors armed beforehand, so that no Wine
        # start falls in between.
        delete, deleting = lab.armed("inspector.exe", ["icon-delete", "QuillonTrayWnd", "1"])
        broadcast, broadcasting = lab.armed("inspector.exe", ["broadcast", "TaskbarCreated"])
        written = written_at(state_file(lab, "proxy-state.txt"))
        wait_for(lambda: written_at(state_file(lab, "proxy-state.txt")) not in (None, written),
                 15, "a cycle of the checker", interval=0.05)
        cycle = time.monotonic()
        # The cycle posts its icon refresh after the write: let the window
        # thread make it before the shell loses the icon, or that refresh
        # fails and is logged.
        time.sleep(0.5)
        before = log_messages(lab)
        delete()
        r = deleting.wait(30)
        check_equal(r.text, "icon-delete class=QuillonTrayWnd found=1 deleted=1\n",
                    f"inspector: {r.describe()}")
        check_equal(sum(icon_counts(lab.screen.screenshot("icon-lost")).values()), 0,
                    "state icon pixels after the shell lost the icon")
        broadcast()
        r = broadcasting.wait(30)
        check(r.text.startswith("broadcast TaskbarCreated message="), f"inspector: {r.describe()}")
        icon = sum(icon_counts(lab.screen.screenshot("after-taskbar-created")).values())
        back = time.monotonic()
        lab.log(f"icon lost and back within {back - cycle:.1f} s of the checker's cycle")
        check(back - cycle < 9, f"took {back - cycle:.1f} s: the checker's next refresh may "
                                "have come between")
        check(icon >= 40, f"the broadcast did not bring the icon back ({icon} pixels)")
        check(tray.running(), "the tray keeps running")
        check_equal(log_messages(lab), before, "log after the broadcast")

    with lab.case("closing the window logs the end, removes the icon and exits 0"):
        result = close_tray(lab, tray)
        check_equal(result.exit_code, 0, "exit code")
        check_equal(log_messages(lab)[-1], f"wndproc: WM_DESTROY {DASH} exiting", "last line")

    with lab.case("after the end a new tray starts normally"):
        starts = log_messages(lab).count("vidiz-ovuv started")
        tray = start_tray(lab)
        check_equal(log_messages(lab).count("vidiz-ovuv started"), starts + 1, "starts logged")
