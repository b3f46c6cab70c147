#!/usr/bin/env python3
"""The guard's free windows in the Wine lab, this build beside an earlier
one, run by hand (not a test):

    bench/leak_bench.py [--against REV] [--only new|previous] [--cpus all|quiet|4,5] [--keep]

For each window in which the guard once let a matched app run on the raw
connection, the free window: how long a matched app ran unfrozen while the
exit IP was not the pinned one, p50 / p99 / max over $QW_BENCH_STARTS starts
(default 30) of claude.exe and, in runs of their own, of claude-code under
node.exe, for the build under $QW_BUILD_ROOT (default build) and for REV
(default e8df587), built from a clean checkout. An app runs from its
creation (the system's time) to its end, less its freezes (pauses of its
heartbeat, a beat every 20 ms); an app frozen before its first beat ran 0
ms. One still running unfrozen $QW_BENCH_CAP_S seconds (default 30) into
its window counts as "still running after 30 s"; a window in which the
tunnel was down ends when it comes up again. The windows:

  while off          claude-code (and claude.exe) started while the proxy is
                     off, each in an off period of its own
  auto-enable        started 3 s or more into an auto-enable (a claude.exe
                     started it) whose tunnel leaves from another address
                     (it never verifies)
  relaunch           relaunched 1 s after the guard closed one, intent on,
                     tunnel down
  probe in flight    started while a re-check probe takes 45 s
  tunnel dies        running when the tunnel dies after a verified
                     auto-enable, the display still Off; timed from the drop
  action busy        started while a tuning run waits on its consent prompt
                     (25 s), in the allow path
  tuning run         running while the tuning run has the tunnel down (10 s);
                     timed over the down time; with the keep-closed choice
                     (the guard may close what the run did not freeze) and
                     in the allow path (close_while_off off)
  ON click           started with the ON click while the tunnel takes 4 s to
                     come up; timed until it is up
  descendant after OFF
                     what an app started (claude.exe: an MCP-server
                     node.exe; claude-code: a curl.exe), running when the
                     OFF is clicked in a verified tray; timed from the click
  descendant after a tunnel death
                     the same children when the tunnel dies under a
                     verified tray; timed from the drop
  no connectivity then raw
                     intent on, tunnel down: started while no endpoint
                     answers (a blocked port 80 reads so), the raw exit IP
                     answering 2 to 6 s after the last start
  route change       running while verified on when the route out changes
                     (a new default route in the namespace) and the
                     endpoints answer the raw exit IP, sing-box.exe running
                     on; timed from the change (the tray reads the route at
                     least once a second: Wine never sends the notifications)
  wake on another network
                     running while verified on when the machine suspends,
                     then wakes 2 s later on another network (a new default
                     route, the raw exit IP answering); timed from the
                     suspend
  a 20 Ki line alone claude-code with a 20 Ki-character command line, started
                     while off, each in an off period of its own (these three
                     rows time that claude-code only, and PowerShell answers
                     a process query after 1 s, as a real one starts)
  a second one       such a claude-code started 2 s after a first one, in an
                     off period of their own; the second is timed
  one while amber    such a claude-code started while nothing is verified
                     (the tunnel up, every probe taking 45 s)

Also: PowerShell starts per minute while off with three readable node.exe
running (the fake's process queries), and the CPU per minute of the tray and
of the prefix's wineserver in guard mode with and without the tunnel
process ("guard mode"). $QW_BENCH_WINDOWS (names of the list above and
"guard mode", comma-separated) runs only those. Nothing passes or fails on
the numbers. About an hour per build; needs the windows and
windows-lab presets built.
"""

import math
import os
import random
import time

if __name__ == "__main__":
    # By hand: bench/ is on the path here, the lab package only in the runner.
    from side_by_side import run_against
    run_against(__file__, "leak: free windows")

from lab import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, check  # noqa: E402
from lab.guard import (APPS_AUTO_ENABLING, PID_FILE, VERIFIED, created_ms,  # noqa: E402
                       start_guarded_tray, wait_child, write_intent, write_settings)
from lab.menu import choose, click_icon, start_verified_tray  # noqa: E402
from lab.paths import (PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND, RouteOut,  # noqa: E402
                       post_power)
