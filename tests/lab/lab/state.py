"""What the programs share in the lab: the state folder of the default
USERPROFILE, the pinned expected exit IP, the fake tunnel, and texts both
programs use."""

from .cases import check

RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
DASH = "\u2014"


def state_folder(lab):
    """%USERPROFILE%\\.quillon-watch on the host side, created if missing."""
    folder = lab.user_profile / ".quillon-watch"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def state_file(lab, name):
    return state_folder(lab) / name


def pin(lab, text):
    """Writes expected-exit-ip.txt with exactly text; None removes it."""
    path = state_file(lab, "expected-exit-ip.txt")
    if text is None:
        path.unlink(missing_ok=True)
    else:
        path.write_bytes(text.encode())


def pin_ipv6(lab, text):
    """Writes expected-exit-ipv6.txt with exactly text; None removes it."""
    path = state_file(lab, "expected-exit-ipv6.txt")
    if text is None:
        path.unlink(missing_ok=True)
    else:
        path.write_bytes(text.encode())


def set_tunnel(lab, up):
    """Starts or ends the fake sing-box.exe unless the tunnel is already so,
    and waits until its connection is there or gone."""
    if up and not lab.tunnel.up:
        lab.start_until("sing-box.exe", lambda: lab.tunnel.up, 30, "the fake tunnel to come up")
    elif not up and lab.tunnel.up:
        lab.taskkill("sing-box.exe")
        check(lab.tunnel.wait_connections(0, 30), "the fake tunnel did not go down")
