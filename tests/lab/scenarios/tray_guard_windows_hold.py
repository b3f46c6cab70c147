"""Frozen apps and the handles they are held by: the tuning run freezes
claude-code before it takes the tunnel down; an app a failed auto-enable
left frozen is suspended once and thaws at the next verified-on, here a
tuning run's; a frozen app stays frozen when its tray ends and the next
tray takes it back; and a process is only ever opened as the one the
process list showed."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal
from lab.guard import (APPS_AUTO_ENABLING, FROZEN_FILE, NOT_UP_FROZEN, is_frozen, start_app,
                       start_app_frozen_early, start_guarded_tray, suspended_line, taken_back,
                       wait_beating, wait_frozen, write_intent, write_settings)
from lab.menu import choose, start_verified_tray
from lab.state import set_tunnel
from lab.tray import SING_BOX_DOWN, log_messages, wait_log, wait_new_log
from lab.tuning import RESTART, VERIFIED as TUNING_VERIFIED, quiet_defaults, sleeping, write_script

TIMEOUT = 300
WRONG_EXIT_IP = "198.51.100.99"


def scenario(lab):
    quiet_defaults(lab)
    write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
    tray = start_verified_tray(lab)

    with lab.case("the tuning run freezes claude-code before the tunnel goes down"):
        node = start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])
        write_script(lab, RESTART)
        before = len(log_messages(lab))
        choose(lab, 13)
        lines = wait_new_log(lab, before, SING_BOX_DOWN, 20)
        check(suspended_line(node.pid) in lines[:lines.index(SING_BOX_DOWN)],
              f"claude-code was not frozen before the tunnel went down: {lines}")
        check(is_frozen(lab, node), "claude-code runs while the tunnel is down")
        wait_new_log(lab, before, TUNING_VERIFIED, 60)
        wait_beating(lab, node, 10)

    with lab.case("a failed auto-enable's app is suspended once and thaws at the next verified-on"):
        lab.taskkill("node.exe")
        write_settings(lab, close_while_off=False, ask_keep_closed=False, enforce_defaults=False)
        lab.tunnel.exit_ip = WRONG_EXIT_IP
        set_tunnel(lab, False)
        write_intent(lab, "off")
        lab.kill_from_unix("vidiz-ovuv.exe")
        tray = start_guarded_tray(lab)
        app = start_app_frozen_early(lab, "claude.exe", ["--held"])
        wait_log(lab, APPS_AUTO_ENABLING, 15)
        wait_log(lab, NOT_UP_FROZEN, 75)
        wait_frozen(lab, app, 10)
        # A tuning run finds it held already: not suspended a second time, so
        # the one resume at the verified-on, while the script runs, thaws it.
        write_script(lab, sleeping(3))
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_new_log(lab, before, "[tuning] apply: tuning script + tunnel restart (UAC)", 10)
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        wait_new_log(lab, before, TUNING_VERIFIED, 60)
        wait_beating(lab, app, 10)
        check_equal(log_messages(lab).count(suspended_line(app.pid)), 1, "suspensions logged")

    with lab.case("a frozen app survives its tray and the next tray thaws it"):
        lab.taskkill("claude.exe")
        lab.tunnel.exit_ip = WRONG_EXIT_IP
        set_tunnel(lab, False)
        write_intent(lab, "off")
        lab.kill_from_unix("vidiz-ovuv.exe")
        tray = start_guarded_tray(lab)
        app = start_app_frozen_early(lab, "claude.exe", ["--survivor"])
        wait_log(lab, suspended_line(app.pid), 15)
        wait_frozen(lab, app, 10)
        lab.kill_from_unix("vidiz-ovuv.exe")  # a crash, or an update's stop
        time.sleep(2)
        check(is_frozen(lab, app), "the app thawed when its tray ended")
        frozen_file = lab.host_path(FROZEN_FILE)
        check(frozen_file.exists() and str(app.pid) in frozen_file.read_text(),
              "the frozen app is not in frozen-pids.txt")
        # Recorded with the creation time the process has, not the one Wine
        # lists for a process it is still creating (the next tray takes back
        # only a process whose time matches), and the one resume it is owed.
        created = lab.driver("listed-created", str(app.pid)).text.strip()
        check_equal(frozen_file.read_text().split(), [str(app.pid), created, "1"],
                    "frozen-pids.txt")
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        write_intent(lab, "on")
        tray = start_guarded_tray(lab)
        wait_log(lab, taken_back(app.pid), 15)
        wait_beating(lab, app, 40)
        check(not lab.host_path(FROZEN_FILE).exists(), "frozen-pids.txt left behind")

    with lab.case("a process is only opened as the one the list showed"):
        created = lab.driver("listed-created", str(app.pid)).text.strip()
        check(created.isdigit(), f"no creation time: {created}")
        check_equal(lab.driver("open-listed", str(app.pid), created).text, "opened\n", "as listed")
        check_equal(lab.driver("open-listed", str(app.pid), str(int(created) + 1)).text,
                    "refused\n", "the same id of another process")
        lab.taskkill("claude.exe")
