"""The guard's promise while the proxy is off, or being switched on by the
guard itself: a matched app is closed or frozen within a pass of appearing,
whatever else is under way, and a verification that never succeeds ends
after its minute of real time, however long its probes take. Each case is a window the guard once left
open; the lab's margin is 0.5 s."""

import time

from lab import check
from lab.menu import choose
from lab.guard import (APPS_AUTO_ENABLING, Lifetimes, NOT_UP_FROZEN, closed_within, frozen_within,
                       launch_app, restart_tray, start_app_frozen_early, start_guard,
                       write_settings)
from lab.state import set_tunnel
from lab.tray import wait_log
from lab.tuning import sleeping, write_script

TIMEOUT = 300
MARGIN_MS = 500
BUSY = "[guard] claude process detected: another action in progress \u2014 skipping"


def scenario(lab):
    tray = start_guard(lab, ask_keep_closed=False, enforce_defaults=False)

    with lab.case("claude-code started while off is closed within a pass"):
        watch = Lifetimes(lab, "node.exe")
        launch_app(lab, "node.exe", ["C:\\npm\\@anthropic-ai\\claude-code\\cli.js"])
        closed_within(lab, watch, MARGIN_MS, "claude-code")

    with lab.case("an app started while an auto-enable verifies is frozen within a pass"):
        write_settings(lab, close_while_off=False, ask_keep_closed=False, enforce_defaults=False)
        tray = restart_tray(lab, tray)
        first = start_app_frozen_early(lab, "claude.exe", ["--first"])
        wait_log(lab, APPS_AUTO_ENABLING, 15)
        # The tunnel comes up but carries nothing yet: no endpoint answers,
        # so the display shows no verdict either way while it verifies.
        for endpoint in lab.endpoints:
            endpoint.refuse()
        check(lab.tunnel.wait_connections(1, 30), "the tunnel did not come up")
        time.sleep(3)
        second = start_app_frozen_early(lab, "claude.exe", ["--second"])
        frozen_within(lab, second, MARGIN_MS, "the app started 3 s into the auto-enable")
        frozen_within(lab, first, MARGIN_MS, "the app that started it")

    with lab.case("a blackholed tunnel's verification ends after its minute"):
        # From now on every probe of the auto-enable above waits out its
        # time-outs (three endpoints, 6 s each): it still gives up 60 s of real
        # time after its start, and its apps stay frozen.
        for endpoint in lab.endpoints:
            endpoint.silent()
        wait_log(lab, NOT_UP_FROZEN, 75)
        frozen_within(lab, second, MARGIN_MS, "the app after the auto-enable gave up")

    with lab.case("an app seen while another action holds action_busy is frozen all the same"):
        # A tuning run waits on its consent prompt and holds action_busy; the
        # allow path freezes the app now and starts its auto-enable later.
        lab.endpoints.reset()
        lab.taskkill("claude.exe")
        set_tunnel(lab, False)
        tray = restart_tray(lab, tray)
        write_script(lab, sleeping(1))
        lab.fakes.powershell(consent="approve", delay_ms=25000)
        choose(lab, 13)
        wait_log(lab, "[tuning] apply: tuning script + tunnel restart (UAC)", 10)
        app = start_app_frozen_early(lab, "claude.exe", ["--busy"])
        frozen_within(lab, app, MARGIN_MS, "the app seen during the tuning run")
        wait_log(lab, BUSY, 10)
        lab.fakes.powershell()
