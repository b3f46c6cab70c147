"""An OFF stays OFF: when the tunnel cannot be stopped (the consent prompt
declined), proxy-state.txt keeps "off" through verified checker cycles
while the tunnel stays up, the icon stays red and item 10 offers ON; the
next ON request lets the checker write "on" again."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.menu import (TURN_ON_LABEL, click_icon, close_menus, open_menu, start_verified_tray,
                      wait_tip)
from lab.state import DASH, state_file
from lab.tray import ICON_GREEN, ICON_RED, wait_icon, wait_log

TIMEOUT = 180
STOP_FAILED = f"stop: FAILED {DASH} sing-box still running (tunnel still up!)"
VERIFIED_TIP = f"sing-box proxy: ON {DASH} exit {DEFAULT_TUNNEL_IP}"


def verified_cycle(lab):
    """Makes the checker probe afresh and waits until it has."""
    state_file(lab, "exit-ip-cache.txt").unlink(missing_ok=True)
    lab.endpoints.reset()
    wait_for(lambda: sum(lab.endpoints.counts()) >= 1, 30, "a probe of the checker")
    time.sleep(1)


def scenario(lab):
    intent = state_file(lab, "proxy-state.txt")
    start_verified_tray(lab)

    with lab.case("a declined prompt leaves \"off\" while the tunnel stays up and verified"):
        # The user may not end the elevated tunnel, and declines the prompt.
        lab.fakes.schtasks(end_exit_code=1)
        lab.fakes.taskkill(unelevated_exit_code=1)
        lab.fakes.powershell(consent="decline")
        click_icon(lab)
        wait_log(lab, STOP_FAILED, 40)
        wait_log(lab, "toggle: actions complete", 10)
        check(lab.tunnel.up, "the tunnel is still up")
        verified_cycle(lab)
        check_equal(intent.read_bytes(), b"off", "intent after a freshly probed cycle")
        time.sleep(11)  # the next cycle answers from the cache
        check_equal(intent.read_bytes(), b"off", "intent after a cycle from the cache")
        wait_tip(lab, lambda t: t == VERIFIED_TIP, 10, "the verified tooltip")
        wait_icon(lab, ICON_RED, 10, "red (the intent is off)")

    with lab.case("item 10 then offers ON, although the display shows the tunnel verified"):
        check_equal(open_menu(lab)[0].text, TURN_ON_LABEL, "item 10")
        close_menus(lab)

    with lab.case("the next ON request lets the checker confirm \"on\" again"):
        lab.fakes.schtasks()
        lab.fakes.taskkill()
        lab.fakes.powershell()
        time.sleep(1)
        click_icon(lab)
        wait_log(lab, "toggle: turning ON", 10)
        wait_icon(lab, ICON_GREEN, 30, "green")
        intent.write_bytes(b"")  # only the checker can write "on" now
        verified_cycle(lab)
        check_equal(intent.read_bytes(), b"on", "intent from the checker")