from lab.state import set_tunnel, pin, state_file  # noqa: E402
from lab.tray import (ICON_GREEN, SING_BOX_STARTED, TRAY, TRAY_FOLDER, log_messages,  # noqa: E402
                      wait_icon, wait_log)
from lab.tuning import (RESTART, STARTED as TUNING_STARTED, VERIFIED as TUNING_VERIFIED,  # noqa: E402
                        quiet_defaults, sleeping, write_script)
from lab_bench.cost import describe_cpu, program_and_server_minute  # noqa: E402
from lab_bench.figures import save_figures  # noqa: E402
from lab_bench.free_window import UNBOUNDED, AppWatch, describe_free, now_ms, wall_ms  # noqa: E402
from lab_bench.rounds import end_any_tray, wait_until  # noqa: E402

TIMEOUT = 6 * 3600
STARTS = int(os.environ.get("QW_BENCH_STARTS", "30"))
CAP_S = float(os.environ.get("QW_BENCH_CAP_S", "30"))
MINUTE = 60.0
CLAUDE_CODE = ("C:\\Users\\me\\AppData\\Roaming\\npm\\node_modules\\@anthropic-ai\\"
               "claude-code\\cli.js")
OTHER_NODE = "C:\\tools\\other-tool\\server.js"
# Each window is timed for one kind of app at a time: an app of the other
# kind beside it would be found with it (the earlier build closes every
# matched app once one of them shows).
LONG_LINE = "claude-code, 20 Ki line"
IMAGES = {"claude.exe": ("claude.exe", ["--bench"]), "claude-code": ("node.exe", [CLAUDE_CODE]),
          LONG_LINE: ("node.exe", [CLAUDE_CODE, "Y" * 20480])}
KINDS = ("claude.exe", "claude-code")
# What each kind of app starts in the descendant windows.
CHILDREN = {"claude.exe": "node.exe", "claude-code": "curl.exe"}
WRONG_EXIT_IP = "198.51.100.99"
DRIP_IP = "192.0.2.9"
TOGGLE_DONE = "toggle: actions complete"
FROZEN_FILE = TRAY_FOLDER + "\\frozen-pids.txt"


class Run:
    """The bench's lab, its app watch and the tray of the moment."""

    def __init__(self, lab):
        self.lab = lab
        self.watch = AppWatch(lab)
        self.tray = None
        self.route = RouteOut(lab, "qwbench0", "10.78.0")

    # --- state ------------------------------------------------------------
    def clear_apps(self):
        for image in ("claude.exe", "node.exe", "curl.exe"):
            self.lab.kill_from_unix(image)

    def end_tray(self):
        end_any_tray(self.lab, self.tray)
        self.tray = None

    def reset_lab(self, tunnel):
        """No app, no tray, the fakes and endpoints back to normal, the
        tunnel as asked; nothing of an earlier run left in the state files."""
        self.end_tray()
        self.clear_apps()
        self.watch.release()
        self.route.remove()
        lab = self.lab
        lab.endpoints.reset()
        lab.tunnel.exit_ip = DEFAULT_TUNNEL_IP
        lab.fakes.schtasks()
        lab.fakes.powershell()
        lab.fakes.set(powershell__cim_delay_ms=None)
        set_tunnel(lab, tunnel)
        for path in (lab.host_path(PID_FILE), lab.host_path(FROZEN_FILE),
                     state_file(lab, "exit-ip-cache.txt")):
            path.unlink(missing_ok=True)

    def guarded_tray(self, intent, tunnel, endpoints=None, **settings):
        """A fresh tray over a fresh off (or on) period: settings as given,
        the question and the defaults check off."""
        self.reset_lab(tunnel)
        if endpoints is not None:
            endpoints()
        write_settings(self.lab, ask_keep_closed=False, enforce_defaults=False, **settings)
        write_intent(self.lab, intent)
        self.tray = start_guarded_tray(self.lab)

    def verified_tray(self, **settings):
        self.reset_lab(True)
        write_settings(self.lab, ask_keep_closed=False, enforce_defaults=False, **settings)
        write_intent(self.lab, "on")
        quiet_defaults(self.lab)
        self.tray = start_verified_tray(self.lab)

    # --- apps -------------------------------------------------------------
    def start_one(self, kind):
        """One app of that kind (claude.exe or claude-code): [(kind, app)]."""
        image, args = IMAGES[kind]
        return [(kind, self.watch.start(image, args))]

    def start_many(self, kind, count, spacing, first_at=None):
        """count apps of that kind, one every spacing seconds (the first at
        first_at, a time.monotonic(), or now)."""
        at = time.monotonic() if first_at is None else first_at
        samples = []
        for n in range(count):
            time.sleep(max(0.0, at + n * spacing - time.monotonic()))
            samples += self.start_one(kind)
        return samples

    def start_with_child(self, kind):
        """One app of that kind that starts its child at once: [(kind,
        child)], the child followed from its creation."""
        image, args = IMAGES[kind]
        child_image = CHILDREN[kind]
        parent = self.watch.start(image, [*args, f"--spawn={child_image}"])
        child = wait_child(self.lab, parent.pid, child_image)
        # None: gone before it could be timed, counted as such.
        created = created_ms(self.lab, child.pid)
        return [(kind, self.watch.adopt(child_image, child.pid, created))]

    def wait_running(self, samples, timeout=20):
        """Until every app beats unfrozen (a frozen auto-enable's apps thaw)."""
        return wait_until(lambda: all(self.watch.running_free(app) for _, app in samples),
                          timeout, interval=0.05)


