"""The lab's own plumbing: the simulated tunnel, the recording schtasks,
powershell and taskkill fakes, the matched apps, the inspector and the
screen helpers. Scenarios of the programs rely on all of it."""

import shutil
import time

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check, check_equal, wait_for

TIMEOUT = 300


def probe(lab):
    return lab.driver("probe").text.strip()


def tunnel_down(lab):
    lab.taskkill("sing-box.exe")
    check(lab.tunnel.wait_connections(0, 20), "the fake tunnel did not go down")


def scenario(lab):
    with lab.case("schtasks /Run through cmd.exe starts the tunnel, /End stops it"):
        r = lab.run_line("cmd.exe /c schtasks /Run /TN sing-box-tun")
        check_equal(r.exit_code, 0, f"schtasks /Run exit code ({r.describe()})")
        check(lab.tunnel.wait_connections(1, 20), "no fake sing-box connected")
        check_equal(probe(lab), DEFAULT_TUNNEL_IP, "exit IP with the tunnel up")
        r = lab.run_line("cmd.exe /c schtasks /End /TN sing-box-tun")
        check_equal(r.exit_code, 0, "schtasks /End exit code")
        check(lab.tunnel.wait_connections(0, 20), "the tunnel stayed up after /End")
        check_equal(probe(lab), DEFAULT_RAW_IP, "exit IP with the tunnel down")
        check_equal(lab.fakes.calls("schtasks"),
                    ["schtasks /Run /TN sing-box-tun", "schtasks /End /TN sing-box-tun"],
                    "recorded command lines")

    with lab.case("a program that starts schtasks directly reaches the fake too"):
        lab.fakes.clear_calls()
        r = lab.run("schtasks", ["/Query", "/TN", "sing-box-tun"])
        check_equal(r.exit_code, 0, f"schtasks /Query ({r.describe()})")
        check(len(lab.fakes.calls("schtasks")) == 1, "the call was not recorded")

    rows = [
        # (case, lab.conf changes, command, exit code, tunnel afterwards)
        ("unknown task fails with 1", {}, ["/Run", "/TN", "other"], 1, 0),
        ("a task name with a blank stays one argument", {"tasks": ["my tun"]},
         ["/Run", "/TN", "\"my tun\""], 0, 1),
        ("fail mode exits with its code and starts nothing", {"exit_code": 5},
         ["/Run", "/TN", "sing-box-tun"], 5, 0),
        ("run-only failure", {"run_exit_code": 7}, ["/Run", "/TN", "sing-box-tun"], 7, 0),
    ]
    for name, conf, command, code, tunnels in rows:
        with lab.case(f"schtasks: {name}"):
            lab.fakes.set_tasks(conf.pop("tasks", ["sing-box-tun"]))
            lab.fakes.schtasks(**conf)
            r = lab.run_line("cmd.exe /c schtasks " + " ".join(command))
            check_equal(r.exit_code, code, f"exit code ({r.describe()})")
            time.sleep(1.0 if tunnels == 0 else 0)
            check(lab.tunnel.wait_connections(tunnels, 20),
                  f"expected {tunnels} tunnel(s), have {lab.tunnel.connections}")
            tunnel_down(lab)
    lab.fakes.schtasks()
    lab.fakes.set_tasks(["sing-box-tun"])

    with lab.case("schtasks slow mode sleeps before acting"):
        lab.fakes.schtasks(delay_ms=2000)
        r = lab.run_line("cmd.exe /c schtasks /Run /TN sing-box-tun")
        check(r.exit_code == 0 and r.seconds >= 2.0, f"not slow: {r.describe()}")
        check(lab.tunnel.wait_connections(1, 20), "slow /Run started nothing")
        lab.fakes.schtasks()

    with lab.case("cmd.exe /c taskkill /F /IM sing-box.exe is recorded and kills"):
        r = lab.run_line("cmd.exe /c taskkill /F /IM sing-box.exe")
        check_equal(r.exit_code, 0, f"taskkill ({r.describe()})")
        check(lab.tunnel.wait_connections(0, 20), "sing-box survived taskkill")
        check(lab.fakes.calls("taskkill")[-1].endswith("/F /IM sing-box.exe"),
              f"taskkill log: {lab.fakes.calls('taskkill')}")

    start_line = ("-NoProfile -Command \"Start-Process -Verb RunAs -FilePath 'cmd.exe' "
                  "-ArgumentList '/c','schtasks /Run /TN sing-box-tun'\"")
    consent_rows = [
        # (case, consent, delay ms, exit code, tunnels afterwards)
        ("approved prompt runs the command elevated", "approve", 0, 0, 1),
        ("declined prompt runs nothing", "decline", 0, 1, 0),
        ("late answer", "approve", 2500, 0, 1),
    ]
    for name, consent, delay, code, tunnels in consent_rows:
        with lab.case(f"powershell: {name}"):
            lab.fakes.clear_calls()
            lab.fakes.powershell(consent=consent, delay_ms=delay)
            r = lab.run_line("cmd.exe /c powershell " + start_line)
            check_equal(r.exit_code, code, f"exit code ({r.describe()})")
            check(r.seconds >= delay / 1000, f"answered too early: {r.seconds:.1f} s")
            time.sleep(1.0 if tunnels == 0 else 0)
            check(lab.tunnel.wait_connections(tunnels, 20),
                  f"expected {tunnels} tunnel(s), have {lab.tunnel.connections}")
            check_equal(lab.fakes.calls("powershell"), ["powershell " + start_line],
                        "recorded command line")
            expected = ["\"cmd.exe\" /c schtasks /Run /TN sing-box-tun"] if code == 0 else []
            check_equal(lab.fakes.calls("elevated"), expected, "elevated command lines")
            tunnel_down(lab)
    lab.fakes.powershell()

    with lab.case("fake node.exe beats until it is ended"):
        node = lab.start("node.exe", ["C:\\npm\\claude-code\\cli.js", "--flag"])
        pids = wait_for(lambda: lab.driver("find-pids", "node.exe").text.split()
                        if lab.driver("find-pids", "node.exe").text.strip() != "none" else None,
                        20, "node.exe in the process list")
        pid = int(pids[0])
        check(wait_for(lambda: lab.fakes.is_beating(pid), 20, "a heartbeat"), "no heartbeat")
        check(lab.fakes.calls("node")[0].endswith("C:\\npm\\claude-code\\cli.js --flag"),
              f"node log: {lab.fakes.calls('node')}")
        lab.taskkill("node.exe")
        node.wait(20)
        check(not lab.fakes.is_beating(pid, window=1.0), "still beating after taskkill")

    with lab.case("stopwatch run times an app from its creation to its end; app.beat_ms sets "
                  "its beat"):
        def fields(proc):
            return dict(w.split("=", 1) for w in proc.stdout().decode().split() if "=" in w)

        # Each app reads its beat at its first beat, after the launcher's report.
        slow = lab.start("stopwatch.exe", ["run", "C:\\lab\\claude.exe", "--slow"])
        slow_pid = int(wait_for(lambda: fields(slow).get("pid"), 20, "the slow app's id"))
        wait_for(lambda: lab.fakes.heartbeat(slow_pid), 20, "the slow app's first beat")
        lab.fakes.set(app__beat_ms=10)
        fast = lab.start("stopwatch.exe", ["run", "C:\\lab\\claude.exe", "--fast"])
        started = wait_for(lambda: fields(fast) if "created" in fields(fast) else None, 20,
                           "the fast app's id and creation time")
        pid, created = int(started["pid"]), int(started["created"])
        wait_for(lambda: lab.fakes.heartbeat(pid), 20, "the fast app's first beat")
        lab.fakes.set(app__beat_ms=None)
        record = lab.fakes.heartbeats / f"{pid}.cmdline"
        check("--fast" in record.read_text(), f"another process's record: {record.read_text()}")
        check(record.stat().st_mtime * 1000 >= created - 5, "the app ran before its creation")
        slow_first, fast_first = lab.fakes.heartbeat(slow_pid), lab.fakes.heartbeat(pid)
        time.sleep(2)
        slow_beats = lab.fakes.heartbeat(slow_pid) - slow_first
        fast_beats = lab.fakes.heartbeat(pid) - fast_first
        # A tenth of the default beat: well over three times the beats in any weather.
        check(fast_beats >= 3 * max(slow_beats, 1), f"beats in 2 s: {fast_beats} at 10 ms, "
              f"{slow_beats} at the default")
        lab.taskkill("claude.exe")
        check(not fast.wait(20).timed_out, "stopwatch run did not end with its app")
        ended = int(fields(fast).get("ended", "0"))
        check(created <= ended <= time.time() * 1000 + 5, f"ended={ended}, created={created}")
        slow.wait(20)
        # --hold keeps the id of the ended app from the next processes.
        held = lab.start("stopwatch.exe", ["run", "--hold", "C:\\lab\\claude.exe", "--held"])
        held_pid = int(wait_for(lambda: fields(held).get("pid"), 20, "the held app's id"))
        lab.taskkill("claude.exe")
        wait_for(lambda: "ended" in fields(held), 20, "the held app's end")
        later = [lab.start("stopwatch.exe", ["run", "C:\\lab\\claude.exe", f"--later{n}"])
                 for n in range(3)]
        ids = [int(wait_for(lambda p=p: fields(p).get("pid"), 20, "a later app's id"))
               for p in later]
        check(held_pid not in ids, f"the held id {held_pid} was given to one of {ids}")
        check(held.running(), "stopwatch run --hold ended with its app")
        lab.taskkill("claude.exe")
        held.kill()

    with lab.case("inspector reports a window; screenshots show it"):
        notepad = lab.start("notepad.exe")
        line = wait_for(lambda: _found(lab.run("inspector.exe", ["window", "Notepad"]).text),
                        60, "the Notepad window shown")
        fields = dict(f.split("=", 1) for f in line.split(" title=")[0].split()[1:])
        check_equal(fields["visible"], "1", "visible")
        check_equal(fields["topmost"], "0", "topmost")
        x, y, w, h = (int(fields[k]) for k in ("x", "y", "w", "h"))
        check(w > 100 and h > 100, f"window size {w}x{h}")
        time.sleep(1.0)
        shot = lab.screen.screenshot("notepad")
        check(shot.path.exists() and shot.width == 1280, "no screenshot")
        # The edit area is white; Xvfb's root is black.
        centre = shot.pixel(x + w // 2, y + h // 2)
        check(centre == (255, 255, 255), f"Notepad's edit area is {centre}")
        check(shot.pixel(1279, 799) == (0, 0, 0), f"root is {shot.pixel(1279, 799)}")
        r = lab.run("inspector.exe", ["broadcast", "TaskbarCreated"])
        check(r.exit_code == 0 and r.text.startswith("broadcast TaskbarCreated message="),
              r.describe())
        # A right click in the edit area opens its context menu.
        lab.screen.click(x + w // 2, y + h // 2, "right")
        wait_for(lambda: _found(lab.run("inspector.exe", ["window", "#32768"]).text), 30,
                 "the context menu after a right click")
        lab.taskkill("notepad.exe")
        notepad.wait(20)

    scenario_cim(lab)
    scenario_tools(lab)


def _found(line: str):
    return line.strip() if " found=1 " in line and " visible=1 " in line else None


def scenario_cim(lab):
    """powershell's process query over the fake apps' command lines."""
    query = ("powershell -NoProfile -Command \"(Get-CimInstance Win32_Process | Where-Object "
             "{ $_.Name -eq 'node.exe' -and $_.CommandLine -match 'claude-code' {filter}})"
             ".ProcessId | Set-Content -LiteralPath 'C:\\lab\\pids.txt'\"")
    stop = ("powershell -NoProfile -Command \"Get-CimInstance Win32_Process | Where-Object "
            "{ $_.Name -eq 'node.exe' -and $_.CommandLine -match 'claude-code' {filter}} | "
            "ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction SilentlyContinue }\"")
    exclude = "-and $_.CommandLine -notmatch 'keep-me|other' "
    with lab.case("powershell: the node.exe query writes the matching ids"):
        for record in lab.fakes.heartbeats.glob("*"):
            record.unlink()
        lab.start("node.exe", ["C:\\npm\\Claude-Code\\cli.js"])
        lab.start("node.exe", ["C:\\npm\\claude-code\\cli.js", "--keep-me"])
        lab.start("node.exe", ["C:\\srv\\server.js"])
        wait_for(lambda: len(list(lab.fakes.heartbeats.glob("*.cmdline"))) == 3, 30,
                 "three node.exe")
        records = {int(p.stem): p.read_text() for p in lab.fakes.heartbeats.glob("*.cmdline")}
        matching = sorted(pid for pid, line in records.items() if "claude-code" in line.lower())
        r = lab.run_line(query.replace("{filter}", ""))
        check_equal(r.exit_code, 0, "exit code")
        written = lab.host_path("C:\\lab\\pids.txt").read_bytes()
        check_equal(sorted(int(x) for x in written.split()), matching, "ids written")
        check(written.endswith(b"\r\n"), f"line ends of {written!r}")
        lab.run_line(query.replace("{filter}", exclude))
        kept = [pid for pid in matching if "keep-me" not in records[pid]]
        check_equal([int(x) for x in lab.host_path("C:\\lab\\pids.txt").read_bytes().split()],
                    kept, "ids with an exclusion")
        lab.run_line(stop.replace("{filter}", exclude))
        check(not lab.fakes.is_beating(kept[0]), "the matched node.exe was not stopped")
        others = [pid for pid in records if pid != kept[0]]
        check(all(lab.fakes.is_beating(pid) for pid in others), "an excluded node.exe was stopped")
        lab.taskkill("node.exe")

    with lab.case("powershell: quoted and escaped exclusions, and extra ids in the answer"):
        for record in lab.fakes.heartbeats.glob("*"):
            record.unlink()
        lab.start("node.exe", ["C:\\npm\\claude-code\\cli.js", "it's"])
        lab.start("node.exe", ["C:\\npm\\claude-code\\cli.js", "c++"])
        lab.start("node.exe", ["C:\\npm\\claude-code\\cli.js", "cxx"])
        wait_for(lambda: len(list(lab.fakes.heartbeats.glob("*.cmdline"))) == 3, 30,
                 "three node.exe")
        records = {int(p.stem): p.read_text() for p in lab.fakes.heartbeats.glob("*.cmdline")}
        plain = [pid for pid, line in records.items() if line.endswith("cxx")]
        lab.fakes.cim_extra_ids([4000000000, 17])
        lab.run_line(query.replace("{filter}", "-and $_.CommandLine -notmatch 'it''s|c\\+\\+' "))
        check_equal([int(x) for x in lab.host_path("C:\\lab\\pids.txt").read_bytes().split()],
                    plain + [4000000000, 17], "ids with the escaped exclusions and the extra ones")
        lab.fakes.cim_extra_ids(None)
        lab.taskkill("node.exe")


def scenario_tools(lab):
    """tasklist, find and netsh stand-ins, and the fake resolver cache."""
    # Wine 8's cmd runs the right side of "&&" and "||" whatever the exit
    # code, so the pipeline's outcome is read with "if errorlevel" (README).
    script = lab.host_path("C:\\lab\\probe.cmd")
    script.write_bytes(b'@echo off\r\ntasklist /FI "IMAGENAME eq sing-box.exe" 2>nul | '
                       b'find /I "SING-BOX.EXE" >nul\r\nif errorlevel 1 echo missing\r\n')
    with lab.case("tasklist piped into find /I tells whether sing-box runs"):
        check_equal(lab.run_line("cmd.exe /c C:\\lab\\probe.cmd").text, "missing\r\n",
                    "without sing-box")
        lab.start("sing-box.exe")
        check(lab.tunnel.wait_connections(1, 20), "no fake sing-box")
        check_equal(lab.run_line("cmd.exe /c C:\\lab\\probe.cmd").text, "", "with sing-box")
        tunnel_down(lab)

    rows = [("OFF\r\n", 0), ("on", 1)]
    for content, code in rows:
        with lab.case(f"find /I in a file holding {content!r}"):
            lab.host_path("C:\\lab\\state.txt").write_text(content)
            r = lab.run_line('cmd.exe /c find /I "off" "C:\\lab\\state.txt" >nul 2>&1')
            check_equal(r.exit_code, code, "exit code")

    with lab.case("netsh shows and sets the congestion provider"):
        show = "netsh int tcp show supplemental"
        check("Congestion Control Provider         : bbr2\r\n" in lab.run_line(show).text,
              "default provider")
        lab.fakes.netsh(provider="cubic")
        check(": cubic\r\n" in lab.run_line("cmd.exe /c " + show).text, "provider cubic")
        r = lab.run_line("netsh int tcp set supplemental Template=Internet CongestionProvider=BBR2")
        check_equal(r.exit_code, 0, "set exit code")
        check_equal(lab.fakes.congestion_provider(), "bbr2", "provider after set")
        lab.fakes.netsh(exit_code=1)
        check_equal(lab.run_line(show).stdout, b"", "a failing netsh prints nothing")
        lab.fakes.netsh()

    with lab.case("the fake resolver cache lists its names or fails"):
        # The fake is system32's dnsapi.dll, for the programs given the
        # override; this copy of the inspector has another name.
        other = "C:\\dnstest\\dns-other.exe"
        lab.host_path("C:\\dnstest").mkdir(parents=True, exist_ok=True)
        shutil.copy2(lab.lab_bin_dir / "inspector.exe", lab.host_path(other))
        lab.install_dnsapi(["inspector.exe"])
        check_equal(lab.run("inspector.exe", ["dns-cache"]).text, "failed\n",
                    "without a cache file")
        lab.fakes.dns_cache(["api.Claude.ai", "", "example.org"])
        check_equal(lab.run("inspector.exe", ["dns-cache"]).text,
                    "api.Claude.ai\n<no name>\nexample.org\nend\n", "names")
        check_equal(len(lab.fakes.calls("dnsapi")), 2, "calls counted")
        check_equal(lab.run(other, ["dns-cache"]).text, "failed\n",
                    "a program without the override gets Wine's")
        check_equal(len(lab.fakes.calls("dnsapi")), 2, "Wine's own is not counted")
        # Wine's own programs still run beside the fake.
        check_equal(lab.run("cmd.exe", ["/c", "echo", "ok"]).text, "ok\r\n", "cmd.exe")
