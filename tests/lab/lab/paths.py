"""The path out of the scenario's namespace: routes and interfaces made with
`ip` (a veth pair, as the namespace has no dummy module), and the power
broadcasts that tell a program the machine sleeps or woke. Only the routing
table changes: both ends of the pair stay inside the namespace, and nothing
is sent over them."""

import subprocess

from .cases import check

WM_POWERBROADCAST = 0x218
PBT_APMSUSPEND = 0x4
PBT_APMRESUMEAUTOMATIC = 0x12


def _ip(*args):
    r = subprocess.run(["ip", *args], capture_output=True, text=True)
    check(r.returncode == 0, f"ip {' '.join(args)}: {r.stderr.strip()}")


class RouteOut:
    """A default route over a veth pair of its own: made, it is the route out
    for every public destination; removed, the route out is what it was.
    add() makes the pair name/namep, puts subnet.1/24 on name and routes
    the default via subnet.2; remove() takes the pair and its routes away."""

    def __init__(self, lab, name, subnet):
        self.lab, self.name, self.subnet = lab, name, subnet
        self.up = False

    def add(self):
        _ip("link", "add", self.name, "type", "veth", "peer", "name", self.name + "p")
        _ip("addr", "add", f"{self.subnet}.1/24", "dev", self.name)
        _ip("link", "set", self.name, "up")
        _ip("link", "set", self.name + "p", "up")
        _ip("route", "add", "default", "via", f"{self.subnet}.2", "dev", self.name)
        self.up = True
        self.lab.log(f"route out: default via {self.name}")

    def remove(self):
        if self.up:
            _ip("link", "del", self.name)  # its peer and routes go with it
            self.up = False
            self.lab.log(f"route out: {self.name} removed")


def post_power(lab, event):
    """WM_POWERBROADCAST with event to the tray's window, as the system sends it."""
    r = lab.run("inspector.exe", ["post", "QuillonTrayWnd", str(WM_POWERBROADCAST), str(event), "0"])
    check(r.exit_code == 0, f"the power broadcast was not posted: {r.describe()}")