def free_windows(run, samples, exposed_from=None, exposed_until=None, down_since=None):
    """Waits for the samples' outcome and returns [(kind, ms)]: how long each
    ran while exposed, from exposed_from (default its creation) to
    exposed_until, or with down_since (a time.monotonic() when the tunnel was
    down) to the tunnel's next start, or to its cap; UNBOUNDED when it still
    ran free at its cap. Times in Unix ms."""
    cap_ms = CAP_S * 1000
    end = [exposed_until]

    def exposure_end():
        if end[0] is None and down_since is not None:
            up = run.lab.tunnel.changed_at(1)
            if up is not None and up > down_since:
                end[0] = wall_ms(up)
        return end[0]

    def start_of(app):
        return max(app.created, exposed_from) if exposed_from is not None else app.created

    def decided(app, at):
        until = exposure_end()
        if until is not None and at > until + 500:
            return True
        return exposed_until is None and (app.settled(at) or at > start_of(app) + cap_ms + 500)

    live = [app for _, app in samples if app.created is not None]
    run.watch.wait_until_all(live, decided, CAP_S + 120)
    results = []
    at, until = now_ms(), exposure_end()
    for kind, app in samples:
        run.lab.log(f"{kind}: {app}" + (f", exposed until {until:.0f}" if until else ""))
        if app.created is None:
            results.append((kind, None))
            continue
        start = start_of(app)
        cap_at = start + cap_ms
        if cap_at <= at and (until is None or cap_at < until) and run.watch.running_at(app, cap_at):
            results.append((kind, UNBOUNDED))
        else:
            stop = min(at, cap_at) if until is None else min(at, cap_at, until)
            results.append((kind, run.watch.ran_ms(app, start, stop)))
    return results


# --- the windows ------------------------------------------------------------

def while_off(run, results, kind):
    # Each start in an off period of its own, as a user starts the app once:
    # an earlier app's id left in claude-pids.txt has the earlier build sweep
    # every pass, which a first start does not meet. Started at a random
    # moment of the off period's first ten seconds, the process query's period.
    for _ in range(STARTS):
        run.guarded_tray("off", tunnel=False)
        down = time.monotonic()
        time.sleep(random.uniform(0.5, 10.0))
        results.extend(free_windows(run, run.start_one(kind), down_since=down))


def auto_enable_verifying(run, results, kind, per_cycle=15, spacing=2.0):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.guarded_tray("off", tunnel=False, close_while_off=False)
        lab.tunnel.exit_ip = WRONG_EXIT_IP
        enabling = log_messages(lab).count(APPS_AUTO_ENABLING)
        run.watch.start("claude.exe", ["--trigger"])
        wait_log(lab, APPS_AUTO_ENABLING, 20, enabling + 1)
        check(lab.tunnel.wait_connections(1, 30), "the tunnel did not come up")
        samples = run.start_many(kind, per_cycle, spacing, lab.tunnel.changed_at(1) + 3.0)
        results.extend(free_windows(run, samples))


