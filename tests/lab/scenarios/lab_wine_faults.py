"""The lab's own rules for Wine's faults: which outcomes are Wine's and so
get one rerun, which programs may claim a silent exit 1 at once as Wine's,
that a program's own failure never gets one, that the rerun is traced, and
that Wine's debug lines stay out of what checks read. The reruns here are
made up; they are taken out of the summary again, so that only real ones
reach tools/test's list."""

from lab import check, check_equal, processes, wait_for, wine_faults
from lab.wine import WINEDEBUG, WINEDEBUG_TRACE, Result, split_wine_debug

TIMEOUT = 120
USER_SHARED_DATA = 0x7ffe0000

LD_SO = (b"Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion "
         b"`i < nloaded' failed!\n")


def result(exit_code, stdout=b"", stderr=b"", seconds=0.0, wine_debug=b"", log_stem=None):
    return Result(["x.exe"], exit_code, stdout, stderr, seconds, log_stem, wine_debug)


# (case, whether the program speaks on failure, outcome, wrote files, the
# signature or None)
ROWS = [
    ("the loader's fault at exit", True, result(127, stderr=LD_SO, seconds=3.9),
     False, "ld.so inconsistency (dl-fini.c)"),
    ("the loader's fault after the program's own output", False,
     result(127, b"done\r\n", b"a warning\r\n" + LD_SO), True, "ld.so inconsistency (dl-fini.c)"),
    ("exit code 127 without the loader's line", True, result(127), False, None),
    ("the loader's line with another exit code", True, result(0, stderr=LD_SO), False, None),
    ("a silent exit 1 at once", True, result(1, seconds=0.0), False, "silent start failure"),
    ("a silent exit 1 that took its time", True, result(1, seconds=1.6), False, None),
    ("an exit 1 that said a word", True,
     result(1, stderr=b"quillon-watch: start-up failed (out of memory?)\n"), False, None),
    ("an exit 1 with output", True, result(1, b"window class=X found=0\n"), False, None),
    ("a silent exit 1 that wrote a log line", True, result(1), True, None),
    ("a silent exit 1 of a program that may end so", False, result(1), False, None),
    ("Wine's own lines are not the program's word", True,
     result(1, wine_debug=b"0024:err:module:import_dll Library x.dll not found\n"), False,
     "silent start failure"),
    ("killed at its deadline", True, result(None), False, None),
]

# (case, Windows path of the program as the lab resolves it, whether it
# speaks on every failure of its own)
SPEAKERS = [
    ("a driver of the lab", "C:\\lab\\core-driver.exe", True),
    ("launch.exe, behind run_line", "C:\\lab\\launch.exe", True),
    ("a fake in the lab's folder", "C:\\lab\\schtasks.exe", True),
    ("a fake where Windows keeps the tool", "C:\\windows\\system32\\taskkill.exe", True),
    ("the fake powershell", "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe",
     True),
    ("any program of the lab's folder, in any letter case", "c:\\LAB\\New-Helper.exe", True),
    ("a product program in the lab's program folder", "C:\\quillon\\vidiz-ovuv.exe", True),
    ("a product program installed elsewhere", "C:\\users\\x\\qw (1)\\Quillon-Watch-Setup.exe",
     True),
    ("Wine's cmd.exe by name", "cmd.exe", False),
    ("Wine's reg by name", "reg", False),
    ("Wine's tool of a faked name in another folder", "C:\\windows\\syswow64\\find.exe", False),
    ("a copy of a lab program under another name elsewhere", "C:\\dnstest\\dns-other.exe", False),
    ("a lab program's name in a folder below the lab's", "C:\\lab\\sub\\inspector.exe", False),
    ("no program", None, False),
]

