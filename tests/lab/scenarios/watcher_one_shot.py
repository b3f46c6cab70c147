"""quillon-watch.exe one-shot modes: --check-once with its four verdicts,
--ip, autostart install and removal, and the single-instance refusal."""

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, check_equal, check_run, wait_for
from lab.state import DASH, RUN_KEY, pin, set_tunnel, state_file
from lab.watcher import WATCHER, banner

TIMEOUT = 300


def expected_line(ip):
    return f"expected : {ip}\n"


def scenario(lab):
    expected_path = lab.win_path(state_file(lab, "expected-exit-ip.txt"))
    fallback = f"--ip given but not a valid IPv4, falling back to {expected_path}\n"
    ok = f"STATUS   : OK {DASH} tunnel healthy\n"
    leak = f"STATUS   : LEAK {DASH} exit IP mismatch!\n"
    offline = f"STATUS   : OFFLINE {DASH} cannot reach {lab.endpoints[0].host}\n"

    # (case, pinned file, tunnel up, endpoints refuse, extra args, stdout, exit code, stderr)
    rows = [
        ("OK when the exit IP is the pinned one", DEFAULT_TUNNEL_IP + "\r\n", True, False, [],
         expected_line(DEFAULT_TUNNEL_IP) + f"exit IP  : {DEFAULT_TUNNEL_IP}\n" + ok, 0, ""),
        ("LEAK when the tunnel is down", DEFAULT_TUNNEL_IP, False, False, [],
         expected_line(DEFAULT_TUNNEL_IP) + f"exit IP  : {DEFAULT_RAW_IP}\n" + leak, 1, ""),
        ("OFFLINE when no endpoint answers", DEFAULT_TUNNEL_IP, True, True, [],
         expected_line(DEFAULT_TUNNEL_IP) + offline, 2, ""),
        ("no expected IP", None, False, False, [],
         expected_line("<none>") + f"exit IP  : {DEFAULT_RAW_IP}\nCONFIG   : no expected IP\n",
         3, ""),
        ("connectivity is judged before configuration", "not an address", True, True, [],
         expected_line("<none>") + offline, 2, ""),
        ("a valid --ip wins over the file", DEFAULT_TUNNEL_IP, False, False,
         ["--ip", DEFAULT_RAW_IP],
         expected_line(DEFAULT_RAW_IP) + f"exit IP  : {DEFAULT_RAW_IP}\n" + ok, 0, ""),
        ("a valid --ip needs no file", None, True, False, ["--ip", DEFAULT_TUNNEL_IP],
         expected_line(DEFAULT_TUNNEL_IP) + f"exit IP  : {DEFAULT_TUNNEL_IP}\n" + ok, 0, ""),
        ("an invalid --ip falls back to the file", DEFAULT_TUNNEL_IP, True, False,
         ["--ip", "300.1.1.1"],
         expected_line(DEFAULT_TUNNEL_IP) + f"exit IP  : {DEFAULT_TUNNEL_IP}\n" + ok, 0, fallback),
        ("--ip as the last argument falls back to the file", DEFAULT_TUNNEL_IP, False, False,
         ["--ip"],
         expected_line(DEFAULT_TUNNEL_IP) + f"exit IP  : {DEFAULT_RAW_IP}\n" + leak, 1, fallback),
    ]
    for name, pinned, up, refuse, extra, stdout, code, stderr in rows:
        with lab.case(f"--check-once: {name}"):
            pin(lab, pinned)
            set_tunnel(lab, up)
            for endpoint in lab.endpoints:
                if refuse:
                    endpoint.refuse()
                else:
                    endpoint.follow_tunnel()
            check_run(lab.run(WATCHER, ["--check-once", *extra], timeout=90), stdout, code, stderr)
    lab.endpoints.reset()

    with lab.case("--check-once probes live and leaves the cache alone"):
        pin(lab, DEFAULT_TUNNEL_IP)
        set_tunnel(lab, True)
        cache = state_file(lab, "exit-ip-cache.txt")
        cache.write_bytes(b"4000000000 -")  # in the future: fresh for no reader
        lab.endpoints.reset()
        check_run(lab.run(WATCHER, ["--check-once"], timeout=90),
                  expected_line(DEFAULT_TUNNEL_IP) + f"exit IP  : {DEFAULT_TUNNEL_IP}\n" + ok, 0,
                  stderr="")
        check_equal(lab.endpoints.counts(), [1, 0, 0], "requests per endpoint")
        check_equal(cache.read_bytes(), b"4000000000 -", "cache file")
        cache.unlink()

    exe = None
    with lab.case("--install together with --uninstall only installs"):
        exe = lab.resolve(WATCHER)
        check_run(lab.run(WATCHER, ["--uninstall", "--install"]),
                  f'autostart installed: "{exe}"\n', 0, stderr="")
        check_equal(lab.reg_query(RUN_KEY, "QuillonWatch"), f'"{exe}"', "Run value QuillonWatch")

    with lab.case("--uninstall removes the Run value, a second time finds nothing"):
        check_run(lab.run(WATCHER, ["--uninstall"]), "autostart removed\n", 0, stderr="")
        check_equal(lab.reg_query(RUN_KEY, "QuillonWatch"), None, "Run value after removal")
        check_run(lab.run(WATCHER, ["--uninstall"]), "nothing to remove (rc=2)\n", 0,
                  stderr="")

    with lab.case("a second instance is refused, --check-once included"):
        pin(lab, DEFAULT_TUNNEL_IP)
        first = lab.start(WATCHER, ["--test-banner"])
        wait_for(lambda: banner(lab).get("found") == "1", 30, "the first watcher's window")
        lab.endpoints.reset()
        for args in ([], ["--check-once"], ["--test-banner"], ["--check-once", "--ip", "1.2.3.4"]):
            check_run(lab.run(WATCHER, args, timeout=60), "quillon-watch is already running\n", 0,
                      stderr="")
        check_equal(lab.endpoints.counts(), [0, 0, 0], "requests from refused instances")
        check(first.running(), "the first watcher ended")
        first.kill()