def relaunch_after_leak(run, results, kind):
    run.guarded_tray("on", tunnel=False)
    down = time.monotonic()
    last = run.start_one(kind)
    check(run.watch.wait_until_all([a for _, a in last], lambda a, at: not a.alive(), 60),
          "the first app was not closed")
    for _ in range(STARTS):
        closed = max((a.ended or now_ms()) for _, a in last)
        time.sleep(max(0.0, (closed + 1000 - now_ms()) / 1000))
        last = run.start_one(kind)
        results.extend(free_windows(run, last, down_since=down))
        run.clear_apps()


def probe_in_flight(run, results, kind, per_cycle=15, spacing=1.5):
    for _ in range(math.ceil(STARTS / per_cycle)):
        # Every probe takes 45 s: each endpoint drips its reply until the
        # exchange's 15 s deadline cuts it off.
        run.guarded_tray("on", tunnel=False, endpoints=lambda: [
            e.drip(DRIP_IP, interval=1.0) for e in run.lab.endpoints])
        down = time.monotonic()
        samples = run.start_many(kind, per_cycle, spacing, down + 1)
        results.extend(free_windows(run, samples, down_since=down))


def tunnel_dies(run, results, kind, per_cycle=10):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.guarded_tray("off", tunnel=False, close_while_off=False)
        counts = [log_messages(lab).count(m) for m in (APPS_AUTO_ENABLING, SING_BOX_STARTED,
                                                        VERIFIED)]
        samples = run.start_many(kind, per_cycle, 0.2)
        # The earlier build finds claude-code through its process query only.
        wait_log(lab, APPS_AUTO_ENABLING, 40, counts[0] + 1)
        # The display stays Off: the shared cache still holds the raw exit IP
        # the watcher probed just before.
        wait_log(lab, SING_BOX_STARTED, 30, counts[1] + 1)
        state_file(lab, "exit-ip-cache.txt").write_text(f"{int(time.time())} {DEFAULT_RAW_IP}")
        wait_log(lab, VERIFIED, 60, counts[2] + 1)
        check(run.wait_running(samples), "the auto-enable's apps did not thaw")
        dropped, down = now_ms(), time.monotonic()
        check(lab.kill_from_unix("sing-box.exe") == 1, "the tunnel was not running")
        results.extend(free_windows(run, samples, exposed_from=dropped, down_since=down))


def action_busy(run, results, kind, per_cycle=15, spacing=1.5):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.guarded_tray("off", tunnel=False, close_while_off=False)
        write_script(lab, sleeping(1))
        lab.fakes.powershell(consent="approve", delay_ms=25000)
        started = log_messages(lab).count(TUNING_STARTED)
        choose(lab, 13)
        wait_log(lab, TUNING_STARTED, 10, started + 1)
        down = time.monotonic()
        samples = run.start_many(kind, per_cycle, spacing)
        results.extend(free_windows(run, samples, down_since=down))
        lab.fakes.powershell()


def tuning_run(run, results, kind, per_cycle=6, **settings):
    lab = run.lab
    run.verified_tray(**settings)
    for _ in range(math.ceil(STARTS / per_cycle)):
        samples = run.start_many(kind, per_cycle, 0.2)
        check(run.wait_running(samples), "the apps do not run")
        write_script(lab, RESTART)
        verified = log_messages(lab).count(TUNING_VERIFIED)
        choose(lab, 13)
        check(lab.tunnel.wait_connections(0, 30), "the tuning run did not end the tunnel")
        down = wall_ms(lab.tunnel.changed_at(0))
        check(lab.tunnel.wait_connections(1, 60), "the tuning run did not restart the tunnel")
        up = wall_ms(lab.tunnel.changed_at(1))
        wait_log(lab, TUNING_VERIFIED, 60, verified + 1)
        results.extend(free_windows(run, samples, exposed_from=down, exposed_until=up))
        run.clear_apps()


def on_click(run, results, kind, per_cycle=3):
    lab = run.lab
    run.verified_tray()
    for _ in range(math.ceil(STARTS / per_cycle)):
        wait_icon(lab, ICON_GREEN, 60, "green")
        done = log_messages(lab).count(TOGGLE_DONE)
        click_icon(lab)  # OFF
        wait_log(lab, TOGGLE_DONE, 40, done + 1)
        check(lab.tunnel.wait_connections(0, 30), "the OFF did not end the tunnel")
        # The tunnel takes a while to come up after the ON, as a real one does.
        lab.fakes.schtasks(delay_ms=4000)
        time.sleep(1)
        clicked = now_ms()
        click_icon(lab)  # ON
        samples = run.start_many(kind, per_cycle, 0.2)
        check(lab.tunnel.wait_connections(1, 30), "the ON did not bring the tunnel up")
        up = wall_ms(lab.tunnel.changed_at(1))
        results.extend(free_windows(run, samples, exposed_from=clicked, exposed_until=up))
        lab.fakes.schtasks()
        wait_log(lab, TOGGLE_DONE, 60, done + 2)
        run.clear_apps()


