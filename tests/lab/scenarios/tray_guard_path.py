"""The guard when the path out changes or cannot be read: a reading of no
connectivity holds the matched apps frozen until a probe answers (and a raw
answer after it closes them); a change of the route out under a tunnel
process that lives on freezes them within a pass, and only a fresh probe of
the new path frees them; a sleep freezes them, and after the wake only a
fresh probe frees them (on another network it finds the leak and closes
them). The lab's margin is 1 s past the moment the guard must act: for a
route change, the tray's next read of the route, at most a second later
(Wine registers the change notifications but never calls back)."""

import time

from lab import DEFAULT_RAW_IP, check, wait_for
from lab.guard import (NO_LEAK, created_ms, dump_log, frozen_within, is_frozen, last_beat_ms,
                       prepare_guard, restart_tray, start_app, start_app_frozen_early,
                       start_guarded_tray, wait_beating, wait_closed)
from lab.paths import PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND, RouteOut, post_power
from lab.state import DASH, set_tunnel
from lab.tray import ICON_GREEN, wait_icon, wait_log

TIMEOUT = 420
MARGIN_MS = 1000
ROUTE_READ_MS = 1000  # the route watcher's floor under Wine
ROUTE_CHANGED = f"[watch] route out changed {DASH} re-checking exit IP"


def now_ms():
    return int(time.time() * 1000)


def stopped_within(lab, app, since_ms, what, timeout=45):
    """The app ends up frozen or closed, and its last beat came no later
    than the margin after since_ms (the moment the guard had to act)."""
    wait_for(lambda: not app.running() or is_frozen(lab, app), timeout, f"{what} frozen or closed")
    beat = last_beat_ms(lab, app)
    free = 0 if beat is None else max(0, beat - since_ms)
    lab.log(f"{what}: ran {free} ms past the moment")
    check(free <= MARGIN_MS, f"{what}: ran {free} ms past the moment the guard had to act")


def answer_raw(lab):
    """Traffic leaves past the tunnel although sing-box.exe runs on."""
    for endpoint in lab.endpoints:
        endpoint.answer(DEFAULT_RAW_IP)


def verified_again(lab, tray):
    lab.taskkill("claude.exe")
    lab.endpoints.reset()
    set_tunnel(lab, True)
    tray = restart_tray(lab, tray, intent="on")
    wait_icon(lab, ICON_GREEN, 40, "green")
    return tray


def scenario(lab):
    prepare_guard(lab, intent="on", ask_keep_closed=False, enforce_defaults=False)
    route = RouteOut(lab, "qwout0", "10.77.0")

    with lab.case("no connectivity holds the app frozen; a raw answer after it closes it"):
        for endpoint in lab.endpoints:
            endpoint.refuse()
        tray = start_guarded_tray(lab)
        app = start_app_frozen_early(lab, "claude.exe", ["--no-connectivity"])
        created = created_ms(lab, app.pid)
        wait_log(lab, NO_LEAK, 30)
        time.sleep(3)
        check(is_frozen(lab, app, window=2.5), "the app runs after a reading of no connectivity")
        frozen_within(lab, app, MARGIN_MS, "the app while nothing answers")
        lab.endpoints.reset()  # the raw exit IP answers now
        wait_closed(lab, app, 20, "the app closed once the raw exit IP answered")
        stopped_within(lab, app, created, "the app, over its life")

    with lab.case("a route change whose new path verifies frees the app after the fresh probe"):
        tray = verified_again(lab, tray)
        app = start_app(lab, "claude.exe", ["--route-verifies"])
        wait_beating(lab, app, 15)
        route.add()
        wait_log(lab, ROUTE_CHANGED, 10)
        wait_beating(lab, app, 20)

    with lab.case("a route change under a live tunnel freezes the app within a pass"):
        answer_raw(lab)
        changed = now_ms()
        route.remove()
        stopped_within(lab, app, changed + ROUTE_READ_MS, "the app when the route out changed")
        wait_closed(lab, app, 20, "the app closed once the fresh probe read the raw exit IP")

    with lab.case("a sleep freezes the app; only a probe after the wake frees it"):
        tray = verified_again(lab, tray)
        app = start_app(lab, "claude.exe", ["--sleep"])
        wait_beating(lab, app, 15)
        suspended = now_ms()
        post_power(lab, PBT_APMSUSPEND)
        frozen_within(lab, app, MARGIN_MS, "the app at the suspend", since_ms=suspended)
        time.sleep(7)  # a re-check verifies the path meanwhile: still before the wake
        check(is_frozen(lab, app, window=5), "the app thawed before the wake")
        post_power(lab, PBT_APMRESUMEAUTOMATIC)
        wait_beating(lab, app, 20)

    with lab.case("a wake on another network: the app never runs on it"):
        suspended = now_ms()
        post_power(lab, PBT_APMSUSPEND)
        frozen_within(lab, app, MARGIN_MS, "the app at the suspend", since_ms=suspended)
        answer_raw(lab)
        route.add()
        post_power(lab, PBT_APMRESUMEAUTOMATIC)
        wait_closed(lab, app, 20, "the app closed once the probe after the wake read the leak")
        stopped_within(lab, app, suspended, "the app from the suspend on")
        route.remove()
    dump_log(lab)
