"""The simulated tunnel: the fake sing-box.exe holds a connection to the
tunnel port while it runs, so the lab knows whether a tunnel is up and since
when. The fake echo endpoints (endpoints.py) answer by it.

lab.tunnel: raw_ip and exit_ip (the addresses the endpoints answer without
and with a tunnel; settable), connections, up, wait_connections(n,
timeout), changed_at(n). A fake sing-box.exe holds a TCP connection to
127.0.0.1:47474 while it runs; ending it (taskkill, schtasks /End,
TerminateProcess) drops the tunnel. state.set_tunnel(lab, up) starts or
ends one and waits."""

import socket
import threading
import time

from .sockets import close_quietly, listen

TUNNEL_ADDRESS = ("127.0.0.1", 47474)
DEFAULT_RAW_IP = "203.0.113.50"
DEFAULT_TUNNEL_IP = "198.51.100.7"


class Tunnel:
    """Counts the fake sing-box.exe processes that hold a connection to the
    tunnel port; a process that ends closes its socket."""

    def __init__(self):
        self.raw_ip = DEFAULT_RAW_IP
        self.exit_ip = DEFAULT_TUNNEL_IP
        self._open = 0
        # (time.monotonic(), connections after it) of every change.
        self._changes: list[tuple[float, int]] = []
        self._cond = threading.Condition()
        self._listener = listen(TUNNEL_ADDRESS)
        self._stopping = False
        threading.Thread(target=self._accept_loop, daemon=True).start()

    @property
    def connections(self) -> int:
        with self._cond:
            return self._open

    @property
    def up(self) -> bool:
        return self.connections > 0

    def current_ip(self) -> str:
        return self.exit_ip if self.up else self.raw_ip

    def wait_connections(self, count: int, timeout: float) -> bool:
        """True once exactly count fake tunnels are connected."""
        with self._cond:
            return self._cond.wait_for(lambda: self._open == count, timeout)

    def changed_at(self, count: int) -> float | None:
        """time.monotonic() when the number of connected fake tunnels last
        became count: the moment a tunnel came up or dropped, as the
        endpoints saw it."""
        with self._cond:
            times = [t for t, n in self._changes if n == count]
        return times[-1] if times else None

    def stop(self) -> None:
        self._stopping = True
        close_quietly(self._listener)

    def _accept_loop(self) -> None:
        while not self._stopping:
            try:
                conn, _ = self._listener.accept()
            except OSError:
                return
            with self._cond:
                self._open += 1
                self._changes.append((time.monotonic(), self._open))
                self._cond.notify_all()
            threading.Thread(target=self._hold, args=(conn,), daemon=True).start()

    def _hold(self, conn: socket.socket) -> None:
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
        finally:
            conn.close()
            with self._cond:
                self._open -= 1
                self._changes.append((time.monotonic(), self._open))
                self._cond.notify_all()
