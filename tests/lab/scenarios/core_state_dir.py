"""Where the state files live: %USERPROFILE%\\.quillon-watch, the program
folder when it holds expected-exit-ip.txt, and the program folder again when
USERPROFILE is empty or unset; plus the state files read through Wine."""

import shutil

from lab import check, check_equal

TIMEOUT = 240


def scenario(lab):
    profile_dir = lab.user_profile / ".quillon-watch"
    profile_win = lab.win_path(profile_dir)

    with lab.case("the default is %USERPROFILE%\\.quillon-watch, created on demand"):
        shutil.rmtree(profile_dir, ignore_errors=True)
        check_equal(lab.driver("state-dir").text, profile_win + "\n", "state-dir")
        check(profile_dir.is_dir(), "the folder was not created")
        r = lab.driver("paths")
        check_equal(r.text, "".join(f"{k}={profile_win}\\{f}\n" for k, f in (
            ("proxy_state", "proxy-state.txt"), ("expected_ip", "expected-exit-ip.txt"),
            ("exit_ip_cache", "exit-ip-cache.txt"), ("settings", "settings.txt"))), "paths")

    portable = "C:\\portable place"
    driver = lab.install("core-driver.exe", portable)
    beside = lab.host_path(portable) / "expected-exit-ip.txt"
    rows = [
        # (case, what is beside the program, driver options)
        ("a file beside the program, even an invalid one", "file", []),
        ("a folder of that name beside the program", "folder", []),
        ("USERPROFILE empty", None, ["--set", "USERPROFILE="]),
        ("USERPROFILE unset", None, ["--unset", "USERPROFILE"]),
    ]
    for name, beside_kind, options in rows:
        with lab.case(f"program folder: {name}"):
            shutil.rmtree(profile_dir, ignore_errors=True)
            if beside_kind == "file":
                beside.write_text("not an address")
            elif beside_kind == "folder":
                beside.mkdir()
            r = lab.driver(*options, "state-dir", exe=driver)
            check_equal(r.text, portable + "\n", "state-dir")
            check(not profile_dir.exists(), "%USERPROFILE%\\.quillon-watch was created")
            if beside.is_dir():
                beside.rmdir()
            beside.unlink(missing_ok=True)

    with lab.case("a USERPROFILE with missing parents gets them created"):
        r = lab.driver("--set", "USERPROFILE=C:\\new\\deep", "state-dir")
        check_equal(r.text, "C:\\new\\deep\\.quillon-watch\n", "state-dir")
        check(lab.host_path("C:\\new\\deep\\.quillon-watch").is_dir(), "not created")

    # (case, file, content, driver command, expected output)
    rows = [
        ("a pinned address with CR LF", "expected-exit-ip.txt", b"203.0.113.7\r\n",
         "read-expected-ip", "203.0.113.7"),
        ("a pinned address with a comment", "expected-exit-ip.txt", b"203.0.113.7 # home\n",
         "read-expected-ip", "none"),
        ("a pinned file that is not UTF-8", "expected-exit-ip.txt", b"203.0.113.7\xff",
         "read-expected-ip", "none"),
        ("intent OFF with blanks", "proxy-state.txt", b" OFF\r\n", "proxy-marked-off", "yes"),
        ("intent offline", "proxy-state.txt", b"offline", "proxy-marked-off", "no"),
    ]
    for name, file, content, command, expected in rows:
        with lab.case(f"state file: {name}"):
            profile_dir.mkdir(exist_ok=True)
            (profile_dir / file).write_bytes(content)
            check_equal(lab.driver(command).text, expected + "\n", command)

    with lab.case("write-proxy-state writes exactly on or off"):
        lab.driver("write-proxy-state", "off")
        check_equal((profile_dir / "proxy-state.txt").read_bytes(), b"off", "after off")
        lab.driver("write-proxy-state", "on")
        check_equal((profile_dir / "proxy-state.txt").read_bytes(), b"on", "after on")

    with lab.case("a saved setting is seen by another process"):
        (profile_dir / "settings.txt").write_bytes(b"foo=on\n# note\nbanner=off\n")
        lab.driver("save-setting", "dns_watch", "off")
        check_equal((profile_dir / "settings.txt").read_bytes(),
                    b"foo=on\n# note\nbanner=off\ndns_watch=off\n", "settings.txt")
        check_equal(lab.driver("setting-enabled", "dns_watch", "+", "setting-enabled", "banner",
                               "+", "setting-enabled", "auto_enable").text,
                    "off\noff\non\n", "lookups")

    with lab.case("the tunnel task name comes from QUILLON_WATCH_TASK"):
        check_equal(lab.driver("tunnel-task-name").text, "sing-box-tun\n", "unset")
        r = lab.driver("tunnel-task-name", env={"QUILLON_WATCH_TASK": "my tun"})
        check_equal(r.text, "my tun\n", "set")

    with lab.case("a user profile outside ASCII holds the state files"):
        profile = "C:\\users\\Jos\u00e9 \u4e2d"
        r = lab.driver("--set", f"USERPROFILE={profile}", "state-dir", "+",
                       "write-proxy-state", "off", "+", "proxy-marked-off", "+",
                       "save-setting", "banner", "off", "+", "setting-enabled", "banner")
        check_equal(r.text, f"{profile}\\.quillon-watch\nwritten\nyes\nsaved\noff\n", "driver")
        folder = lab.host_path(profile + "\\.quillon-watch")
        check_equal((folder / "proxy-state.txt").read_bytes(), b"off", "proxy-state.txt")
        check_equal((folder / "settings.txt").read_bytes(), b"banner=off\n", "settings.txt")
