"""The keep-alive scripts under Wine's cmd.exe and wscript.exe, against the
lab's tasklist, find and schtasks and the real programs: keep-alive.cmd
restarts what is missing and runs the tunnel task unless the intent is off
(read where the programs read it),
hidden.vbs runs it from any folder, install-keepalive.cmd creates the task."""

import shutil

from lab import DEFAULT_TUNNEL_IP, check, check_equal, check_run
from lab.differences import run_not_judged
from lab.installer import PROGRAMS, SETUP, TASK, running_from, stop_suite, wait_running
from lab.state import set_tunnel, state_file

TIMEOUT = 420
FOLDER = "C:\\deploy here\\q"
RUN_TUNNEL = 'schtasks /Run /TN "sing-box-tun"'

# The scripts' folder holds the state files, as the programs' own, only
# where expected-exit-ip.txt is there too (a portable setup); its
# proxy-state.txt counts then and only then.
PORTABLE = "portable"
ROWS = [
    # (case, proxy-state.txt next to the scripts (PORTABLE: with the pin
    #  beside it), in the state folder, sing-box running, the tunnel task
    #  expected to run, hinges on ||)
    ("no intent file anywhere: both programs and the tunnel task start",
     None, None, False, True, False),
    ("off next to the scripts of a portable setup: the programs start, the tunnel does not",
     ("off", PORTABLE), None, False, False, False),
    ("OFF inside other text counts as off too", ("proxy OFF since noon", PORTABLE), None, False,
     False, False),
    ("off in the state folder alone keeps the tunnel off", None, "off", False, False, False),
    ("a portable setup's on wins over the state folder's off", ("on", PORTABLE), "off", False,
     True, False),
    ("off next to the scripts without the pin beside it is not followed", ("off", None), None,
     False, True, False),
    ("a running sing-box.exe leaves the tunnel task alone", None, None, True, False, True),
]


def cmd_runs_both_sides_of_or(lab):
    """Wine 8's cmd.exe runs the right side of a || even when the left side
    succeeded; on Windows this prints nothing."""
    return "X" in lab.run_line("cmd.exe /c ver >nul || echo X").text


def tunnel_runs(lab):
    """schtasks /Run calls for the tunnel task (cmd.exe leaves blanks where
    it took the redirections out)."""
    return [c.rstrip() for c in lab.fakes.calls("schtasks")].count(RUN_TUNNEL)


def put_intent(path, text):
    if text is None:
        path.unlink(missing_ok=True)
    else:
        path.write_text(text)


def reset(lab):
    stop_suite(lab)
    set_tunnel(lab, False)
    lab.fakes.clear_calls()


def keep_alive_row(lab, folder_intent, profile_intent, sing_box, expect_run):
    reset(lab)
    intent, portable = folder_intent or (None, None)
    put_intent(lab.host_path(FOLDER) / "proxy-state.txt", intent)
    put_intent(lab.host_path(FOLDER) / "expected-exit-ip.txt",
               DEFAULT_TUNNEL_IP if portable else None)
    put_intent(state_file(lab, "proxy-state.txt"), profile_intent)
    if sing_box:
        set_tunnel(lab, True)
        lab.fakes.clear_calls()
    r = lab.run_line(f'cmd.exe /c "{FOLDER}\\keep-alive.cmd"')
    check_run(r, "", 0)
    wait_running(lab, FOLDER, PROGRAMS)
    check_equal(tunnel_runs(lab), 1 if expect_run else 0,
                f"runs of the tunnel task (find: {lab.fakes.calls('find')}, "
                f"schtasks: {lab.fakes.calls('schtasks')})")
    if expect_run:
        check(lab.tunnel.wait_connections(1, 30), "the tunnel task started no sing-box.exe")