# (case, what a run wrote to standard error, the program's part, Wine's part)
WINE_LINES = [
    ("nothing", b"", b"", b""),
    ("the program's lines only", b"usage: x\r\nmore\n", b"usage: x\r\nmore\n", b""),
    ("Wine's lines between the program's",
     b"first\n0024:err:module:import_dll Library x.dll not found\nsecond\n"
     b"0100:fixme:ntdll:NtQuerySystemInformation info_class 64\n",
     b"first\nsecond\n",
     b"0024:err:module:import_dll Library x.dll not found\n"
     b"0100:fixme:ntdll:NtQuerySystemInformation info_class 64\n"),
    ("a trace with +pid and +timestamp, the last line unended",
     b"1234.567:0020:0024:trace:process:NtCreateUserProcess L\"x\"\n"
     b"1234.600:0020:0024:trace:loaddll:build_module Loaded L\"C:\\\\x.dll\" : builtin",
     b"",
     b"1234.567:0020:0024:trace:process:NtCreateUserProcess L\"x\"\n"
     b"1234.600:0020:0024:trace:loaddll:build_module Loaded L\"C:\\\\x.dll\" : builtin"),
    ("the loader's line stays the program's", LD_SO, LD_SO, b""),
    ("a line from before the first thread has an id",
     b"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n",
     b"", b"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: "
          b"c0000018\n"),
    ("a program's line that only looks alike in the middle",
     b"see 0024:err:x:y\n", b"see 0024:err:x:y\n", b""),
]


def scenario(lab):
    for name, speaks, outcome, wrote, expected in ROWS:
        with lab.case(name):
            check_equal(wine_faults.signature(speaks, outcome, wrote), expected, "signature")
    for name, target, speaks in SPEAKERS:
        with lab.case(f"speaks on failure: {name}"):
            check_equal(lab.speaks_on_failure(target), speaks, target)
    for name, stderr, own, wine in WINE_LINES:
        with lab.case(f"Wine's debug lines apart: {name}"):
            check_equal(split_wine_debug(stderr), (own, wine), "(program's, Wine's)")
    scenario_live(lab)
    scenario_speaking(lab)

    def attempts(*outcomes):
        """A step whose runs end as outcomes say, one after the other; made
        holds the outcomes given, debug the WINEDEBUG each run would have."""
        left = list(outcomes)
        made = []

        def attempt():
            attempt.debug.append(lab.wine_env()["WINEDEBUG"])
            made.append(left.pop(0))
            return made[-1]
        attempt.debug = []
        return attempt, made

    reruns = len(lab.reruns)
    with lab.case("a Wine fault reruns the step once, after its preparation"):
        attempt, made = attempts(result(127, stderr=LD_SO), result(0, b"ok\n"))
        prepared = []
        got = lab._reruns.step("tray-lab-driver.exe stop", "C:\\lab\\tray-lab-driver.exe", attempt,
                        lambda: prepared.append(len(made)))
        check_equal((len(made), got.stdout, prepared), (2, b"ok\n", [1]), "runs, result, preparation")
        check_equal(lab.reruns[reruns:],
                    ["ld.so inconsistency (dl-fini.c): tray-lab-driver.exe stop "
                     "[case 'a Wine fault reruns the step once, after its preparation']"], "reruns")
        check_equal(attempt.debug, [WINEDEBUG, WINEDEBUG_TRACE], "WINEDEBUG of the runs")
        check_equal(lab.wine_env()["WINEDEBUG"], WINEDEBUG, "WINEDEBUG after the rerun")

    with lab.case("the summary names the kept trace of the rerun"):
        before = len(lab.reruns)
        attempt, made = attempts(result(1), result(0, log_stem=lab.logs / "999-launch"))
        lab._reruns.step("cmd.exe /c ver", "C:\\lab\\launch.exe", attempt, None)
        check_equal(lab.reruns[before:],
                    ["silent start failure: cmd.exe /c ver [case 'the summary names the kept "
                     "trace of the rerun'] (Wine's trace of the rerun: logs/999-launch.stderr)"],
                    "reruns")

    with lab.case("a second fault is not run a third time"):
        before = len(lab.reruns)
        attempt, made = attempts(result(1), result(1), result(0))
        got = lab._reruns.step("inspector.exe window X", "C:\\lab\\inspector.exe", attempt, None)
        check_equal((len(made), got.exit_code), (2, 1), "runs, exit code")
        check(lab.reruns[-1].endswith("(the rerun too: not run a third time) "
                                      "[case 'a second fault is not run a third time']"),
              f"reruns: {lab.reruns[before:]}")

    with lab.case("a silent exit 1 of Wine's own tool is never run again"):
        before = len(lab.reruns)
        attempt, made = attempts(result(1), result(0))
        got = lab._reruns.step("cmd.exe /c exit 1", "cmd.exe", attempt, None)
        check_equal((len(made), got.exit_code, lab.reruns[before:]), (1, 1, []),
                    "runs, exit code, reruns")

    with lab.case("a program's own failure is never run again"):
        before = len(lab.reruns)
        attempt, made = attempts(result(1, stderr=b"CreateWindowExW failed\n"), result(0))
        got = lab._reruns.step("vidiz-ovuv.exe", "C:\\quillon\\vidiz-ovuv.exe", attempt, None)
        check_equal((len(made), got.exit_code, lab.reruns[before:]), (1, 1, []),
                    "runs, exit code, reruns")

    # Made up on purpose: not for the summary.
    del lab.reruns[reruns:]


