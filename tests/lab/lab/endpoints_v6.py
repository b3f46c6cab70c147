"""Fake IPv6 echo endpoints.

The lab hosts file gives both IPv6-only echo host names the one address ::1
(and no IPv4 address), so both are served by one listener on [::1]:80 and
told apart by the Host header of the request. Each has its own table of
replies, apart from the IPv4 endpoints': none (the default: no IPv6 path
out, as on an IPv4-only connection), an address, garbage, a hang, a close.
While neither has a reply the port refuses connections, as a machine
without an IPv6 route does.

lab.endpoints_v6 serves the hosts of IP_ECHO_ENDPOINTS_V6 (endpoints.hpp).
Each reply is set for both hosts or, with host=, for one: none(),
answer(ip=DEFAULT_RAW_IPV6), garbage(), silent(). What came:
request_count, requests_by_host(), request_times(); reset_count(), reset()
(both back to none, counters zero). state.pin_ipv6(lab, text) writes
expected-exit-ipv6.txt.
"""

import socket
import threading
import time

from .endpoints import Mode, _hold_silently, _read_request, reply_bytes
from .sockets import close_quietly, listen

# The IPv6 exit an IPv4-only tunnel lets past: the raw connection's.
DEFAULT_RAW_IPV6 = "2001:db8:5::77"
IPV6_LOOPBACK = "::1"


def _host_of(request: bytes) -> str:
    for line in request.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"host":
            return value.strip().decode("ascii", "replace")
    return ""


class Ipv6Endpoints:
    """Both IPv6 endpoints. Mode setters apply to connections accepted after
    the call; a host's mode is looked up when its request has arrived."""

    def __init__(self, hosts: list[str]):
        self.hosts = list(hosts)
        self._lock = threading.Lock()
        self._modes = {host: Mode("none") for host in self.hosts}
        self._requests: list[tuple[str, bytes]] = []
        self._times: list[tuple[str, float]] = []
        self._listener = None
        self._open_conns: set[socket.socket] = set()
        self._stopping = False

    # --- behaviour -------------------------------------------------------
    def none(self, host=None) -> None:
        """No IPv6 path out: no reply (the port refuses while no host has one)."""
        self._set(Mode("none"), host)

    def answer(self, ip: str = DEFAULT_RAW_IPV6, host=None) -> None:
        self._set(Mode("reply", body=ip + "\n"), host)

    def garbage(self, host=None) -> None:
        self._set(Mode("raw", raw=b"\x00\xff\xfeNOT HTTP AT ALL\x07\r\n\r\n\xc3("), host)

    def silent(self, host=None) -> None:
        """Read the request, then never answer nor close: a hang."""
        self._set(Mode("silent"), host)

    # --- observation -----------------------------------------------------
    @property
    def request_count(self) -> int:
        with self._lock:
            return len(self._requests)

    def request_times(self) -> list[float]:
        """time.monotonic() of each request read, any host, in order."""
        with self._lock:
            return [t for _, t in self._times]

    def requests_by_host(self) -> dict[str, int]:
        with self._lock:
            counts = {host: 0 for host in self.hosts}
            for host, _ in self._requests:
                counts[host] = counts.get(host, 0) + 1
            return counts

    def reset_count(self) -> None:
        with self._lock:
            self._requests.clear()
            self._times.clear()

    def reset(self) -> None:
        """Both back to no IPv6 path, counters at zero."""
        self._set(Mode("none"), None)
        with self._lock:
            self._requests.clear()
            self._times.clear()

    def stop(self) -> None:
        self._stopping = True
        self._unlisten()
        with self._lock:
            conns = list(self._open_conns)
        for conn in conns:
            close_quietly(conn)

    # --- internals -------------------------------------------------------
    def _set(self, mode: Mode, host) -> None:
        with self._lock:
            for name in ([host] if host else self.hosts):
                self._modes[name] = mode
            listening = any(m.kind != "none" for m in self._modes.values())
            # Held connections of an earlier hang end with any change.
            held = list(self._open_conns)
        for conn in held:
            close_quietly(conn)
        if listening and self._listener is None:
            self._listen()
        elif not listening:
            self._unlisten()

    def _listen(self) -> None:
        sock = listen((IPV6_LOOPBACK, 80), socket.AF_INET6)
        with self._lock:
            self._listener = sock
        threading.Thread(target=self._accept_loop, args=(sock,), daemon=True).start()

    def _unlisten(self) -> None:
        with self._lock:
            listener, self._listener = self._listener, None
        if listener is not None:
            close_quietly(listener)

    def _accept_loop(self, listener: socket.socket) -> None:
        while not self._stopping:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            with self._lock:
                self._open_conns.add(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn: socket.socket) -> None:
        try:
            request = _read_request(conn)
            host = _host_of(request)
            with self._lock:
                self._requests.append((host, request))
                self._times.append((host, time.monotonic()))
                mode = self._modes.get(host, Mode("none"))
            if mode.kind == "reply":
                conn.sendall(reply_bytes(mode.status, mode.body))
            elif mode.kind == "raw":
                conn.sendall(mode.raw)
            elif mode.kind == "silent":
                _hold_silently(conn, lambda: self._stopping)
            # none: closed at once, no reply
        except OSError:
            pass
        finally:
            with self._lock:
                self._open_conns.discard(conn)
            close_quietly(conn)
