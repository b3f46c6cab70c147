"""Fake IP echo endpoints.

Each endpoint listens on port 80 of its loopback address inside the
scenario's network namespace. Its behaviour is switched at run time from the
scenario. By default every endpoint follows the tunnel (tunnel.py): it
answers the tunnel's exit IP while at least one fake sing-box.exe holds its
connection to the tunnel port, and the raw exit IP otherwise.

lab.endpoints[0..2] are the product's echo table (IP_ECHO_ENDPOINTS of
endpoints.hpp) in its order, on 127.0.0.2, .3 and .4 (the lab hosts file,
namespace.py); lab.endpoints.by_host(name) finds one by its host name.
Replies: follow_tunnel() (the default), answer(ip, delay=0), reply(status,
body, delay=0), no_blank_line(ip), garbage(data=…), raw(data, delay=0),
silent() (the client's 6 s time-out), close_at_once(), endless(),
drip(ip, interval), blackhole(), refuse(). What came: request_count,
requests, request_times (time.monotonic() of each connection, to measure a
time-out from the endpoints' side), streams, reset_count();
lab.endpoints.counts() and lab.endpoints.reset() (all back to
follow_tunnel, counters zero) for all three.
"""

import socket
import threading
import time
from dataclasses import dataclass

from .sockets import close_quietly, listen
# The addresses are the tunnel's; importers of this module find them here too.
from .tunnel import DEFAULT_RAW_IP, DEFAULT_TUNNEL_IP, Tunnel  # noqa: F401

# The endless body stops on its own after this much, in case a client never
# closes.
ENDLESS_LIMIT_BYTES = 64 * 1024 * 1024
REQUEST_LIMIT_BYTES = 16 * 1024


@dataclass(frozen=True)
class Mode:
    kind: str                 # tunnel, reply, raw, silent, close, endless, refuse,
                              # drip, blackhole
    status: str = "200 OK"
    body: str = ""
    raw: bytes = b""
    delay: float = 0.0        # seconds before the reply is sent (drip: between bytes)


def reply_bytes(status: str, body: str) -> bytes:
    data = body.encode("utf-8")
    head = (f"HTTP/1.1 {status}\r\nContent-Type: text/plain\r\n"
            f"Content-Length: {len(data)}\r\nConnection: close\r\n\r\n")
    return head.encode("ascii") + data


