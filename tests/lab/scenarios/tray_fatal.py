"""The fatal-error hook: a worker whose body throws logs a PANIC and ends
alone; a fault on any thread of the tray logs a PANIC and ends the tray."""

import re

from lab import DEFAULT_TUNNEL_IP, check, check_equal
from lab.state import pin, set_tunnel
from lab.tray import log_messages, log_path, start_tray

TIMEOUT = 180

THREAD_FAULT = r"PANIC: unhandled exception 0xC0000005 at {where} in thread \d+"


def scenario(lab):
    with lab.case("a worker that throws logs PANIC and the process goes on"):
        lab.expect_panic(r"PANIC: lab worker: lab failure")
        driver_log = log_path(lab, "C:\\lab")
        r = lab.run("tray-lab-driver.exe", ["worker-throws"],
                    prepare_rerun=lambda: driver_log.unlink(missing_ok=True))
        check_equal(r.exit_code, 0, r.describe())
        check(r.text.endswith("alive\n"), f"the process did not outlive its worker: {r.text!r}")
        check_equal(log_messages(lab, "C:\\lab"), ["PANIC: lab worker: lab failure"], "driver log")

    faults = [
        # (case, driver arguments after the pid, where the PANIC line says it was)
        ("outside every module", [], r"0x0*10 \(no module\)"),
        ("inside the program, as module and offset", ["in-image"], r"vidiz-ovuv\.exe\+0x40"),
    ]
    set_tunnel(lab, True)
    pin(lab, DEFAULT_TUNNEL_IP + "\r\n")
    for name, extra, where in faults:
        with lab.case(f"a fault in a thread of the tray logs PANIC and ends the tray: {name}"):
            fault = THREAD_FAULT.format(where=where)
            lab.expect_panic(fault)
            log_path(lab).unlink(missing_ok=True)
            tray = [start_tray(lab)]

            def target():
                pids = lab.driver("find-pids", "vidiz-ovuv.exe").text.split()
                check_equal(len(pids), 1, f"tray processes: {pids}")
                return ["fault-thread", pids[0], *extra]

            def new_tray():
                # The first tray took the fault; its log starts afresh with a new one.
                tray[0].wait(30)
                log_path(lab).unlink(missing_ok=True)
                tray[0] = start_tray(lab)

            r = lab.run("tray-lab-driver.exe", target, prepare_rerun=new_tray)
            check_equal(r.exit_code, 0, f"remote thread: {r.describe()}")
            result = tray[0].wait(30)
            check(not result.timed_out, "the tray did not end")
            panics = [m for m in log_messages(lab) if m.startswith("PANIC: ")]
            check_equal(len(panics), 1, f"PANIC lines: {panics}")
            check(re.fullmatch(fault, panics[0]), panics[0])