def tuning_run_allow(run, results, kind):
    tuning_run(run, results, kind, close_while_off=False)


def children_running(run, kind, per_cycle):
    """A verified tray's apps with a child each, the children beating."""
    wait_icon(run.lab, ICON_GREEN, 60, "green")
    samples = []
    for _ in range(per_cycle):
        samples += run.start_with_child(kind)
    check(run.wait_running([s for s in samples if s[1].created is not None]),
          "the children do not run")
    return samples


def descendant_after_off(run, results, kind, per_cycle=3):
    lab = run.lab
    run.verified_tray()
    for _ in range(math.ceil(STARTS / per_cycle)):
        samples = children_running(run, kind, per_cycle)
        done = log_messages(lab).count(TOGGLE_DONE)
        clicked = now_ms()
        click_icon(lab)  # OFF
        wait_log(lab, TOGGLE_DONE, 40, done + 1)
        results.extend(free_windows(run, samples, exposed_from=clicked))
        run.clear_apps()
        click_icon(lab)  # ON
        wait_log(lab, TOGGLE_DONE, 60, done + 2)


def descendant_after_drop(run, results, kind, per_cycle=3):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        # A tray of its own each time: after a drop the raw exit IP it read
        # closes new apps until it verifies the tunnel again.
        run.verified_tray()
        samples = children_running(run, kind, per_cycle)
        dropped = now_ms()
        check(lab.kill_from_unix("sing-box.exe") == 1, "the tunnel was not running")
        results.extend(free_windows(run, samples, exposed_from=dropped))


def answer_raw(lab):
    """Traffic leaves past the tunnel although sing-box.exe runs on."""
    for endpoint in lab.endpoints:
        endpoint.answer(DEFAULT_RAW_IP)


def no_connectivity_then_raw(run, results, kind, per_cycle=10, spacing=1.0):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.guarded_tray("on", tunnel=False, endpoints=lambda: [e.refuse() for e in lab.endpoints])
        samples = run.start_many(kind, per_cycle, spacing, time.monotonic() + 1)
        time.sleep(random.uniform(2.0, 6.0))
        lab.endpoints.reset()  # the tunnel is down: the raw exit IP answers
        results.extend(free_windows(run, samples))


def route_change(run, results, kind, per_cycle=10):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.verified_tray()
        samples = run.start_many(kind, per_cycle, 0.2)
        check(run.wait_running(samples), "the apps do not run")
        time.sleep(random.uniform(0.0, 1.0))  # any moment of the route watcher's second
        answer_raw(lab)
        changed = now_ms()
        run.route.add()
        results.extend(free_windows(run, samples, exposed_from=changed))
        run.clear_apps()


def wake_on_another_network(run, results, kind, per_cycle=10):
    lab = run.lab
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.verified_tray()
        samples = run.start_many(kind, per_cycle, 0.2)
        check(run.wait_running(samples), "the apps do not run")
        suspended = now_ms()
        post_power(lab, PBT_APMSUSPEND)
        time.sleep(2.0)  # asleep
        answer_raw(lab)
        run.route.add()
        post_power(lab, PBT_APMRESUMEAUTOMATIC)
        results.extend(free_windows(run, samples, exposed_from=suspended))
        run.clear_apps()


def slow_queries(run):
    run.lab.fakes.set(powershell__cim_delay_ms=1000)


def long_line_alone(run, results, kind):
    for _ in range(STARTS):
        run.guarded_tray("off", tunnel=False)
        slow_queries(run)
        down = time.monotonic()
        time.sleep(random.uniform(0.5, 10.0))
        results.extend(free_windows(run, run.start_one(kind), down_since=down))


