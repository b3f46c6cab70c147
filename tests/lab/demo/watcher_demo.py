"""The watcher catching a tunnel drop, the tray switching the proxy off and
on, its notification after a close, a list of guarded apps of the user's
own, and a silent install and uninstall, step by step, with screenshots."""

import os
import shutil
import subprocess
import time
from pathlib import Path

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, check_equal, wait_for
from lab.dialogs import IDYES, press, wait_dialog
from lab.guard import (ANSWER_KEEP, DIALOG_TITLE, closed_line, fake_app_copy, launch_app,
                       start_app, wait_closed)
from lab.state import pin, set_tunnel, state_file
from lab.installer import (PROGRAMS, SETUP, VERSION, default_folder, running_from, stop_suite,
                           wait_gone, wait_running)
from lab.menu import (TURN_ON_LABEL, balloon_texts, close_menus, open_menu, start_verified_tray,
                      tray_tip, wait_menu_closed)
from lab.policies import block_all
from lab.tray import ICON_BOX, ICON_GREEN, ICON_RED, TRAY, log_messages, wait_icon, wait_log
from lab.watcher import QUIET_SECS, WATCHER, banner_visible, wait_visible

TIMEOUT = 600
OUT = Path(os.environ["QW_DEMO_OUT"])
SHOTS = []
# ImageMagick's own binary, as the lab's screenshots use it.
CONVERT = "/usr/bin/convert" if Path("/usr/bin/convert").exists() else "convert"


def say(text):
    print(f"demo: {text}", flush=True)


def keep(path, caption):
    SHOTS.append((path, caption))
    say(f"screenshot: {path}")


def picture(lab, name, caption, zoom=None, zoom_caption=None):
    """The whole screen; with zoom (a box x0, y0, x1, y1) also that part of
    it four times as large, since the notification icon is 16 pixels wide."""
    image = lab.screen.screenshot(name)
    target = OUT / f"{len(SHOTS) + 1}-{name}.png"
    shutil.copyfile(image.path, target)
    keep(target, caption)
    if zoom:
        x0, y0, x1, y1 = zoom
        closeup = OUT / f"{len(SHOTS) + 1}-{name}-zoomed.png"
        subprocess.run([CONVERT, str(image.path), "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}",
                        "+repage", "-scale", "400%", str(closeup)], check=True, timeout=60)
        keep(closeup, zoom_caption)
    return image


