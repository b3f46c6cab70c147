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


def drive(lab, verb, env=None, setup=None):
    """setup() (when given), then the driver's verb; returns the log lines
    the verb added. A rerun after Wine's own fault sets up afresh (setups
    clear the recorded calls), and the lines are those of the rerun."""
    mark = [0]

    def prepare():
        if setup is not None:
            setup()
        mark[0] = len(log_messages(lab))

    prepare()
    r = lab.run(DRIVER, [verb], env=env, timeout=90, prepare_rerun=prepare)
    check_equal(r.exit_code, 0, f"driver {verb}: {r.describe()}")
    return new_log(lab, mark[0])


def wine_expansion(lab, text):
    """What Wine's cmd.exe makes of %…% in text, by echoing it."""
    r = lab.run_line(f"cmd.exe /c echo {text}")
    check_equal(r.exit_code, 0, f"echo: {r.describe()}")
    return r.text.removesuffix("\r\n")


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


# How long after the consent prompt returned the elevated line's effect, the
# end of sing-box, lands: well inside the program's 1.5 s settle time, so
# that the stop sees the end only because it waits.
ELEVATED_KILL_LAG_MS = 300


def scenario(lab):
    with lab.case("default name: start runs exactly the plain line"):
        def setup():
            reset(lab)
            set_tunnel(lab, False)

        check_equal(drive(lab, "start", setup=setup), ["start: schtasks /Run"], "log")
        check(lab.tunnel.wait_connections(1, 30), "the task did not start sing-box")
        check_equal(lab.fakes.calls("schtasks"), ["schtasks /Run /TN sing-box-tun"], "schtasks")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")

    with lab.case("default name: stop with sing-box gone runs exactly two commands"):
        def setup():
            lab.fakes.clear_calls()
            set_tunnel(lab, True)

        check_equal(drive(lab, "stop", setup=setup),
                    ["stop: schtasks /End + taskkill", "stop: sing-box stopped"], "log")
        check_equal(lab.fakes.calls("schtasks"), ["schtasks /End /TN sing-box-tun"], "schtasks")
        check_equal([crt_argv(c) for c in lab.fakes.calls("taskkill")],
                    [["taskkill", "/F", "/IM", "sing-box.exe"]], "taskkill")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")
        check(lab.tunnel.wait_connections(0, 10), "the tunnel is down")

    with lab.case("start: schtasks failing while sing-box runs is ok, without a prompt"):
        def setup():
            reset(lab)
            set_tunnel(lab, True)
            lab.fakes.schtasks(exit_code=1)

        check_equal(drive(lab, "start", setup=setup),
                    ["start: schtasks /Run",
                     f"start: schtasks rc=1 but sing-box already running {DASH} ok"], "log")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")

    with lab.case("start: schtasks failing without sing-box takes the exact elevated line"):
        def setup():
            reset(lab)
            set_tunnel(lab, False)
            lab.fakes.schtasks(run_exit_code=5)

        check_equal(drive(lab, "start", setup=setup),
                    ["start: schtasks /Run", "start: schtasks rc=5, UAC fallback"], "log")
        check_equal(lab.fakes.calls("powershell"), [START_UP], "elevated start line")
        wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 20, "the elevated schtasks")
        check_equal(lab.fakes.calls("schtasks")[1], "schtasks /Run /TN sing-box-tun",
                    "elevated schtasks")

    with lab.case("stop: a declined prompt leaves the tunnel up and says so"):
        def setup():
            reset(lab)
            set_tunnel(lab, True)
            lab.fakes.schtasks(end_exit_code=1)
            lab.fakes.powershell(consent="decline")
            lab.fakes.taskkill(unelevated_exit_code=1)

        log = drive(lab, "stop", setup=setup)
        check_equal(log, ["stop: schtasks /End + taskkill", f"stop: still alive {DASH} UAC fallback",
                          f"stop: FAILED {DASH} sing-box still running (tunnel still up!)"], "log")
        check_equal(lab.fakes.calls("powershell"), [STOP_UP], "elevated stop line")
        check_equal(lab.fakes.calls("elevated"), [], "nothing ran elevated")
        check(lab.tunnel.up, "the tunnel is still up")

    with lab.case("stop: an approved prompt runs the elevated line, and the settle time after "
                  "it sees the tunnel end"):
        def setup():
            reset(lab)
            set_tunnel(lab, True)
            lab.fakes.schtasks(end_exit_code=1)
            # The prompt returns as the real one does, before the elevated
            # line has ended sing-box; the end lands a set time later, so
            # only the program's own settle time lets the stop see it,
            # however slowly the machine starts the elevated processes.
            lab.fakes.powershell(elevated_kill_lag_ms=ELEVATED_KILL_LAG_MS)
            # Only the user-level taskkill is denied; the elevated one works.
            lab.fakes.taskkill(unelevated_exit_code=1)

        check_equal(drive(lab, "stop", setup=setup)[-1], "stop: sing-box stopped", "last log line")
        check_equal(lab.fakes.calls("elevated"),
                    ['"cmd.exe" /c schtasks /End /TN sing-box-tun & taskkill /F /IM sing-box.exe'],
                    "the elevated command")
        check(lab.tunnel.wait_connections(0, 10), "the tunnel is down")

    # (case, timeout ms, command line, printed rc, longest run in s; the
    # driver's own start may take ten seconds on a loaded machine, and a
    # hanging child would hold the run until its 60 s deadline)
    rows = [
        ("run_hidden returns the child's exit code", 10000, "cmd.exe /c exit 7", "rc=7\n", 40),
        ("run_hidden gives -1 when the process cannot be created", 10000,
         "C:\\no-such-folder\\no-such.exe", "rc=-1\n", 40),
        ("run_hidden gives 259 after its time-out", 1500,
         "C:\\lab\\core-driver.exe hold-instance QuillonTrayLabHang", "rc=259\n", 30),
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
        def setup():
            reset(lab, [TASK])
            set_tunnel(lab, False)

        env = {"QUILLON_WATCH_TASK": TASK + "\nother"}
        check_equal(drive(lab, "start", env, setup),
                    ["start: schtasks /Run", f"start: task name holds a line break {DASH} not run"],
                    "log")
        check_equal(lab.fakes.calls("schtasks"), [], "schtasks calls")
        check_equal(lab.fakes.calls("powershell"), [], "no consent prompt")
        check(not lab.tunnel.up, "no tunnel was started")

    for name, wine_expands, fake_misreads_quotes in HOSTILE:
        env = {"QUILLON_WATCH_TASK": name}
        with lab.case(f"hostile name {name!r} reaches schtasks whole through cmd.exe"):
            expected = wine_expansion(lab, name) if wine_expands else name
            if expected != name:
                # Known Wine difference: Windows' cmd keeps %^VAR^% literal on
                # a /c command line (the variable "^VAR^" is not defined) and
                # then strips the carets; Wine's cmd expands the variable
                # anyway, exactly as it does in an echo.
                lab.log(f"KNOWN WINE DIFFERENCE: cmd.exe expands {name!r} to {expected!r}")

            def setup_start(name=name):
                reset(lab, [name])
                set_tunnel(lab, False)

            drive(lab, "start", env, setup_start)
            if expected != name:
                # No such task, so the start went on to the elevated line;
                # let it finish before the next case.
                wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 30, "the elevated /Run")
            check_equal(task_argument(lab.fakes.calls("schtasks")[0]), expected,
                        "/TN argument of /Run")
            if expected == name:
                check(lab.tunnel.wait_connections(1, 30), "the named task did not start")
                drive(lab, "stop", env, lab.fakes.clear_calls)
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
            def setup_elevated_start(name=name):
                reset(lab, [name])
                set_tunnel(lab, False)
                lab.fakes.schtasks(run_exit_code=1, end_exit_code=1)

            def setup_elevated_stop():
                set_tunnel(lab, True)
                lab.fakes.clear_calls()
                lab.fakes.taskkill(unelevated_exit_code=1)

            drive(lab, "start", env, setup_elevated_start)
            wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 20, "the elevated /Run")
            check_equal(task_argument(lab.fakes.calls("schtasks")[1]), name,
                        "/TN argument of the elevated /Run")
            drive(lab, "stop", env, setup_elevated_stop)
            wait_for(lambda: len(lab.fakes.calls("schtasks")) == 2, 20, "the elevated /End")
            check_equal(task_argument(lab.fakes.calls("schtasks")[1]), name,
                        "/TN argument of the elevated /End")
            set_tunnel(lab, False)
