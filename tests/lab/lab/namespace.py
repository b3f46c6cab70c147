"""Isolation of one scenario: its own network, mount and PID namespaces.

The runner re-executes itself under unshare. Inside, process 1 sets up
loopback, the lab hosts file and private socket folders, runs the scenario in
a child process, reaps orphans while it runs, and at the end makes sure that
nothing is left behind.
"""

import contextlib
import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

from . import processes

IN_NAMESPACE_ENV = "QW_LAB_IN_NAMESPACE"

# Loopback addresses of the fake IP echo endpoints, in endpoint-table order.
ENDPOINT_ADDRESSES = ("127.0.0.2", "127.0.0.3", "127.0.0.4")


def _table_hosts(source_dir: Path, table_name: str) -> list[str]:
    header = (source_dir / "src/core/domain/endpoints.hpp").read_text(encoding="utf-8")
    if f"{table_name}[]" not in header:
        return []
    table = header.split(f"{table_name}[]", 1)[1].split("};", 1)[0]
    return re.findall(r'\{\s*"([^"]+)"\s*,\s*"[^"]*"\s*\}', table)


def endpoint_hosts(source_dir: Path) -> list[str]:
    """Host names of the echo endpoint table, read from the core header so the
    lab follows the product's table."""
    hosts = _table_hosts(source_dir, "IP_ECHO_ENDPOINTS")
    if len(hosts) != len(ENDPOINT_ADDRESSES):
        raise RuntimeError(f"expected {len(ENDPOINT_ADDRESSES)} echo endpoints in "
                           f"endpoints.hpp, found {hosts}")
    return hosts


def ipv6_endpoint_hosts(source_dir: Path) -> list[str]:
    """Host names of the IPv6 echo endpoint table (none in a tree before it)."""
    return _table_hosts(source_dir, "IP_ECHO_ENDPOINTS_V6")


def hosts_file_text(hosts: list[str], ipv6_hosts: tuple[str, ...] = ()) -> str:
    lines = ["127.0.0.1 localhost", "::1 localhost"]
    lines += [f"{addr} {host}" for addr, host in zip(ENDPOINT_ADDRESSES, hosts)]
    # IPv6 only: these names have no IPv4 address at all.
    lines += [f"::1 {host}" for host in ipv6_hosts]
    return "\n".join(lines) + "\n"


def reexec_in_namespace(argv: list[str]) -> None:
    """Replaces this process with unshare running the same command inside new
    namespaces. The namespace's first process gets SIGTERM when unshare dies
    (for example when CTest kills it on a time-out)."""
    cmd = ["unshare", "--net", "--mount", "--pid", "--fork", "--mount-proc",
           "--kill-child=SIGTERM"]
    if os.getuid() != 0:
        cmd.append("--map-root-user")
    cmd += [sys.executable] + argv
    env = dict(os.environ, **{IN_NAMESPACE_ENV: "1"})
    os.execvpe(cmd[0], cmd, env)


def setup_namespace(out_dir: Path, hosts: list[str], ipv6_hosts: tuple[str, ...] = ()) -> None:
    """Loopback up, lab hosts file and resolver, private X11 and wineserver
    socket folders. Runs as process 1 of the fresh namespaces."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    etc = out_dir / "etc"
    etc.mkdir(parents=True, exist_ok=True)
    (etc / "hosts").write_text(hosts_file_text(hosts, ipv6_hosts), encoding="ascii")
    # Names outside the hosts file go to a resolver that is not there.
    (etc / "resolv.conf").write_text("nameserver 127.0.0.1\n", encoding="ascii")
    _bind(etc / "hosts", Path("/etc/hosts"))
    _bind(etc / "resolv.conf", Path("/etc/resolv.conf"))
    # Xvfb's sockets and compiled keymaps, and the wineserver sockets, are
    # named after display numbers and prefixes that parallel scenarios share.
    for folder in (Path("/tmp/.X11-unix"), Path(f"/tmp/.wine-{os.getuid()}"),
                   Path("/var/lib/xkb")):
        folder.mkdir(mode=0o1777, parents=True, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", str(folder)],
                       check=True)


def _bind(source: Path, target: Path) -> None:
    subprocess.run(["mount", "--bind", str(source), str(target)], check=True)


def run_as_init(child_main) -> int:
    """Runs child_main() in a forked child and acts as the namespace's init
    meanwhile: reaps orphans, forwards SIGTERM, and afterwards reports and
    kills every process still alive. Returns the exit code to use."""
    child = os.fork()
    if child == 0:
        code = 1
        try:
            code = child_main()
        finally:
            os._exit(code)

    def forward(signum, _frame):
        try:
            os.kill(child, signum)
        except ProcessLookupError:
            pass

    signal.signal(signal.SIGTERM, forward)
    signal.signal(signal.SIGINT, forward)
    code = _reap_until(child)
    leftovers = _live_processes()
    if leftovers:
        print("lab: FAIL: processes left behind after clean-up:", file=sys.stderr)
        for pid, cmdline in leftovers:
            print(f"lab:   pid {pid}: {cmdline}", file=sys.stderr)
        _kill_all(leftovers)
        if code == 0:
            code = 1
    return code


def _reap_until(child: int) -> int:
    while True:
        try:
            pid, status = os.waitpid(-1, 0)
        except ChildProcessError:
            return 1
        except InterruptedError:
            continue
        if pid == child:
            return os.WEXITSTATUS(status) if os.WIFEXITED(status) else 1


def _live_processes() -> list[tuple[int, str]]:
    """Processes of this PID namespace other than its init, zombies reaped
    and left out."""
    found = []
    for pid in processes.pids():
        if pid == os.getpid():
            continue
        state = processes.state(pid)
        if state == "Z":
            with contextlib.suppress(OSError):
                os.waitpid(pid, os.WNOHANG)
            continue
        cmd = processes.command_line(pid)
        if state is not None and cmd is not None:
            found.append((pid, cmd))
    return found


def _kill_all(processes: list[tuple[int, str]]) -> None:
    for pid, _ in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if not _live_processes():
            break
        time.sleep(0.05)
