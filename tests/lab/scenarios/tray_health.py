"""The tray's health workers in real time: sing-box absent or running at
start, a tunnel drop (cache deleted, DOWN logged, red icon) and its return
(re-check, "on" written, green icon)."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.state import pin, set_tunnel, state_file
from lab.tray import (ICON_GREEN, ICON_RED, SING_BOX_DOWN, SING_BOX_STARTED, close_tray_window,
                      log_messages, start_tray, wait_icon, wait_log)

TIMEOUT = 300

def watch_lines(lab):
    return [m for m in log_messages(lab) if m.startswith("[watch]")]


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

    with lab.case("sing-box starting: re-check, \"on\" written, the icon turns green"):
        intent.unlink(missing_ok=True)
        set_tunnel(lab, True)
        wait_log(lab, SING_BOX_STARTED, 10)
        wait_for(lambda: intent.exists() and intent.read_bytes() == b"on", 30,
                 "\"on\" in proxy-state.txt")
        wait_icon(lab, ICON_GREEN, 15, "green")
        check_equal(watch_lines(lab), [SING_BOX_DOWN, SING_BOX_STARTED], "[watch] lines")

    with lab.case("killing sing-box deletes the cache and logs DOWN at once; the icon is red"):
        # Right after one of the checker's probes its next cycle is 10 s
        # away, so a probe within 3 s of the kill can only be the wake-up.
        lab.endpoints.reset()
        wait_for(lambda: sum(lab.endpoints.counts()) >= 1, 40, "a probe of the checker")
        time.sleep(1)
        lab.endpoints.reset()
        lab.taskkill("sing-box.exe")
        killed = time.monotonic()
        wait_log(lab, SING_BOX_DOWN, 10, count=2)
        lab.log(f"DOWN logged {time.monotonic() - killed:.2f} s after the kill (figure: see bench)")
        # Woken by the watcher, the checker probes again at once, past the
        # deleted cache, instead of at the end of its wait.
        wait_for(lambda: sum(lab.endpoints.counts()) >= 1, 3, "a probe right after the drop")
        wait_icon(lab, ICON_RED, 15, "red")
        # The checker, woken, probes again at once and may write a new cache
        # entry; what matters is that the tunnel's answer is gone from it.
        check(not cache.exists() or DEFAULT_TUNNEL_IP not in cache.read_text(),
              f"cache still holds the tunnel's answer: {cache.read_text()!r}")
        lab.tunnel.wait_connections(0, 10)

    with lab.case("the window closes cleanly"):
        close_tray_window(lab)
        check_equal(tray.wait(30).exit_code, 0, "exit code")

    with lab.case("sing-box running at start: no [watch] line, first cycle verifies"):
        set_tunnel(lab, True)
        intent.unlink(missing_ok=True)
        cache.unlink(missing_ok=True)
        before = len(watch_lines(lab))
        tray = start_tray(lab)
        wait_for(lambda: intent.exists() and intent.read_bytes() == b"on", 30,
                 "\"on\" in proxy-state.txt")
        wait_icon(lab, ICON_GREEN, 15, "green")
        time.sleep(2)
        check_equal(len(watch_lines(lab)), before, "[watch] lines since the start")