class Endpoint:
    """One fake echo endpoint. The mode setters apply to connections accepted
    after the call."""

    def __init__(self, host: str, address: str, tunnel: Tunnel):
        self.host = host
        self.address = address
        self._tunnel = tunnel
        self._lock = threading.Lock()
        self._mode = Mode("tunnel")
        self._requests: list[bytes] = []
        self._times: list[float] = []
        self._streams: list[tuple[int, bool]] = []
        self._listener = None
        self._hole: list[socket.socket] = []
        self._open_conns: set[socket.socket] = set()
        self._stopping = False
        self._listen()

    # --- behaviour -------------------------------------------------------
    def follow_tunnel(self) -> None:
        """Default: the tunnel's exit IP while a fake sing-box runs, else the raw IP."""
        self._set(Mode("tunnel"))

    def answer(self, ip: str, delay: float = 0.0) -> None:
        """200 OK with ip and a line end as the body."""
        self._set(Mode("reply", body=ip + "\n", delay=delay))

    def reply(self, status: str, body: str, delay: float = 0.0) -> None:
        """A status line of choice (for example "404 Not Found") with body."""
        self._set(Mode("reply", status=status, body=body, delay=delay))

    def no_blank_line(self, ip: str) -> None:
        """Headers followed directly by the address, no empty line between."""
        self.raw(f"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n{ip}\r\n".encode())

    def garbage(self, data: bytes = b"\x00\xff\xfeNOT HTTP AT ALL\x07\r\n\r\n\xc3(") -> None:
        self.raw(data)

    def raw(self, data: bytes, delay: float = 0.0) -> None:
        """Exactly these bytes, then close."""
        self._set(Mode("raw", raw=data, delay=delay))

    def silent(self) -> None:
        """Accept and read the request, then never answer nor close."""
        self._set(Mode("silent"))

    def close_at_once(self) -> None:
        self._set(Mode("close"))

    def endless(self) -> None:
        """A 200 header and then a body that never ends."""
        self._set(Mode("endless"))

    def refuse(self) -> None:
        """No listener: connections are refused."""
        self._set(Mode("refuse"))

    def drip(self, ip: str, interval: float = 2.0) -> None:
        """A 200 reply with ip as the body, sent one byte every interval
        seconds: every receive gets something, the whole reply takes long."""
        self._set(Mode("drip", body=ip + "\n", delay=interval))

    def blackhole(self) -> None:
        """The handshake never completes: a listener whose accept queue the
        lab itself fills, so the kernel drops every further SYN, as a
        blackholed address does."""
        self._set(Mode("blackhole"))

    # --- observation -----------------------------------------------------
    @property
    def request_count(self) -> int:
        with self._lock:
            return len(self._requests)

    @property
    def requests(self) -> list[bytes]:
        """The raw request bytes of every connection, in order."""
        with self._lock:
            return list(self._requests)

    @property
    def request_times(self) -> list[float]:
        """time.monotonic() of each accepted connection, in order."""
        with self._lock:
            return list(self._times)

    @property
    def streams(self) -> list[tuple[int, bool]]:
        """Per endless reply: bytes sent, and whether the client closed
        before the server's own limit."""
        with self._lock:
            return list(self._streams)

    def reset_count(self) -> None:
        with self._lock:
            self._requests.clear()
            self._times.clear()
            self._streams.clear()

    def stop(self) -> None:
        self._stopping = True
        self._unlisten()
        for sock in self._hole:
            close_quietly(sock)
        with self._lock:
            conns = list(self._open_conns)
        for conn in conns:
            close_quietly(conn)

    # --- internals -------------------------------------------------------
    def _set(self, mode: Mode) -> None:
        with self._lock:
            was_silent = self._mode.kind == "silent"
            self._mode = mode
            silent_conns = list(self._open_conns) if was_silent and mode.kind != "silent" else []
        # Connections held by an earlier silent mode end with the change.
        for conn in silent_conns:
            close_quietly(conn)
        for sock in self._hole:
            close_quietly(sock)
        self._hole = []
        if mode.kind in ("refuse", "blackhole"):
            self._unlisten()
            if mode.kind == "blackhole":
                self._hole = _blackhole((self.address, 80))
        elif self._listener is None:
            self._listen()

    def _listen(self) -> None:
        listener = listen((self.address, 80))
        with self._lock:
            self._listener = listener
        threading.Thread(target=self._accept_loop, args=(listener,), daemon=True).start()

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
                mode = self._mode
                self._open_conns.add(conn)
                self._times.append(time.monotonic())
            threading.Thread(target=self._serve, args=(conn, mode), daemon=True).start()

    def _serve(self, conn: socket.socket, mode: Mode) -> None:
        try:
            if mode.kind == "close":
                with self._lock:
                    self._requests.append(b"")
                return
            request = _read_request(conn)
            with self._lock:
                self._requests.append(request)
            if mode.delay and mode.kind != "drip":
                time.sleep(mode.delay)
            if mode.kind == "tunnel":
                conn.sendall(reply_bytes("200 OK", self._tunnel.current_ip() + "\n"))
            elif mode.kind == "reply":
                conn.sendall(reply_bytes(mode.status, mode.body))
            elif mode.kind == "raw":
                conn.sendall(mode.raw)
            elif mode.kind == "drip":
                for byte in reply_bytes("200 OK", mode.body):
                    if self._stopping:
                        break
                    conn.sendall(bytes([byte]))
                    time.sleep(mode.delay)
            elif mode.kind == "endless":
                result = _stream_endless(conn)
                with self._lock:
                    self._streams.append(result)
            elif mode.kind == "silent":
                _hold_silently(conn, lambda: self._stopping)
        except OSError:
            pass
        finally:
            with self._lock:
                self._open_conns.discard(conn)
            close_quietly(conn)


def _blackhole(address: tuple[str, int]) -> list[socket.socket]:
    """A listener that never accepts, with a backlog of zero, and the one
    connection that fills its queue: the kernel then drops every further
    SYN to the address. Returns the sockets to close when it ends."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(address)
    listener.listen(0)
    holes = [listener]
    for _ in range(2):
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        try:
            filler.connect(address)
        except BlockingIOError:
            pass
        holes.append(filler)
    time.sleep(0.2)
    return holes


def _read_request(conn: socket.socket) -> bytes:
    conn.settimeout(3.0)
    data = b""
    try:
        while b"\r\n\r\n" not in data and len(data) < REQUEST_LIMIT_BYTES:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    conn.settimeout(None)
    return data


def _stream_endless(conn: socket.socket) -> tuple[int, bool]:
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n")
    chunk = b"198.51.100.99\n" * 512
    sent = 0
    conn.settimeout(10.0)
    try:
        while sent < ENDLESS_LIMIT_BYTES:
            conn.sendall(chunk)
            sent += len(chunk)
    except OSError:
        return sent, True
    return sent, False


def _hold_silently(conn: socket.socket, stopping) -> None:
    conn.settimeout(0.5)
    while not stopping():
        try:
            if not conn.recv(4096):
                return
        except socket.timeout:
            continue


class Endpoints:
    """The three endpoints in table order, plus lookup by host name."""

    def __init__(self, hosts: list[str], addresses, tunnel: Tunnel):
        self._all = [Endpoint(h, a, tunnel) for h, a in zip(hosts, addresses)]

    def __getitem__(self, index: int) -> Endpoint:
        return self._all[index]

    def __iter__(self):
        return iter(self._all)

    def __len__(self) -> int:
        return len(self._all)

    def by_host(self, host: str) -> Endpoint:
        return next(e for e in self._all if e.host == host)

    def counts(self) -> list[int]:
        return [e.request_count for e in self._all]

    def reset(self) -> None:
        """All endpoints back to following the tunnel, counters at zero."""
        for e in self._all:
            e.follow_tunnel()
            e.reset_count()

    def stop(self) -> None:
        for e in self._all:
            e.stop()