def scenario(lab):
    with lab.case("the scripts are deployed by the installer's extract"):
        r = lab.run(SETUP, ["--extract", FOLDER])
        check_equal(r.exit_code, 0, f"extract ({r.describe()})")
    wine_or = cmd_runs_both_sides_of_or(lab)
    lab.log(f"this cmd.exe runs the right side of || after a success: {wine_or}")

    for name, folder_intent, profile_intent, sing_box, expect_run, hinges_on_or in ROWS:
        if hinges_on_or and wine_or:
            run_not_judged(lab, name, "cmd.exe runs the right side of || even after a success",
                           lambda: keep_alive_row(lab, folder_intent, profile_intent, sing_box,
                                                  expect_run))
            continue
        with lab.case(f"keep-alive.cmd: {name}"):
            keep_alive_row(lab, folder_intent, profile_intent, sing_box, expect_run)
    put_intent(lab.host_path(FOLDER) / "proxy-state.txt", None)
    put_intent(lab.host_path(FOLDER) / "expected-exit-ip.txt", None)
    put_intent(state_file(lab, "proxy-state.txt"), None)

    with lab.case("install-keepalive.cmd creates the task with the exact arguments"):
        reset(lab)
        r = lab.run_line(f'cmd.exe /c "{FOLDER}\\install-keepalive.cmd"')
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check_equal(lab.fakes.calls("schtasks"),
                    [f'schtasks /Create /TN "{TASK}" /TR "wscript.exe \\"{FOLDER}\\hidden.vbs\\"" '
                     "/SC MINUTE /MO 1 /F"], "schtasks calls")
        check(TASK in lab.fakes.tasks(), "no keep-alive task")
        check("[ok] keep-alive task installed." in r.text, f"confirmation: {r.text!r}")
        check("     Disable it during maintenance: schtasks /Change /TN quillon-apps-keepalive "
              "/DISABLE" in r.text, f"hint: {r.text!r}")

    with lab.case("the installer creates the same task as install-keepalive.cmd"):
        script_line = lab.fakes.calls("schtasks")
        reset(lab)
        r = lab.run(SETUP, ["--dir", FOLDER, "/S"], timeout=120)
        check_equal(r.exit_code, 0, f"install ({r.describe()})")
        created = [c for c in lab.fakes.calls("schtasks") if "/Create" in c]
        check_equal(created, script_line, "the installer's schtasks call")
        wait_running(lab, FOLDER, PROGRAMS)  # before the next case stops them

    with lab.case("hidden.vbs runs keep-alive.cmd next to it, from any current folder"):
        reset(lab)
        r = lab.run("wscript.exe", [f"{FOLDER}\\hidden.vbs"], cwd="C:\\windows")
        check_run(r, "", 0)
        wait_running(lab, FOLDER, PROGRAMS)
        check(lab.tunnel.wait_connections(1, 30), "keep-alive.cmd did not run the tunnel task")
        check_equal(tunnel_runs(lab), 1, "runs of the tunnel task")

    with lab.case("a moved folder works once the task points at its hidden.vbs"):
        reset(lab)
        moved = "C:\\elsewhere (2)\\suite"
        lab.host_path(moved).parent.mkdir(parents=True)
        shutil.move(lab.host_path(FOLDER), lab.host_path(moved))
        # cmd.exe /c keeps a quoted path with ( ) whole only inside a second pair.
        r = lab.run_line(f'cmd.exe /c ""{moved}\\install-keepalive.cmd""')
        check_equal(r.exit_code, 0, f"install-keepalive.cmd ({r.describe()})")
        check(f'/TR "wscript.exe \\"{moved}\\hidden.vbs\\""' in lab.fakes.calls("schtasks")[0],
              f"task action: {lab.fakes.calls('schtasks')}")
        r = lab.run("wscript.exe", [f"{moved}\\hidden.vbs"])
        check_run(r, "", 0)
        wait_running(lab, moved, PROGRAMS)
        check_equal(running_from(lab, FOLDER), [], "programs of the old folder")
