"""A scenario's lab from its making to its end: its output folder, prefix,
wineserver, display, endpoints, tunnel and fakes, the warm-up of a new
prefix, and the clean-up that leaves no Wine process behind."""

import contextlib
import os
import shutil
import signal
import subprocess
import time

from . import namespace, processes
from .endpoints import Endpoints
from .endpoints_v6 import Ipv6Endpoints
from .fakes import Fakes
from .screen import Screen
from .tunnel import Tunnel
from .wine import copy_prefix, ensure_template, setup_slot


def open_lab(lab) -> None:
    shutil.rmtree(lab.out, ignore_errors=True)
    lab.logs.mkdir(parents=True)
    for name in ("core-driver.exe", "sing-box.exe"):
        if not (lab.lab_bin_dir / name).exists():
            raise RuntimeError(f"lab programs missing: {lab.lab_bin_dir / name} "
                               "(build the windows-lab preset's lab-programs target)")
    ensure_template(lab.template, lab.log)
    lab.tunnel = Tunnel()
    hosts = namespace.endpoint_hosts(lab.source_dir)
    lab.endpoints = Endpoints(hosts, namespace.ENDPOINT_ADDRESSES, lab.tunnel)
    lab.endpoints_v6 = Ipv6Endpoints(namespace.ipv6_endpoint_hosts(lab.source_dir))
    with setup_slot(lab.template.parent):
        copy_prefix(lab.template, lab.prefix)
        lab.fakes = Fakes(lab.prefix, lab.lab_bin_dir)
        lab.screen = Screen(lab.out / "screens")
        subprocess.run(["wineserver", "-p"], env=lab.wine_env(), check=True, timeout=60)
        warm_up(lab)
    lab.log(f"lab ready: prefix {lab.prefix}, display {lab.screen.display}")


def warm_up(lab) -> None:
    """Starts the prefix's session (services, device manager) and its
    desktop (explorer.exe /desktop, which Wine starts for the first window
    and gives up waiting for after some seconds on a loaded machine, so
    that the window fails) with throw-away programs, so that no scenario's
    program pays for them. On a loaded machine the very first start in a
    new prefix now and then hangs; a second try gets through. Both are
    reported as reruns."""
    reruns = lab._reruns
    r = lab.run("core-driver.exe", ["unix-now"], timeout=45)
    if r.timed_out:
        reruns.note("first start in a new prefix hung", "warm-up core-driver.exe unix-now", r)
        with reruns.traced():
            r = lab.run("core-driver.exe", ["unix-now"], timeout=45)
        reruns.note_trace(r.log_stem)
    if r.exit_code != 0:
        raise RuntimeError(f"Wine did not start a program in the fresh prefix: {r.describe()}")
    # The first console program pays for the console machinery.
    r = lab.run("cmd.exe", ["/c", "exit", "0"], timeout=60)
    if r.exit_code != 0:
        raise RuntimeError(f"Wine did not run cmd.exe in the fresh prefix: {r.describe()}")
    r = lab.run("inspector.exe", ["desktop"], timeout=60)
    if r.text == "desktop=0\n":
        reruns.note("the desktop came too late for the first window",
                    "warm-up inspector.exe desktop", r)
        with reruns.traced():
            r = lab.run("inspector.exe", ["desktop"], timeout=60)
        reruns.note_trace(r.log_stem)
    if r.text != "desktop=1\n":
        raise RuntimeError(f"Wine did not start the prefix's desktop: {r.describe()}")


def stop_programs(lab) -> None:
    """Kills every program the scenario started and ends the wineserver,
    which flushes the registry and closes every file."""
    for proc in lab._programs.procs:
        proc.kill()
    env = lab.wine_env()
    # A program that a Windows process was starting while the wineserver
    # went down connects to a new one afterwards (seen with a tray's
    # "reg query" and with a console host on a loaded machine): end the
    # wineserver again until two looks half a second apart find no Wine
    # process. One that a new wineserver keeps alive past the deadline
    # (its "-w" then waits in vain) is ended from the Unix side, and the
    # summary says so.
    deadline = time.monotonic() + 20
    quiet = 0
    killed_at = None
    while quiet < 2:
        alive = processes.wine_processes()
        if not alive:
            quiet += 1
        elif time.monotonic() < deadline:
            quiet = 0
            with contextlib.suppress(Exception):
                subprocess.run(["wineserver", "-k"], env=env, timeout=10)
                subprocess.run(["wineserver", "-w"], env=env, timeout=10)
        elif killed_at is None:
            quiet = 0
            killed_at = time.monotonic()
            names = ", ".join(_named(pid) for pid in alive)
            lab.notes.append(f"clean-up: ended from the Unix side what the wineserver did "
                             f"not end: {names}")
            lab.log(lab.notes[-1])
            for pid in alive:
                with contextlib.suppress(OSError):
                    os.kill(pid, signal.SIGKILL)
        elif time.monotonic() > killed_at + 5:
            break  # left to the namespace's own check, which fails the run
        time.sleep(0.5)


def close_lab(lab, keep_prefix: bool) -> None:
    stop_programs(lab)
    for part in (lab.endpoints, lab.endpoints_v6, lab.tunnel, lab.screen):
        if part is not None:
            with contextlib.suppress(Exception):
                part.stop()
    if not keep_prefix:
        shutil.rmtree(lab.prefix, ignore_errors=True)


def _named(pid: int) -> str:
    line = processes.command_line(pid)
    return f"pid {pid}" if line is None else line
