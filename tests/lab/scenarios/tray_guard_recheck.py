"""The intent is on, sing-box is dead and a claude.exe runs: the guard does
not trust the display but probes the exit IP itself, at most every 5 s.
Without connectivity it logs "no leak possible" and keeps the app frozen
(no answer is no proof), with the pinned exit IP "false OFF" and the app
runs; neither closes it. With another exit IP it closes the app."""

import time

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, wait_for
from lab.guard import (FALSE_OFF, NO_LEAK, check_beating, closed_line, dump_log, is_frozen,
                       prepare_guard, restart_tray, start_app_frozen_early, start_guarded_tray,
                       wait_closed)
from lab.state import pin
from lab.tray import LOG_LINE, log_path, log_messages

TIMEOUT = 240

WATCH = 21  # seconds of watching each case


def stamps(lab, message):
    """The Unix seconds of each log line holding exactly message."""
    found = []
    for line in log_path(lab).read_text(encoding="utf-8").splitlines():
        match = LOG_LINE.match(line)
        if match and match.group(2) == message:
            found.append(int(match.group(1)))
    return found


def check_spacing(lab, message):
    times = stamps(lab, message)
    lab.log(f"{message!r} at {times}")
    check(len(times) >= 2, f"{message!r} logged {len(times)} time(s) in {WATCH} s")
    check(len(times) <= WATCH // 5 + 1, f"{message!r} logged {len(times)} times in {WATCH} s")
    gaps = [b - a for a, b in zip(times, times[1:])]
    check(all(gap >= 5 for gap in gaps), f"re-checks closer than 5 s: {gaps}")


def check_rechecks_only(lab, app, message, frozen=False):
    """The re-check logs message, spaced at least 5 s, and closes nothing;
    the app is frozen or runs, as asked."""
    wait_for(lambda: message in log_messages(lab), 20, "the first re-check")
    time.sleep(WATCH)
    check_spacing(lab, message)
    if frozen:
        check(is_frozen(lab, app, window=3.0), "the claude.exe: not frozen")
    else:
        check_beating(lab, app, "the claude.exe")
    check(not [m for m in log_messages(lab) if m.startswith("[guard] proxy off")], "closed")


def scenario(lab):
    prepare_guard(lab, intent="on", ask_keep_closed=False)

    with lab.case("no connectivity: nothing closed, the app held frozen"):
        for endpoint in lab.endpoints:
            endpoint.refuse()
        tray = start_guarded_tray(lab)
        app = start_app_frozen_early(lab, "claude.exe", ["--recheck"])
        check_rechecks_only(lab, app, NO_LEAK, frozen=True)

    with lab.case("the pinned exit IP: false OFF, nothing closed"):
        def answer_raw_pinned():
            lab.endpoints.reset()
            pin(lab, DEFAULT_RAW_IP)  # what the endpoints answer without the tunnel
        tray = restart_tray(lab, tray, intent="on", meanwhile=answer_raw_pinned)
        check_rechecks_only(lab, app, FALSE_OFF)

    with lab.case("another exit IP: the app is closed"):
        tray = restart_tray(lab, tray, intent="on", meanwhile=lambda: pin(lab, DEFAULT_TUNNEL_IP))
        wait_closed(lab, app, 20)
        wait_for(lambda: closed_line(1) in log_messages(lab), 5, "the closing logged")
        check(tray.running(), "the tray runs on")
    dump_log(lab)