def scenario_live(lab):
    """The same rules on real runs: every run has Wine's errors on, which
    stay out of what checks read, and launch.exe says its child's code."""
    with lab.case("every run has Wine's error channel, kept apart from stderr"):
        r = lab.run("core-driver.exe", ["console-print", "x"])
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        env = lab.run("cmd.exe", ["/c", "echo", "%WINEDEBUG%"]).text
        check_equal(env, WINEDEBUG + "\r\n", "WINEDEBUG of a run")

    with lab.case("a run's Wine trace lands in its kept log, not in its stderr"):
        r = lab.run("core-driver.exe", ["unix-now"], env={"WINEDEBUG": "-all,+loaddll"})
        check_equal((r.exit_code, r.stderr), (0, b""), f"exit code, stderr ({r.describe()})")
        check(b":trace:loaddll:" in r.wine_debug, f"no loaddll trace: {r.wine_debug[:500]!r}")
        kept = r.log_stem.with_suffix(".stderr").read_bytes()
        check(b":trace:loaddll:" in kept, "the trace is not in the kept log")

    with lab.case("Wine starts without address randomization, its heap far below the "
                  "shared user data"):
        # Wine maps the shared user data at 0x7ffe0000 first thing; a heap of
        # the loader there ends the new process silently with exit code 1.
        proc = lab.start("core-driver.exe", ["sleep", "20000"])
        # setarch and Debian's wine script (a shell) run first in the same
        # process, each with a heap of its own where the kernel puts a
        # position-independent program's; only wine64's counts.
        def wine64_heap():
            running = processes.executable(proc.pid)
            return processes.heap_start(proc.pid) if running and running.endswith("/wine64") else None

        heap = wait_for(wine64_heap, 30, "wine64's heap")
        randomized = processes.address_randomized(proc.pid)
        proc.kill()
        check_equal(randomized, False, "address randomization")
        check(heap < USER_SHARED_DATA - 32 * 1024 * 1024, f"the heap starts at {heap:#x}")

    rows = [
        # (case, command line, exit code, stderr)
        ("a child's error code is said on stderr", "cmd.exe /c exit 3", 3,
         b"launch: exit code 3\n"),
        # echo keeps the blanks before its redirection and before the &.
        ("after the child's own words", "cmd.exe /c echo no 1>&2 & exit 1", 1,
         b"no  \r\nlaunch: exit code 1\n"),
        ("a child's success adds nothing", "cmd.exe /c exit 0", 0, b""),
        ("a command line that cannot start", "C:\\nowhere\\none.exe", 255,
         b"launch: the process could not be created (error 2)\n"),
    ]
    for name, line, code, stderr in rows:
        with lab.case(f"launch.exe: {name}"):
            r = lab.run_line(line)
            check_equal((r.exit_code, r.stderr), (code, stderr), f"exit code, stderr ({r.describe()})")


