"""apply-tuning.cmd under Wine's cmd.exe and reg.exe, with the lab's netsh,
schtasks and taskkill: BBR2 and the three browsers' WebRTC policy values
set, and the tunnel restarted once per run, also when run twice."""

from lab import check, check_equal
from lab.installer import SETUP, reg_values
from lab.state import set_tunnel

TIMEOUT = 240
FOLDER = "C:\\tuning"
POLICY_KEYS = ("HKLM\\SOFTWARE\\Policies\\Microsoft\\Edge",
               "HKLM\\SOFTWARE\\Policies\\BraveSoftware\\Brave",
               "HKLM\\SOFTWARE\\Policies\\Google\\Chrome")
TASK_CALLS = ['schtasks /End /TN "sing-box-tun"', 'schtasks /Run /TN "sing-box-tun"']


def scenario(lab):
    with lab.case("the script is deployed by the installer's extract"):
        r = lab.run(SETUP, ["--extract", FOLDER])
        check_equal(r.exit_code, 0, f"extract ({r.describe()})")
    lab.fakes.netsh(provider="cubic")
    lab.run("reg", ["add", POLICY_KEYS[2], "/v", "WebRtcIPHandling", "/t", "REG_SZ", "/d",
                    "default", "/f"])

    for run in (1, 2):
        with lab.case(f"run {run}: BBR2, three policy values, one tunnel restart"):
            set_tunnel(lab, True)
            lab.fakes.clear_calls()
            r = lab.run_line(f'cmd.exe /c "{FOLDER}\\apply-tuning.cmd"', timeout=120)
            check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
            check(r.text.rstrip().endswith("Done."), f"output: {r.text!r}")
            check_equal(lab.fakes.congestion_provider().lower(), "bbr2", "congestion provider")
            for key in POLICY_KEYS:
                check_equal((reg_values(lab, key) or {}).get("WebRtcIPHandling"),
                            ("REG_SZ", "disable_non_proxied_udp"), key)
            check_equal([c.rstrip() for c in lab.fakes.calls("schtasks")], TASK_CALLS,
                        "schtasks calls")
            check_equal([c.rstrip() for c in lab.fakes.calls("taskkill")],
                        ["taskkill /F /IM sing-box.exe"], "taskkill calls")
            check_equal(len(lab.fakes.calls("sing-box")), 1, "sing-box.exe starts")
            check(lab.tunnel.wait_connections(1, 30), "the tunnel is not up again")