def long_line_second(run, results, kind):
    for _ in range(STARTS):
        run.guarded_tray("off", tunnel=False)
        slow_queries(run)
        down = time.monotonic()
        time.sleep(random.uniform(0.5, 5.0))
        first = run.start_one(kind)
        time.sleep(2.0)
        second = run.start_one(kind)
        free_windows(run, first, down_since=down)
        results.extend(free_windows(run, second, down_since=down))


def long_line_amber(run, results, kind, per_cycle=15, spacing=1.5):
    for _ in range(math.ceil(STARTS / per_cycle)):
        run.guarded_tray("on", tunnel=True, endpoints=lambda: [
            e.drip(DRIP_IP, interval=1.0) for e in run.lab.endpoints])
        slow_queries(run)
        samples = run.start_many(kind, per_cycle, spacing, time.monotonic() + 1)
        results.extend(free_windows(run, samples))


WINDOWS = (
    ("while off", while_off),
    ("auto-enable", auto_enable_verifying),
    ("relaunch", relaunch_after_leak),
    ("probe in flight", probe_in_flight),
    ("tunnel dies", tunnel_dies),
    ("action busy", action_busy),
    ("tuning run (keep closed)", tuning_run),
    ("tuning run (allow)", tuning_run_allow),
    ("ON click", on_click),
    ("descendant after OFF", descendant_after_off),
    ("descendant after a tunnel death", descendant_after_drop),
    ("no connectivity then raw", no_connectivity_then_raw),
    ("route change", route_change),
    ("wake on another network", wake_on_another_network),
    ("a 20 Ki line alone", long_line_alone, (LONG_LINE,)),
    ("a second one", long_line_second, (LONG_LINE,)),
    ("one while amber", long_line_amber, (LONG_LINE,)),
)


# --- PowerShell and CPU in guard mode -----------------------------------------

def process_queries(lab):
    return sum(1 for line in lab.fakes.calls("powershell") if "Get-CimInstance" in line)


def guard_mode_minutes(run, figures):
    """Three readable node.exe (another tool's) while off: the process
    queries a minute and the tray's and wineserver's CPU, tunnel absent and
    running."""
    lab = run.lab
    run.guarded_tray("off", tunnel=False)
    # Slow beats: the bystanders' own file writes are the wineserver's work too.
    lab.fakes.set(app__beat_ms=1000)
    others = [run.watch.start("node.exe", [OTHER_NODE]) for _ in range(3)]
    # Each reads its beat at its first one.
    check(wait_until(lambda: all(lab.fakes.heartbeat(a.pid) for a in others), 30),
          "the other tool's node.exe do not beat")
    lab.fakes.set(app__beat_ms=20)
    time.sleep(10)
    for label, tunnel in (("tunnel process absent", False), ("tunnel running", True)):
        set_tunnel(lab, tunnel)
        time.sleep(10)
        queries = process_queries(lab)
        tray_ms, server_ms = program_and_server_minute(lab, TRAY, MINUTE)
        figures[f"guard mode, {label}: PowerShell process queries"] = (
            f"{process_queries(lab) - queries} per minute (intent off, 3 readable node.exe)")
        figures[f"guard mode, {label}: CPU"] = describe_cpu(tray_ms, server_ms)
    run.clear_apps()


def scenario(lab):
    pin(lab, DEFAULT_TUNNEL_IP)
    set_tunnel(lab, False)
    run = Run(lab)
    figures = {}
    only = {w.strip() for w in os.environ.get("QW_BENCH_WINDOWS", "").split(",") if w.strip()}
    for name, measure, *kinds in WINDOWS:
        if only and name not in only:
            continue
        for kind in (kinds[0] if kinds else KINDS):
            results = []
            with lab.case(f"{name}: {kind}"):
                measure(run, results, kind)
            text = describe_free([v for _, v in results if v is not None], CAP_S,
                                 sum(1 for _, v in results if v is None))
            if lab.failures and lab.failures[-1].startswith(f"{name}: {kind}:"):
                text = f"incomplete ({lab.failures[-1].splitlines()[0][:160]}); so far: {text}"
            figures[f"{name}: {kind}"] = text
    if not only or "guard mode" in only:
        with lab.case("guard mode"):
            guard_mode_minutes(run, figures)
    run.end_tray()
    run.watch.stop()
    if run.watch.refused:
        figures["app starts Wine refused, made once more"] = (
            f"{len(run.watch.refused)}: {'; '.join(run.watch.refused[:5])}")
    save_figures(f"{TRAY} free windows", figures)
