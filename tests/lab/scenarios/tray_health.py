"""The tray's health workers in real time: sing-box absent or running at
start, a tunnel drop (cache deleted, DOWN logged, red icon) and its return
(re-check, "on" written, green icon).

The exit-IP checker also probes and writes "on" in its own cycle, every 10 s
(and reads a fresh cache in between), so each case that credits a reaction to
the sing-box watcher or to the first cycle takes its margin from a probe of
the checker's own cycle: a probe or an "on" sooner than that cycle could come
can only be the reaction under test."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.state import pin, set_tunnel, state_file
from lab.tray import (ICON_GREEN, ICON_RED, SING_BOX_DOWN, SING_BOX_STARTED, close_tray,
                      log_messages, start_tray, wait_icon, wait_log)

TIMEOUT = 300

# The checker's wait between its own cycles.
CHECKER_CYCLE_SECS = 10


def watch_lines(lab):
    return [m for m in log_messages(lab) if m.startswith("[watch]")]


def next_probe(lab, after, timeout, what):
    """time.monotonic() of the first probe (a connection to the first
    endpoint) later than after."""
    return wait_for(lambda: next((t for t in lab.endpoints[0].request_times if t > after), None),
                    timeout, what, interval=0.05)


def own_cycle(lab, cache):
    """Deletes the exit-IP cache, so that the checker's next own cycle probes,
    and returns the time of that probe. The cycle after it is at least
    CHECKER_CYCLE_SECS away, and reads the cache this probe wrote."""
    cache.unlink(missing_ok=True)
    return next_probe(lab, time.monotonic(), CHECKER_CYCLE_SECS + 15,
                      "a probe of the checker's own cycle")


def intent_on(intent):
    return intent.exists() and intent.read_bytes() == b"on"


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP + "\r\n")
    intent = state_file(lab, "proxy-state.txt")
    cache = state_file(lab, "exit-ip-cache.txt")

    with lab.case("sing-box absent at start: DOWN logged once and the icon is red"):
        set_tunnel(lab, False)
        tray = start_tray(lab)
        wait_log(lab, SING_BOX_DOWN, 10)
        wait_icon(lab, ICON_RED, 15, "red")
        time.sleep(2)
        check_equal(watch_lines(lab), [SING_BOX_DOWN], "[watch] lines")

    with lab.case("sing-box starting: re-checked before the checker's own cycle, \"on\" "
                  "written, the icon turns green"):
        intent.unlink(missing_ok=True)
        # Armed beforehand, so that sing-box appears at once when fired, early
        # in the checker's cycle, however slowly Wine starts a process.
        start, _ = lab.armed("launch.exe", env={"QW_LAB_COMMAND_LINE": "C:\\lab\\sing-box.exe"})
        cycle = own_cycle(lab, cache)
        start()
        check(lab.tunnel.wait_connections(1, 30), "the fake tunnel did not come up")
        wait_log(lab, SING_BOX_STARTED, 10)
        recheck = next_probe(lab, cycle, 30, "the re-check after the start")
        lab.log(f"re-check {recheck - cycle:.1f} s after a probe of the checker's own cycle, "
                f"{recheck - lab.tunnel.changed_at(1):.1f} s after the tunnel came up")
        check(recheck < cycle + CHECKER_CYCLE_SECS,
              f"the first probe after the start came {recheck - cycle:.1f} s after the checker's "
              "own cycle, no sooner than its next one: the start did not wake the checker")
        # The re-check finds the tunnel unless sing-box took longer than the
        # kicker's 2 s to connect; then a later cycle writes "on".
        wait_for(lambda: intent_on(intent), 45, "\"on\" in proxy-state.txt")
        wait_icon(lab, ICON_GREEN, 15, "green")
        check_equal(watch_lines(lab), [SING_BOX_DOWN, SING_BOX_STARTED], "[watch] lines")

    with lab.case("killing sing-box deletes the cache, logs DOWN and wakes the checker; "
                  "the icon is red"):
        cycle = own_cycle(lab, cache)
        # From the Unix side, at once: a taskkill may take seconds to start.
        lab.kill_from_unix("sing-box.exe")
        check(lab.tunnel.wait_connections(0, 10), "the tunnel did not go down")
        dropped = lab.tunnel.changed_at(0)
        wait_log(lab, SING_BOX_DOWN, 10, count=2)
        recheck = next_probe(lab, cycle, 30, "a probe after the drop")
        lab.log(f"drop {dropped - cycle:.1f} s after a probe of the checker's own cycle, "
                f"probe {recheck - dropped:.2f} s after the drop (figure: see bench)")
        # Without the wake-up the next probe waits for the checker's next
        # cycle, past the deleted cache.
        check(dropped < recheck < cycle + CHECKER_CYCLE_SECS,
              f"the first probe after the drop came {recheck - cycle:.1f} s after the checker's "
              "own cycle, no sooner than its next one: the drop did not wake the checker")
        wait_icon(lab, ICON_RED, 15, "red")
        # The woken checker writes a new cache entry; what matters is that
        # the tunnel's answer is gone from it.
        check(not cache.exists() or DEFAULT_TUNNEL_IP not in cache.read_text(),
              f"cache still holds the tunnel's answer: {cache.read_text()!r}")

    with lab.case("the window closes cleanly"):
        check_equal(close_tray(lab, tray).exit_code, 0, "exit code")

    with lab.case("sing-box running at start: no [watch] line, the first cycle verifies"):
        set_tunnel(lab, True)
        intent.unlink(missing_ok=True)
        cache.unlink(missing_ok=True)
        before = len(watch_lines(lab))
        start_tray(lab)
        # The checker starts before the icon is added, and its first cycle
        # probes at once; its second one is CHECKER_CYCLE_SECS later.
        ready = time.monotonic()
        on_seen = wait_for(lambda: intent_on(intent) and time.monotonic(), 30,
                           "\"on\" in proxy-state.txt", interval=0.05)
        lab.log(f"\"on\" {on_seen - ready:.1f} s after the icon was added")
        check(on_seen < ready + CHECKER_CYCLE_SECS - 2,
              f"\"on\" came {on_seen - ready:.1f} s after the start: not from the first cycle")
        wait_icon(lab, ICON_GREEN, 15, "green")
        time.sleep(2)
        check_equal(len(watch_lines(lab)), before, "[watch] lines since the start")
