"""Frozen apps are never left behind: a process taken back by three trays
one after another, each ending before the tunnel verified, runs again at
the third one's verified-on; and where frozen-pids.txt cannot be written
(here a folder stands in its place) nothing is suspended: an app is closed
where the user keeps the apps closed, and otherwise runs on, named in the
log."""

from lab import DEFAULT_TUNNEL_IP, check, check_equal
from lab.guard import (APPS_AUTO_ENABLING, FROZEN_FILE, check_beating, is_frozen, prepare_guard,
                       start_app, start_app_frozen_early, start_guarded_tray, suspended_line,
                       taken_back, wait_beating, wait_closed, wait_frozen, write_intent,
                       write_settings)
from lab.state import set_tunnel
from lab.tray import log_messages, wait_log

TIMEOUT = 300
WRONG_EXIT_IP = "198.51.100.99"


def unrecorded(pid):
    return (f"[guard] pid {pid} not frozen: frozen-pids.txt cannot be written (a frozen app "
            "would stay frozen for good if the tray ended)")


def scenario(lab):
    # Frozen for the auto-enable, whose tunnel never verifies.
    prepare_guard(lab, close_while_off=False, ask_keep_closed=False, enforce_defaults=False)
    lab.tunnel.exit_ip = WRONG_EXIT_IP

    with lab.case("a process taken back by three trays in a row runs at the verified-on"):
        start_guarded_tray(lab)
        app = start_app_frozen_early(lab, "claude.exe", ["--chain"])
        wait_log(lab, suspended_line(app.pid), 15)
        wait_frozen(lab, app, 10)
        for _ in range(2):
            lab.kill_from_unix("vidiz-ovuv.exe")  # a crash, or an update's stop
            before = log_messages(lab).count(taken_back(app.pid))
            start_guarded_tray(lab)
            wait_log(lab, taken_back(app.pid), 15, before + 1)
        check(is_frozen(lab, app), "thawed before any verified-on")
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        wait_beating(lab, app, 60)
        lab.taskkill("claude.exe")
        lab.kill_from_unix("vidiz-ovuv.exe")

    folder = lab.host_path(FROZEN_FILE)
    with lab.case("frozen-pids.txt unwritable: closed where the apps are kept closed"):
        lab.kill_from_unix("vidiz-ovuv.exe")
        lab.kill_from_unix("claude.exe")
        set_tunnel(lab, False)
        lab.tunnel.exit_ip = WRONG_EXIT_IP
        folder.unlink(missing_ok=True)
        folder.mkdir()
        write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
        write_intent(lab, "on")
        # Every probe takes 45 s: nothing is read, the apps are to be frozen.
        for endpoint in lab.endpoints:
            endpoint.drip("192.0.2.9", interval=1.0)
        start_guarded_tray(lab)
        app = start_app_frozen_early(lab, "claude.exe", ["--unrecorded-closed"])
        wait_closed(lab, app, 15)
        wait_log(lab, unrecorded(app.pid), 5)
        check(suspended_line(app.pid) not in log_messages(lab), "suspended all the same")
        lab.endpoints.reset()
        lab.kill_from_unix("vidiz-ovuv.exe")

    with lab.case("frozen-pids.txt unwritable: the app runs on where the user lets it"):
        lab.kill_from_unix("vidiz-ovuv.exe")
        lab.endpoints.reset()
        write_settings(lab, close_while_off=False, ask_keep_closed=False, enforce_defaults=False)
        write_intent(lab, "off")
        start_guarded_tray(lab)
        app = start_app(lab, "claude.exe", ["--unrecorded-running"])
        wait_log(lab, APPS_AUTO_ENABLING, 15)
        wait_log(lab, unrecorded(app.pid), 15)
        wait_log(lab, "[guard] tunnel did NOT come up (nothing was suspended)", 75)
        check_beating(lab, app, "the app the tray could not freeze safely")
        check_equal(log_messages(lab).count(unrecorded(app.pid)), 1, "times named")
        check(folder.is_dir(), "the folder in frozen-pids.txt's place went")
        lab.taskkill("claude.exe")
