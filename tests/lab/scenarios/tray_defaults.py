"""The tray's defaults check, one check per case on a fresh tray record
(tray-lab-driver.exe calls the tray's own check_network_defaults from the
product's program folder): the netsh verdict in any letter case, the
browser policies as real values of the Wine registry queried by Wine's own
reg.exe under both hives, the early stops, the elevated launch of the
tuning script through the consent prompt, and the setting that turns it
all off."""

from lab import check, check_equal, wait_for
from lab.defaults import (ENFORCE_CC, ENFORCE_WEBRTC, LAUNCH, NO_SCRIPT, VERIFIED, DefaultsSite,
                          check_launches, launch_line, set_enforce_defaults)
from lab.policies import BLOCKED, BROWSERS, set_policies
from lab.state import state_file

TIMEOUT = 300

ALL_BLOCKED = {b: BLOCKED for b in BROWSERS}
SENTINEL = b"left from before\r\n"


def has(*needles):
    """A check of a capture file: it exists and holds every needle."""
    def test(data):
        text = (data or b"").decode("utf-8", "replace")
        return data is not None and all(n in text for n in needles)
    return test


ROWS = [
    # (case, netsh provider, netsh exit code, HKLM values, HKCU values,
    #  expected log, checks of enforce-cc.txt and enforce-webrtc.txt)
    ("BBR2 in upper case counts and all three browsers are blocked", "BBR2", 0,
     ALL_BLOCKED, {}, [VERIFIED], has("BBR2"), has("Unable to find")),
    ("bbr in mixed case and policies only under HKCU count", "bBr2", 0,
     {}, ALL_BLOCKED, [VERIFIED], has("bBr2"),
     has("HKEY_CURRENT_USER\\Software\\Policies\\BraveSoftware\\Brave", BLOCKED)),
    # The last query is Brave under HKCU although HKLM already matched.
    ("the HKCU query runs even when HKLM matched", "bbr2", 0,
     ALL_BLOCKED, {"Brave": "default"}, [VERIFIED], has("bbr2"),
     has("HKEY_CURRENT_USER\\Software\\Policies\\BraveSoftware\\Brave", "default")),
    # Edge holds another value: drift, and Brave is never asked.
    ("another value is drift and the browsers after it are not asked", "bbr2", 0,
     {"Chrome": BLOCKED, "Edge": "default_public_interface_only", "Brave": BLOCKED},
     {"Edge": "default"}, [LAUNCH], has("bbr2"),
     has("HKEY_CURRENT_USER\\Software\\Policies\\Microsoft\\Edge", "default")),
    ("a browser without any policy is drift", "bbr2", 0,
     {"Chrome": BLOCKED, "Edge": BLOCKED}, {}, [LAUNCH], has("bbr2"), has("Unable to find")),
    # Without BBR the browsers are not asked at all: the old file stays.
    ("CUBIC is drift and no reg query runs", "cubic", 0,
     ALL_BLOCKED, {}, [LAUNCH], has("cubic"), lambda data: data == SENTINEL),
    ("a failing netsh is drift", "bbr2", 1,
     ALL_BLOCKED, {}, [LAUNCH], lambda data: data == b"", lambda data: data == SENTINEL),
]


def prepare(site, lab, provider, netsh_exit, hklm, hkcu):
    site.clean()
    set_enforce_defaults(lab, True)
    lab.fakes.netsh(provider, exit_code=netsh_exit)
    lab.fakes.powershell(consent="approve")
    set_policies(lab, hklm=hklm, hkcu=hkcu)
    site.put_script(True)
    site.path(ENFORCE_WEBRTC).write_bytes(SENTINEL)


def scenario(lab):
    site = DefaultsSite(lab)
    script = site.win("apply-tuning.cmd")

    for name, provider, netsh_exit, hklm, hkcu, log, cc_ok, webrtc_ok in ROWS:
        with lab.case(name):
            prepare(site, lab, provider, netsh_exit, hklm, hkcu)
            check_equal(site.run(), log, "log")
            check_equal(len(lab.fakes.calls("netsh")), 1, "netsh calls")
            cc, webrtc = site.read(ENFORCE_CC), site.read(ENFORCE_WEBRTC)
            check(cc_ok(cc), f"{ENFORCE_CC}: {cc!r}")
            check(webrtc_ok(webrtc), f"{ENFORCE_WEBRTC}: {webrtc!r}")
            if log == [LAUNCH]:
                check_launches(lab, [launch_line(script)])
                # The prompt was approved: the script runs elevated, unwaited.
                wait_for(site.script_runs, 30, "the tuning script to run")
                check_equal(site.script_runs(), ["ran", "elevated=1"], "script run")
            else:
                check_equal(lab.fakes.calls("powershell"), [], "powershell calls")

    with lab.case("a refused consent prompt changes nothing more"):
        prepare(site, lab, "cubic", 0, ALL_BLOCKED, {})
        lab.fakes.powershell(consent="decline")
        check_equal(site.run(), [LAUNCH], "log")
        check_launches(lab, [launch_line(script)])
        check_equal(lab.fakes.calls("elevated"), [], "elevated runs")

    with lab.case("a missing script logs its line and launches nothing"):
        prepare(site, lab, "cubic", 0, ALL_BLOCKED, {})
        site.put_script(False)
        check_equal(site.run(), [NO_SCRIPT], "log")
        check_equal(lab.fakes.calls("powershell"), [], "powershell calls")

    with lab.case("enforce_defaults off runs nothing and writes no file"):
        prepare(site, lab, "cubic", 0, {}, {})
        site.path(ENFORCE_WEBRTC).unlink()
        set_enforce_defaults(lab, False)
        check_equal(site.run(), [], "log")
        check_equal(lab.fakes.calls("netsh"), [], "netsh calls")
        check_equal(lab.fakes.calls("powershell"), [], "powershell calls")
        check_equal([site.read(ENFORCE_CC), site.read(ENFORCE_WEBRTC)], [None, None],
                    "capture files")
        state_file(lab, "settings.txt").unlink()

    with lab.case("odd program folder: blanks, a quote, non-ASCII, a percent"):
        odd = DefaultsSite(lab, "C:\\Users\\O'Brien Zo\u00eb\\100% (x86) & co")
        odd.clean()
        lab.fakes.netsh("cubic")
        lab.fakes.powershell(consent="approve")
        odd.put_script(True)
        check_equal(odd.run(), [LAUNCH], "log")
        check(has("cubic")(odd.read(ENFORCE_CC)), f"{ENFORCE_CC}: {odd.read(ENFORCE_CC)!r}")
        check_launches(lab, [launch_line(odd.win("apply-tuning.cmd"))])
        # The prompt got the script's path back unchanged (what Wine's
        # cmd.exe then makes of a script in such a folder is its own affair).
        wait_for(lambda: lab.fakes.calls("elevated"), 30, "the elevated start")
        check_equal(lab.fakes.calls("elevated"), [f'cmd.exe /c "{odd.win("apply-tuning.cmd")}"'],
                    "elevated start")
