"""Tunnel task control through the lab-only tray-lab-driver.exe, which calls
the tray's own start_tunnel, stop_tunnel and run_hidden: the exact command
lines for the default name, the fallbacks and their log lines, run_hidden's
codes, and hostile task names reaching schtasks as one unchanged argument
through cmd.exe and through PowerShell's elevated lines."""


from lab import check, check_equal, wait_for
from lab.state import DASH, set_tunnel
from lab.tray import log_messages as program_log

TIMEOUT = 900

DRIVER = "tray-lab-driver.exe"  # in C:\lab, so its log is C:\lab\vidiz-ovuv.log
DRIVER_FOLDER = "C:\\lab"
TASK = "sing-box-tun"
START_UP = ("powershell -NoProfile -Command \"Start-Process -Verb RunAs -FilePath 'cmd.exe' "
            "-ArgumentList '/c','schtasks /Run /TN sing-box-tun'\"")
STOP_UP = ("powershell -NoProfile -Command \"Start-Process -Verb RunAs -FilePath 'cmd.exe' "
           "-ArgumentList '/c','schtasks /End /TN sing-box-tun & taskkill /F /IM sing-box.exe'\"")


def log_messages(lab):
    return program_log(lab, DRIVER_FOLDER)


def crt_argv(line):
    """CommandLineToArgvW's rules for the arguments after the program name."""
    args, i, n = [], 0, len(line)
    while True:
        while i < n and line[i] in " \t":
            i += 1
        if i >= n:
            return args
        arg, quoted = "", False
        while i < n and (quoted or line[i] not in " \t"):
            slashes = 0
            while i < n and line[i] == "\\":
                slashes, i = slashes + 1, i + 1
            if i < n and line[i] == '"':
                arg += "\\" * (slashes // 2)
                if slashes % 2:
                    arg += '"'
                elif quoted and i + 1 < n and line[i + 1] == '"':
                    arg += '"'
                    i += 1
                else:
                    quoted = not quoted
                i += 1
            else:
                arg += "\\" * slashes
                if i < n and (quoted or line[i] not in " \t"):
                    arg += line[i]
                    i += 1
        args.append(arg)


def task_argument(line):
    """The /TN value of a recorded schtasks command line, and the argv."""
    argv = crt_argv(line)
    check(len(argv) == 4 and argv[2].upper() == "/TN",
          f"schtasks got {len(argv)} arguments, not 4: {argv!r} from {line!r}")
    return argv[3] if len(argv) == 4 else None


def new_log(lab, before):
    return log_messages(lab)[before:]


def drive(lab, verb, env=None):
    before = len(log_messages(lab))
    r = lab.run(DRIVER, [verb], env=env, timeout=90)
    check_equal(r.exit_code, 0, f"driver {verb}: {r.describe()}")
    return new_log(lab, before)


def reset(lab, tasks=(TASK,)):
    lab.fakes.set_tasks(list(tasks))
    lab.fakes.schtasks()
    lab.fakes.powershell()
    lab.fakes.taskkill()
    lab.fakes.clear_calls()


# (name, a %var% that Wine's cmd expands although Windows' cmd keeps it
# literal, PowerShell quotes beyond ' that the lab's fake does not read)
HOSTILE = [
    ("my tun", False, False),
    ('quote"inside', False, False),
    ("a&b", False, False),
    ("a & calc", False, False),
    ("pipe|name", False, False),
    ("less<than", False, False),
    ("more>than", False, False),
    ("caret^name", False, False),
    ("%NOSUCHVAR%", False, False),
    ("%PATH%", True, False),
    ("%PATH:C=X%", True, False),
    ("50%", False, False),
    ("it's", False, False),
    ("trailing\\", False, False),
    ("two words\\", False, False),
    ("(paren)", False, False),
    ("caf\u00e9 tun", False, False),
    ('a"&"b', False, False),
    ("\u2018left\u2019 right", False, True),
]


def scenario(lab):
    with lab.case("default name: start runs exactly the plain line"):
        reset(lab)
        set_tunnel(lab, False)
        check_equal(drive(lab, "start"), ["start: schtasks /Run"], "log")
        check(lab.tunnel.wait_connections(1, 30), "the task did not start sing-box")
        check_equal(lab.fakes.calls("schtasks"), ["schtasks /Run /TN sing-box-tun"], "schtasks")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")

    with lab.case("default name: stop with sing-box gone runs exactly two commands"):
        lab.fakes.clear_calls()
        check_equal(drive(lab, "stop"), ["stop: schtasks /End + taskkill", "stop: sing-box stopped"],
                    "log")
        check_equal(lab.fakes.calls("schtasks"), ["schtasks /End /TN sing-box-tun"], "schtasks")
        check_equal([crt_argv(c) for c in lab.fakes.calls("taskkill")],
                    [["taskkill", "/F", "/IM", "sing-box.exe"]], "taskkill")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")
        check(lab.tunnel.wait_connections(0, 10), "the tunnel is down")

    with lab.case("start: schtasks failing while sing-box runs is ok, without a prompt"):
        reset(lab)
        set_tunnel(lab, True)
        lab.fakes.schtasks(exit_code=1)
        check_equal(drive(lab, "start"),
                    ["start: schtasks /Run",
                     f"start: schtasks rc=1 but sing-box already running {DASH} ok"], "log")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")

    with lab.case("start: schtasks failing without sing-box takes the exact elevated line"):
        reset(lab)
        set_tunnel(lab, False)
        lab.fakes.schtasks(run_exit_code=5)
        check_equal(drive(lab, "start"),
                    ["start: schtasks /Run", "start: schtasks rc=5, UAC fallback"], "log")
        check_equal(lab.fakes.calls("powershell"), [START_UP], "elevated start line")
        wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 20, "the elevated schtasks")
        check_equal(lab.fakes.calls("schtasks")[1], "schtasks /Run /TN sing-box-tun",
                    "elevated schtasks")

    with lab.case("stop: a declined prompt leaves the tunnel up and says so"):
        reset(lab)
        set_tunnel(lab, True)
        lab.fakes.schtasks(end_exit_code=1)
        lab.fakes.powershell(consent="decline")
        lab.fakes.taskkill(unelevated_exit_code=1)
        log = drive(lab, "stop")
        check_equal(log, ["stop: schtasks /End + taskkill", f"stop: still alive {DASH} UAC fallback",
                          f"stop: FAILED {DASH} sing-box still running (tunnel still up!)"], "log")
        check_equal(lab.fakes.calls("powershell"), [STOP_UP], "elevated stop line")
        check_equal(lab.fakes.calls("elevated"), [], "nothing ran elevated")
        check(lab.tunnel.up, "the tunnel is still up")

    with lab.case("stop: an approved prompt runs the elevated line and the tunnel ends"):
        reset(lab)
        set_tunnel(lab, True)
        lab.fakes.schtasks(end_exit_code=1)
        # Three Wine processes in a row can outlast the 1.5 s settle time on a
        # loaded machine; this case is about the flow, not that race.
        lab.fakes.powershell(elevated_finishes_first=True)
        # Only the user-level taskkill is denied; the elevated one works.
        lab.fakes.taskkill(unelevated_exit_code=1)
        check_equal(drive(lab, "stop")[-1], "stop: sing-box stopped", "last log line")
        check_equal(lab.fakes.calls("elevated"),
                    ['"cmd.exe" /c schtasks /End /TN sing-box-tun & taskkill /F /IM sing-box.exe'],
                    "the elevated command")
        check(lab.tunnel.wait_connections(0, 10), "the tunnel is down")

    # (case, timeout ms, command line, printed rc, longest run in s)
    rows = [
        ("run_hidden returns the child's exit code", 10000, "cmd.exe /c exit 7", "rc=7\n", 20),
        ("run_hidden gives -1 when the process cannot be created", 10000,
         "C:\\no-such-folder\\no-such.exe", "rc=-1\n", 20),
        ("run_hidden gives 259 after its time-out", 1500,
         "C:\\lab\\core-driver.exe hold-instance QuillonTrayLabHang", "rc=259\n", 10),
    ]
    for name, timeout_ms, line, printed, longest in rows:
        with lab.case(name):
            r = lab.run(DRIVER, ["run", str(timeout_ms), line], timeout=60)
            # Wine hands the driver's console to the child, so the child's own
            # output may come first.
            check(r.text.endswith(printed), f"driver output: {r.describe()}")
            check(r.seconds < longest, f"took {r.seconds:.1f} s")
    with lab.case("a hanging child is left running after the time-out"):
        check(any(p.lower().endswith("core-driver.exe") for p in lab.windows_processes()),
              f"the child was ended: {lab.windows_processes()}")

    with lab.case("a task name with a line break runs no schtasks at all"):
        # cmd.exe would end the command at the line break and so run the task
        # named by the first line.
        reset(lab, [TASK])
        set_tunnel(lab, False)
        env = {"QUILLON_WATCH_TASK": TASK + "\nother"}
        check_equal(drive(lab, "start", env),
                    ["start: schtasks /Run", f"start: task name holds a line break {DASH} not run"],
                    "log")
        check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")
        check(not lab.tunnel.up, "no tunnel was started")

    for name, wine_expands, fake_misreads_quotes in HOSTILE:
        env = {"QUILLON_WATCH_TASK": name}
        with lab.case(f"hostile name {name!r} reaches schtasks whole through cmd.exe"):
            reset(lab, [name])
            set_tunnel(lab, False)
            drive(lab, "start", env)
            got = task_argument(lab.fakes.calls("schtasks")[0])
            if wine_expands and got != name:
                # Known Wine difference: Windows' cmd keeps %^VAR^% literal on a
                # /c command line (the variable "^VAR^" is not defined) and then
                # strips the carets; Wine's cmd expands the variable anyway.
                lab.log(f"KNOWN WINE DIFFERENCE: cmd.exe expanded {name!r} to {got!r}")
                # No such task, so the start went on to the elevated line;
                # let it finish before the next case.
                wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 30, "the elevated /Run")
            else:
                check_equal(got, name, "/TN argument of /Run")
                check(lab.tunnel.wait_connections(1, 30), "the named task did not start")
                lab.fakes.clear_calls()
                drive(lab, "stop", env)
                check_equal(task_argument(lab.fakes.calls("schtasks")[0]), name,
                            "/TN argument of /End")
                check(lab.tunnel.wait_connections(0, 10), "the named task did not end")

        if fake_misreads_quotes or wine_expands:
            # The lab's fake PowerShell reads only ' as a quote; real
            # PowerShell also reads U+2018..U+201B, which the unit tests
            # cover. The elevated lines of the %var% names meet the same Wine
            # difference as above.
            continue
        with lab.case(f"hostile name {name!r} reaches schtasks whole through PowerShell"):
            reset(lab, [name])
            set_tunnel(lab, False)
            lab.fakes.schtasks(run_exit_code=1, end_exit_code=1)
            drive(lab, "start", env)
            wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 20, "the elevated /Run")
            got = task_argument(lab.fakes.calls("schtasks")[1])
            check_equal(got, name, "/TN argument of the elevated /Run")
            set_tunnel(lab, True)
            lab.fakes.clear_calls()
            lab.fakes.taskkill(unelevated_exit_code=1)
            drive(lab, "stop", env)
            wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 20, "the elevated /End")
            check_equal(task_argument(lab.fakes.calls("schtasks")[1]), name,
                        "/TN argument of the elevated /End")
            set_tunnel(lab, False)