# (case, program, arguments, lab.conf keys, exit code, a text its stderr holds)
FAILURES = [
    ("core-driver.exe, a usage error", "core-driver.exe", ["no-such-command"], {}, 2,
     b"core-driver: unknown command no-such-command"),
    ("inspector.exe, a usage error", "inspector.exe", ["no-such-command"], {}, 2,
     b"usage: inspector"),
    ("tray-lab-driver.exe, a usage error", "tray-lab-driver.exe", [], {}, 64,
     b"usage: tray-lab-driver"),
    ("tray-lab-driver.exe, no such process for a fault thread", "tray-lab-driver.exe",
     ["fault-thread", "4000000000"], {}, 2, b"tray-lab-driver: fault-thread: OpenProcess failed"),
    ("stopwatch.exe, no process of that image", "stopwatch.exe", ["usage", "none-such.exe"], {}, 1,
     b"stopwatch: no process of none-such.exe runs"),
    ("stopwatch.exe, a usage error", "stopwatch.exe", [], {}, 2, b"usage: stopwatch"),
    ("launch.exe without a command line", "launch.exe", [], {}, 2,
     b"launch: QW_LAB_COMMAND_LINE is not set"),
    ("the fake find, no line found", "find.exe", ["nothing-like-this", "C:\\lab\\lab.conf"], {}, 1,
     b"FIND: no line matched"),
    ("the fake find, no text", "find.exe", [], {}, 2, b"FIND: Parameter format not correct"),
    ("the fake powershell, a failing command", "powershell.exe", ["-Command", "Get-Item x"],
     {"powershell.exit_code": 3}, 3, b"powershell: exit code 3"),
    ("the fake schtasks, an unknown task", "schtasks.exe", ["/Run", "/TN", "none-such"], {}, 1,
     b"ERROR: The system cannot find the file specified."),
    ("the fake taskkill, nothing matched", "taskkill.exe", ["/F", "/IM", "none-such.exe"], {}, 128,
     b"ERROR: The process \"none-such.exe\" not found."),
]


def scenario_speaking(lab):
    """The lab's programs say a word on their failures, so that a silent
    exit 1 at once is Wine's alone."""
    for name, program, args, conf, code, said in FAILURES:
        with lab.case(f"speaks on failure: {name}"):
            lab.fakes.set(**{key.replace(".", "__"): value for key, value in conf.items()})
            try:
                r = lab.run(program, args, env={"QW_LAB_COMMAND_LINE": None})
            finally:
                lab.fakes.set(**{key.replace(".", "__"): None for key in conf})
            check_equal(r.exit_code, code, f"exit code ({r.describe()})")
            check(said in r.stderr, f"stderr: {r.stderr!r}")

    with lab.case("the fake netsh fails silently but its call log shows it ran, so no rerun"):
        before = len(lab.reruns)
        lab.fakes.netsh(exit_code=1)
        try:
            r = lab.run("netsh.exe", ["int", "tcp", "show", "supplemental"])
        finally:
            lab.fakes.netsh()
        check_equal((r.exit_code, r.stdout, r.stderr), (1, b"", b""), "exit code, stdout, stderr")
        check_equal(lab.reruns[before:], [], "reruns")

    with lab.case("the fake sing-box says why it ended at the elevated kill moment"):
        tunnel = lab.start("sing-box.exe")
        check(lab.tunnel.wait_connections(1, 30), "the fake tunnel did not come up")
        lab.fakes.powershell(elevated_kill_lag_ms=100)
        try:
            r = lab.run("powershell.exe", ["-NoProfile", "-Command",
                                           "Start-Process -Verb RunAs -FilePath 'cmd.exe' "
                                           "-ArgumentList '/c','exit'"])
            check_equal(r.exit_code, 0, f"the prompt ({r.describe()})")
            ended = tunnel.wait(30)
        finally:
            lab.fakes.powershell()
        check_equal((ended.exit_code, ended.stderr),
                    (1, b"sing-box: ended at the elevated kill moment\n"), "exit code, stderr")