def scenario(lab):
    # The lab's own step log stays in its file; the demo prints its story.
    log_file = lab.out / "lab.log"

    def log_to_file(message):
        with open(log_file, "a", encoding="utf-8") as f:
            f.write(f"[{time.strftime('%H:%M:%S')}] {message}\n")

    lab.log = log_to_file
    say(f"lab: isolated network namespace, Wine prefix {lab.prefix}, display {lab.screen.display}")

    with lab.case("tunnel up"):
        say(f"the fake tunnel's exit IP is {DEFAULT_TUNNEL_IP}; without it traffic leaves "
            f"from the raw IP {DEFAULT_RAW_IP}")
        pin(lab, DEFAULT_TUNNEL_IP)
        say(f"pinned {DEFAULT_TUNNEL_IP} in %USERPROFILE%\\.quillon-watch\\expected-exit-ip.txt")
        set_tunnel(lab, True)
        say("started the fake sing-box.exe: the tunnel is up")
        result = lab.run(WATCHER, ["--check-once"], timeout=60)
        say(f"{WATCHER} --check-once (exit code {result.exit_code}):")
        for line in result.text.splitlines():
            print(f"        {line}", flush=True)

    with lab.case("what the warning looks like"):
        say("quillon-watch.exe --test-banner shows the red banner with test texts")
        test = lab.start(WATCHER, ["--test-banner"])
        wait_visible(lab, True, 30, "the test banner")
        image = picture(lab, "test-banner", "the --test-banner mode (a picture of the red banner)")
        lab.screen.click(image.width // 2, 40, "right")
        check(test.wait(20).exit_code == 0, "the test banner did not quit on a right click")
        say("a right click on the strip quit it (exit code 0)")

    with lab.case("watching"):
        lab.start(WATCHER)
        started = time.monotonic()
        say("started quillon-watch.exe for real; it polls the exit IP every 15 s")
        say(f"it keeps quiet for its first {QUIET_SECS} s after start; the demo waits them out "
            "in real time (no shortcut)")
        while time.monotonic() - started < QUIET_SECS + 5:
            check(banner_visible(lab) is not True,
                  "the banner showed while the tunnel was healthy")
            left = QUIET_SECS + 5 - (time.monotonic() - started)
            say(f"  {left:.0f} s to go, tunnel healthy, no banner")
            time.sleep(min(30.0, max(left, 0.0)))
        check(banner_visible(lab) is not True, "the banner showed while the tunnel was healthy")
        picture(lab, "tunnel-up", "tunnel up after the quiet period: no banner")

    with lab.case("tunnel drop"):
        set_tunnel(lab, False)
        dropped = time.monotonic()
        say("killed the fake sing-box.exe (taskkill /F /IM sing-box.exe): traffic now leaves "
            f"from {DEFAULT_RAW_IP}")
        wait_visible(lab, True, 90, "the red banner")
        say(f"the watcher raised the red banner {time.monotonic() - dropped:.0f} s after the "
            "drop (its next probe; the shared cache may hold the old answer for up to 25 s)")
        time.sleep(1)
        picture(lab, "tunnel-dropped", "tunnel dropped: the red banner, sing-box.exe NOT RUNNING")

    with lab.case("tunnel back"):
        set_tunnel(lab, True)
        say("started the fake sing-box.exe again")
        wait_visible(lab, False, 90, "the banner to hide")
        picture(lab, "tunnel-back", "tunnel back: the banner is gone")
        say("the banner hid itself once the exit IP was the pinned one again")

    printed = [0]

    def print_tray_log():
        """The tray log's lines written since the last call."""
        lines = log_messages(lab)
        say(f"{TRAY}'s log (vidiz-ovuv.log):")
        for line in lines[printed[0]:]:
            print(f"        {line}", flush=True)
        printed[0] = len(lines)

    def print_calls(tool):
        for line in lab.fakes.calls(tool):
            print(f"        {line.rstrip()}", flush=True)

    with lab.case("the tray controller, proxy on"):
        stop_suite(lab)
        say(f"ended {WATCHER}: Wine draws the notification area at the top left of the "
            "screen, where the watcher's banner would cover the tray's icon once the proxy "
            "is off")
        block_all(lab)
        say("the browsers' WebRTC policy is set in the registry and the fake netsh reports "
            "BBR2, so the tray's network-defaults check finds nothing to fix")
        start_verified_tray(lab)
        say(f"started {TRAY} with the tunnel up; its checker verified the exit IP and wrote "
            "\"on\" to proxy-state.txt")
        picture(lab, "tray-on", "the tray's icon: green, the proxy is on", ICON_BOX,
                "the notification area, four times as large: the green icon")
        say(f"the icon's tooltip: {tray_tip(lab)}")
        print_tray_log()

    with lab.case("matched apps"):
        apps = [start_app(lab, "claude.exe"),
                start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])]
        other = start_app(lab, "node.exe", ["C:\\srv\\server.js"])
        say("started stand-ins of the Claude desktop app (claude.exe) and of claude-code "
            "(node.exe ...\\claude-code\\cli.js), and a node.exe running something else; "
            "with the proxy on the guard leaves them alone:")
        for app in apps + [other]:
            print(f"        pid {app.pid}: {app.command_line.strip()}", flush=True)

    with lab.case("proxy OFF from the menu"):
        lab.fakes.clear_calls()
        items = open_menu(lab)
        right = max(i.x + i.w for i in items) + 10
        bottom = max(i.y + i.h for i in items) + 10
        say("right-clicked the icon: its menu")
        picture(lab, "tray-menu", "the tray's menu, opened by a right click on the icon",
                (0, 0, right, bottom), "the menu, four times as large")
        lab.screen.click(*items[0].centre())
        wait_menu_closed(lab)
        say(f"clicked \"{items[0].text}\"")
        for app in apps:
            wait_closed(lab, app, 60)
        check(lab.tunnel.wait_connections(0, 60), "the tunnel stayed up")
        ends = [c.rstrip() for c in lab.fakes.calls("schtasks") if "/End" in c]
        check(ends == ["schtasks /End /TN sing-box-tun"], f"the tunnel task's end: {ends}")
        check(other.running(), "the node.exe that is not claude-code was closed")
        say("the matched apps are closed, the tunnel task is ended, the other node.exe runs on")
        wait_icon(lab, ICON_RED, 60, "red")
        wait_dialog(lab, DIALOG_TITLE, 60)
        say("the icon is red, and the tray asks whether to keep the matched apps closed")
        picture(lab, "tray-off", "proxy off: the red icon and the keep-closed question",
                ICON_BOX, "the notification area, four times as large: the red icon")
        press(lab, DIALOG_TITLE, IDYES)
        wait_log(lab, ANSWER_KEEP, 60)
        say("answered Yes (the lab presses the button as a click does)")
        say("what the tray ran (recorded by the fake schtasks and taskkill):")
        print_calls("schtasks")
        print_calls("taskkill")
        print_tray_log()

    with lab.case("matched app relaunched while the proxy is off"):
        closings = log_messages(lab).count(closed_line(1))
        claude = launch_app(lab, "claude.exe")
        wait_closed(lab, claude, 30)
        closed = time.monotonic() - claude.proc.started
        wait_log(lab, closed_line(1), 30, count=closings + 1)
        say(f"started claude.exe again: the guard closed it within {closed:.1f} s of its start "
            "(it looks ten times a second while the proxy is off)")
        print_tray_log()

    with lab.case("a notification"):
        time.sleep(10)  # the closes right after the user's own OFF are not news
        wait_closed(lab, launch_app(lab, "claude.exe"), 30)
        wait_for(lambda: any(m.startswith("[tray] notification: ") for m in log_messages(lab)),
                 30, "the notification")
        # Wine draws the balloon a moment after the call, below its notification window.
        wait_for(lambda: lab.screen.screenshot("balloon").count((255, 255, 255), (0, 45, 160, 95),
                                                                tolerance=8) > 1000,
                 15, "the balloon on the screen", interval=0.5)
        say("started claude.exe once more: closed again, and this time the tray's icon says so "
            "in a notification (Windows 10 and 11 show it as a toast; none follows the user's "
            "own OFF)")
        picture(lab, "notification", "the guard's notification under the icon", (0, 0, 200, 110),
                "the notification, four times as large")
        print_tray_log()

    with lab.case("your own guarded apps"):
        apps_file = state_file(lab, "guarded-apps.txt")
        apps_file.write_text("# my own AI clients\ncursor.exe\nnode.exe | my-agent\n"
                             "C:\\Tools\\agent.exe\n")
        say("wrote guarded-apps.txt in the state folder: cursor.exe, node.exe running my-agent, "
            "and a line that is no plain .exe name:")
        for line in apps_file.read_text().splitlines():
            print(f"        {line}", flush=True)
        fake_app_copy(lab, "cursor.exe")
        cursor = launch_app(lab, "cursor.exe")
        wait_closed(lab, cursor, 30)
        plain = start_app(lab, "node.exe", ["C:\\npm\\claude-code\\cli.js"])
        time.sleep(2)
        check(plain.running(), "claude-code closed under a list without it")
        say("a stand-in cursor.exe was closed at once; claude-code, no longer on the list, "
            "runs on")
        items = open_menu(lab)
        right = max(i.x + i.w for i in items) + 10
        bottom = max(i.y + i.h for i in items) + 10
        picture(lab, "guarded-menu", "the menu with a list of your own: \"Kill guarded apps now\"",
                (0, 0, right, bottom), "the menu, four times as large")
        close_menus(lab)
        print_tray_log()
        apps_file.unlink()
        wait_closed(lab, plain, 30)
        say("removed guarded-apps.txt: the default list is back and claude-code is closed again")
        wait_for(lambda: balloon_texts(lab), 30, "the notification of that close")
        wait_for(lambda: not balloon_texts(lab), 60, "the notification to go")

    with lab.case("proxy ON from the menu"):
        lab.fakes.clear_calls()
        items = open_menu(lab)
        check_equal(items[0].text, TURN_ON_LABEL, "the toggle's label")
        lab.screen.click(*items[0].centre())
        wait_menu_closed(lab)
        say(f"right-clicked the icon and clicked \"{items[0].text}\"")
        check(lab.tunnel.wait_connections(1, 60), "the tunnel did not come back")
        wait_icon(lab, ICON_GREEN, 60, "green")
        say("the tunnel task runs the fake sing-box.exe again; the icon turned green once the "
            "exit IP was the pinned one")
        picture(lab, "tray-on-again", "proxy on again: the icon is green", ICON_BOX,
                "the notification area, four times as large: green again")
        say(f"the icon's tooltip: {tray_tip(lab)}")
        wait_for(lambda: any(m.startswith("[defaults] ") for m in log_messages(lab)[printed[0]:]),
                 60, "the defaults check's verdict")
        say("what the tray ran (recorded by the fake schtasks):")
        print_calls("schtasks")
        print_tray_log()
        check(other.running(), "the node.exe that is not claude-code was closed")
        say("the node.exe that is not claude-code ran throughout")
        lab.taskkill("node.exe")

    def show(result, start=""):
        lines = result.text.splitlines()
        first = next((i for i, line in enumerate(lines) if line.startswith(start)), 0)
        for line in lines[first:]:
            print(f"        {line}", flush=True)

    with lab.case("silent install"):
        stop_suite(lab)
        # With a sing-box.exe running the installer would propose its folder.
        set_tunnel(lab, False)
        folder = default_folder(lab)
        say(f"ended the fake tunnel; {SETUP} /S: a silent install for this user into the "
            f"default folder {folder}")
        result = lab.run(SETUP, ["/S"], timeout=120)
        check(result.exit_code == 0, f"the install failed: {result.describe()}")
        say(f"it ended with exit code 0 after {result.seconds:.1f} s; its summary:")
        show(result, f"quillon-watch {VERSION} is installed.")
        wait_running(lab, folder, PROGRAMS)
        say(f"running from {folder}: {', '.join(running_from(lab, folder))}")

    with lab.case("silent uninstall"):
        say(f"{folder}\\{SETUP} --uninstall /S, as the Apps & Features entry runs it")
        result = lab.run(f"{folder}\\{SETUP}", ["--uninstall", "/S"], timeout=120)
        check(result.exit_code == 0, f"the uninstall failed: {result.describe()}")
        show(result)
        copy = lab.host_path(folder) / SETUP
        check(wait_gone(copy, 30), "the setup copy stayed")
        left = sorted(p.name for p in lab.host_path(folder).iterdir()) \
            if lab.host_path(folder).exists() else []
        say("about two seconds later its deferred cmd.exe deleted the setup copy; left in the "
            f"folder: {', '.join(left) or 'nothing (the folder is gone too)'}")

    print("\ndemo: the screenshots:", flush=True)
    for path, caption in SHOTS:
        print(f"  {path}\n      {caption}", flush=True)
