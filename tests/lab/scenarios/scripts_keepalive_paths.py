"""keep-alive.cmd in a folder, or with a profile, whose path holds & or ^:
the quoted assignments keep the path of proxy-state.txt whole, so an "off"
there keeps the tunnel task from running; and the script counts only this
user's processes (tasklist filtered by %USERDOMAIN%\\%USERNAME%), so another
user's tray does not keep this user's from being started again. The script
picks the state folder by the programs' rule: the install folder only where
expected-exit-ip.txt is there, so a stale proxy-state.txt left beside the
scripts is not followed."""

from lab import check, check_equal
from lab.guard import fake_app_copy, start_app
from lab.installer import SETUP, stop_suite
from lab.state import set_tunnel, state_file

TIMEOUT = 300

RUN_TUNNEL = 'schtasks /Run /TN "sing-box-tun"'
ODD_FOLDERS = ["C:\\tools & more\\q", "C:\\caret^s\\q"]
ODD_PROFILE = "C:\\users\\ann & bob^s"
# (proxy-state.txt left in an install folder without expected-exit-ip.txt,
# the one in the profile's state folder, whether the tunnel task is run)
STALE_ROWS = [("off", "on", True), ("on", "off", False)]


def tunnel_runs(lab):
    return [c.rstrip() for c in lab.fakes.calls("schtasks")].count(RUN_TUNNEL)


def deploy(lab, folder):
    r = lab.run(SETUP, ["--extract", folder])
    check_equal(r.exit_code, 0, f"extract ({r.describe()})")


def run_script(lab, path):
    # A second pair of quotes keeps a path with & or ^ whole for cmd.exe /c.
    r = lab.run_line(f'cmd.exe /c ""{path}""')
    check_equal(r.exit_code, 0, f"{path}: {r.describe()}")


def scenario(lab):
    set_tunnel(lab, False)
    state_file(lab, "proxy-state.txt").unlink(missing_ok=True)

    for folder in ODD_FOLDERS:
        with lab.case(f"off beside the scripts in {folder} keeps the tunnel off"):
            deploy(lab, folder)
            # A portable setup: its pinned address beside the programs.
            lab.host_path(folder + "\\expected-exit-ip.txt").write_text("203.0.113.7")
            lab.host_path(folder + "\\proxy-state.txt").write_text("off")
            lab.fakes.clear_calls()
            run_script(lab, folder + "\\keep-alive.cmd")
            check_equal(tunnel_runs(lab), 0, f"runs of the tunnel task ({lab.fakes.calls('schtasks')})")
            stop_suite(lab)

    with lab.case(f"off in the state folder of a profile {ODD_PROFILE} keeps the tunnel off"):
        folder = ODD_FOLDERS[0]
        lab.host_path(folder + "\\proxy-state.txt").unlink(missing_ok=True)
        lab.host_path(folder + "\\expected-exit-ip.txt").unlink(missing_ok=True)
        state = lab.host_path(ODD_PROFILE + "\\.quillon-watch")
        state.mkdir(parents=True, exist_ok=True)
        (state / "proxy-state.txt").write_text("off")
        # Wine keeps USERPROFILE at the prefix's own profile for a new
        # process, so a batch file sets it before it calls the script.
        wrapper = lab.host_path("C:\\lab\\other-profile.cmd")
        wrapper.write_bytes(f'@echo off\r\nset "USERPROFILE={ODD_PROFILE}"\r\n'
                            f'call "{folder}\\keep-alive.cmd"\r\n'.encode())
        lab.fakes.clear_calls()
        run_script(lab, "C:\\lab\\other-profile.cmd")
        check_equal(tunnel_runs(lab), 0, f"runs of the tunnel task ({lab.fakes.calls('schtasks')})")
        stop_suite(lab)

    for stale, profile, runs in STALE_ROWS:
        with lab.case(f"a stale {stale} beside the scripts, {profile} in the profile: "
                      f"{'the tunnel task runs' if runs else 'the tunnel stays off'}"):
            folder = ODD_FOLDERS[1]
            lab.host_path(folder + "\\expected-exit-ip.txt").unlink(missing_ok=True)
            lab.host_path(folder + "\\proxy-state.txt").write_text(stale)
            state_file(lab, "proxy-state.txt").write_text(profile)
            lab.fakes.clear_calls()
            run_script(lab, folder + "\\keep-alive.cmd")
            check_equal(tunnel_runs(lab), 1 if runs else 0,
                        f"runs of the tunnel task ({lab.fakes.calls('schtasks')})")
            stop_suite(lab)
    state_file(lab, "proxy-state.txt").unlink(missing_ok=True)

    with lab.case("the script asks tasklist for this user's processes only"):
        folder = ODD_FOLDERS[0]
        lab.fakes.clear_calls()
        run_script(lab, folder + "\\keep-alive.cmd")
        user = lab.run_line("cmd.exe /c echo %USERDOMAIN%\\%USERNAME%").text.strip()
        calls = lab.fakes.calls("tasklist")
        check_equal(len(calls), 3, f"tasklist calls {calls}")
        for call in calls:
            check(f'/FI "USERNAME eq {user}"' in call, f"a call without this user's filter: {call}")
        stop_suite(lab)

    with lab.case("another user's vidiz-ovuv.exe does not count as this user's"):
        folder = ODD_FOLDERS[0]
        script = lab.host_path(folder + "\\keep-alive.cmd").read_bytes().split(b"\r\n")
        # The script's own check of the tray, its restart replaced by a word
        # (Wine's cmd.exe runs the right side of || whatever the left gave).
        check_line = script[6].split(b" || ")[0]
        probe = lab.host_path("C:\\lab\\tray-check.cmd")
        probe.write_bytes(b"@echo off\r\n" + check_line + b"\r\nif errorlevel 1 echo start it\r\n")
        fake_app_copy(lab, "vidiz-ovuv.exe")
        # By its path: the bare name is the real tray's in the lab.
        app = start_app(lab, "C:\\lab\\vidiz-ovuv.exe")
        try:
            check_equal(lab.run_line("cmd.exe /c C:\\lab\\tray-check.cmd").text, "",
                        "this user's own tray")
            lab.fakes.set(tasklist__other_user_pids=app.pid)
            check_equal(lab.run_line("cmd.exe /c C:\\lab\\tray-check.cmd").text, "start it\r\n",
                        "another user's tray")
        finally:
            lab.fakes.set(tasklist__other_user_pids=None)
            lab.taskkill("vidiz-ovuv.exe")
