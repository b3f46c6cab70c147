"""Freezing during an auto-enable: apps started while it verifies join the
first and thaw with it; a claude-code node.exe whose command line the tray
cannot read is found through the process query, while ids that the query
lists but that now name another program, or a node.exe that is not
claude-code, are never frozen; a frozen app that ends by itself is simply
passed over at the thaw."""

import time

from lab import DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.guard import (APPS_AUTO_ENABLING, PID_FILE, UNREADABLE_ACCESS, VERIFIED, check_beating,
                       dump_log, fake_app_copy, is_frozen, pid_file_ids, prepare_guard, start_app,
                       start_app_frozen_early, start_guarded_tray, start_locked_app, suspended_line,
                       wait_beating, wait_frozen)
from lab.tray import log_messages, wait_log

TIMEOUT = 240

WRONG_EXIT_IP = "198.51.100.99"


def scenario(lab):
    prepare_guard(lab, close_while_off=False, enforce_defaults=False)
    # The tunnel will come up with another exit IP until the lab says so.
    lab.tunnel.exit_ip = WRONG_EXIT_IP
    # Not matched apps, whose ids the process query will list as if they
    # had been given to them since.
    fake_app_copy(lab, "helper.exe")
    helper = start_app(lab, "helper.exe", ["claude-code"])
    plain_node = start_app(lab, "node.exe", ["C:\\srv\\server.js"])
    lab.fakes.cim_extra_ids([helper.pid, plain_node.pid])
    tray = start_guarded_tray(lab)

    with lab.case("the first app is frozen by the auto-enable"):
        first = start_app_frozen_early(lab, "claude.exe", ["--first"])
        wait_log(lab, APPS_AUTO_ENABLING, 10)
        wait_frozen(lab, first, 10)
        check(lab.tunnel.wait_connections(1, 30), "the tunnel did not come up")

    with lab.case("apps started while it verifies are frozen too"):
        second = start_app_frozen_early(lab, "claude.exe", ["--second"])
        node = start_app_frozen_early(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])
        wait_log(lab, suspended_line(second.pid), 20)
        wait_log(lab, suspended_line(node.pid), 40)
        wait_frozen(lab, second, 10)
        wait_frozen(lab, node, 10)

    with lab.case("an unreadable claude-code node.exe is found through the process query"):
        unreadable = start_locked_app(lab, "node.exe", ["claude-code", "--locked"],
                                      UNREADABLE_ACCESS)
        wait_log(lab, suspended_line(unreadable.pid), 40)
        wait_frozen(lab, unreadable, 10)

    with lab.case("listed ids of another program or a plain node.exe are not frozen"):
        wait_for(lambda: {helper.pid, plain_node.pid} <= set(pid_file_ids(lab) or []), 30,
                 f"the stale ids in {PID_FILE}")
        time.sleep(6)  # past the next re-check
        check_beating(lab, helper, "the other program")
        check_beating(lab, plain_node, "the plain node.exe")
        for pid in (helper.pid, plain_node.pid):
            check(suspended_line(pid) not in log_messages(lab), f"{pid} was suspended")

    with lab.case("a frozen app that ends meanwhile is passed over; the others thaw"):
        second.proc.kill()
        wait_for(lambda: not second.running(), 10, "the second app ended")
        check(VERIFIED not in log_messages(lab), "verified with the wrong exit IP")
        check(is_frozen(lab, first) and is_frozen(lab, node), "thawed too early")
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        wait_log(lab, VERIFIED, 20)
        wait_beating(lab, first, 10)
        wait_beating(lab, node, 10)
        wait_beating(lab, unreadable, 10)
        check_equal(log_messages(lab).count(APPS_AUTO_ENABLING), 1, "auto-enables")
        check(not [m for m in log_messages(lab) if m.startswith("PANIC")], "a PANIC line")
        check(tray.running(), "the tray runs on")
    dump_log(lab)
    lab.fakes.cim_extra_ids(None)
