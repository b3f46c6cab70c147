"""The guard's promise while the proxy should be on but nothing verified
the tunnel since its last change: after a leak a relaunch is closed at
once, a re-check probe in flight holds nothing up, a tunnel that dies after
an auto-enable verified freezes its apps at once, and an app started with
the ON click stays frozen until the exit IP is verified. Each case is a
window the guard once left open; the lab's margin is 0.5 s."""

import time

from lab import DEFAULT_RAW_IP, check
from lab.guard import (APPS_AUTO_ENABLING, Lifetimes, VERIFIED, closed_within, frozen_within,
                       launch_app, restart_tray, start_app_frozen_early, start_guard, wait_beating,
                       wait_closed, write_settings)
from lab.menu import click_icon
from lab.state import set_tunnel, state_file
from lab.tray import ICON_GREEN, SING_BOX_STARTED, wait_icon, wait_log

TIMEOUT = 300
MARGIN_MS = 500


def scenario(lab):
    tray = start_guard(lab, intent="on", ask_keep_closed=False, enforce_defaults=False)

    with lab.case("after a leak closed an app, a relaunch is closed within a pass"):
        wait_closed(lab, launch_app(lab, "claude.exe", ["--first"]), 30)
        watch = Lifetimes(lab, "claude.exe")
        launch_app(lab, "claude.exe", ["--relaunch"])
        closed_within(lab, watch, MARGIN_MS, "the relaunched claude.exe")

    with lab.case("a re-check probe in flight holds nothing up"):
        # Every probe now takes 45 s: each endpoint drips its reply until the
        # exchange's 15 s deadline cuts it off.
        lab.taskkill("claude.exe")
        for endpoint in lab.endpoints:
            endpoint.drip("192.0.2.9", interval=1.0)
        tray = restart_tray(lab, tray, intent="on")
        first = start_app_frozen_early(lab, "claude.exe", ["--during-probe"])
        frozen_within(lab, first, MARGIN_MS, "the app seen while the tunnel is unverified")
        time.sleep(1)
        second = start_app_frozen_early(lab, "claude.exe", ["--later"])
        frozen_within(lab, second, MARGIN_MS, "the app seen while a probe is in flight")
        lab.endpoints.reset()
        wait_closed(lab, first, 40, "the first app closed once the leak is read")
        wait_closed(lab, second, 10, "the second app closed once the leak is read")
        lab.endpoints.reset()

    with lab.case("a tunnel that dies after a verified auto-enable freezes its apps within a pass"):
        lab.endpoints.reset()
        lab.taskkill("claude.exe")
        set_tunnel(lab, False)
        write_settings(lab, close_while_off=False, ask_keep_closed=False, enforce_defaults=False)
        tray = restart_tray(lab, tray, intent="off")
        app = start_app_frozen_early(lab, "claude.exe", ["--auto"])
        wait_log(lab, APPS_AUTO_ENABLING, 15)
        # The display has not left Off when the tunnel dies: the shared cache
        # still holds the raw exit IP the watcher probed just before.
        wait_log(lab, SING_BOX_STARTED, 30)
        state_file(lab, "exit-ip-cache.txt").write_text(f"{int(time.time())} {DEFAULT_RAW_IP}")
        wait_log(lab, VERIFIED, 60)
        wait_beating(lab, app, 10)
        dropped_ms = int(time.time() * 1000)
        check(lab.kill_from_unix("sing-box.exe") == 1, "the tunnel was not running")
        frozen_within(lab, app, MARGIN_MS, "the app when the tunnel died", since_ms=dropped_ms)

    with lab.case("an app started with the ON click is frozen until the exit IP is verified"):
        lab.taskkill("claude.exe")
        write_settings(lab, ask_keep_closed=False, enforce_defaults=False)
        set_tunnel(lab, True)
        tray = restart_tray(lab, tray, intent="on")
        wait_icon(lab, ICON_GREEN, 30, "green")
        click_icon(lab)  # OFF
        wait_log(lab, "stop: sing-box stopped", 30)
        # The tunnel takes a while to come up after the ON, as a real one does.
        lab.fakes.schtasks(delay_ms=4000)
        click_icon(lab)  # ON
        app = start_app_frozen_early(lab, "claude.exe", ["--with-on"])
        frozen_within(lab, app, MARGIN_MS, "the app started with the ON click")
        wait_beating(lab, app, 40)
        lab.fakes.schtasks()
