"""The installer's pin question with an IPv6 exit seen: the question names
it beside the IPv4 exit, Yes pins both (each file holding exactly its
address), No pins neither, and a silent install pins nothing new for IPv6."""

import shutil

from lab import DEFAULT_RAW_IP, check, check_equal
from lab import dialogs
from lab.endpoints_v6 import DEFAULT_RAW_IPV6
from lab.installer import (CAPTION, PROGRAMS, SETUP, clear_install, default_folder,
                           first_install_lines, not_set_line, summary, wait_running)
from lab.state import DASH, pin, set_tunnel

TIMEOUT = 300


def pin_prompt(ip, ipv6):
    return (f"No pinned exit IP yet {DASH} the apps compare against it to tell ON from OFF.\n\n"
            f"Your public IP right now is {ip}, and over IPv6 {ipv6}.\n\nIs the proxy ON at the "
            "moment, and does your tunnel carry IPv6 too, so these are your tunnel's exits? (If "
            "it carries only IPv4, IPv6 traffic leaves past it: answer No.)\n\n"
            f"Yes {DASH} pin {ip} and {ipv6}\nNo {DASH} skip (create expected-exit-ip.txt "
            "yourself later)")


def fresh(lab, folder):
    clear_install(lab)
    set_tunnel(lab, False)
    pin(lab, None)
    shutil.rmtree(lab.host_path(folder), ignore_errors=True)


def scenario(lab):
    folder = default_folder(lab)
    lab.endpoints_v6.answer(DEFAULT_RAW_IPV6)

    with lab.case("Yes pins the IPv4 and the IPv6 exit, each file exactly its address"):
        fresh(lab, folder)
        proc = lab.start(SETUP, ["--dir", folder])
        dialogs.press(lab, CAPTION, dialogs.YES, text=pin_prompt(DEFAULT_RAW_IP, DEFAULT_RAW_IPV6))
        lines = first_install_lines(
            folder, f"pinned exit IP: {DEFAULT_RAW_IP} and IPv6 {DEFAULT_RAW_IPV6}")
        dialogs.press(lab, CAPTION, dialogs.OK, text=summary(lines))
        check_equal(proc.wait(60).exit_code, 0, "exit code")
        check_equal((lab.host_path(folder) / "expected-exit-ip.txt").read_bytes(),
                    DEFAULT_RAW_IP.encode(), "the IPv4 pin file")
        check_equal((lab.host_path(folder) / "expected-exit-ipv6.txt").read_bytes(),
                    DEFAULT_RAW_IPV6.encode(), "the IPv6 pin file")
        wait_running(lab, folder, PROGRAMS)

    with lab.case("No pins neither"):
        fresh(lab, folder)
        proc = lab.start(SETUP, ["--dir", folder])
        dialogs.press(lab, CAPTION, dialogs.NO, text=pin_prompt(DEFAULT_RAW_IP, DEFAULT_RAW_IPV6))
        dialogs.press(lab, CAPTION, dialogs.OK,
                      text=summary(first_install_lines(folder, not_set_line(folder))))
        check_equal(proc.wait(60).exit_code, 0, "exit code")
        for name in ("expected-exit-ip.txt", "expected-exit-ipv6.txt"):
            check(not (lab.host_path(folder) / name).exists(), f"{name} was written")
        wait_running(lab, folder, PROGRAMS)

    with lab.case("a silent install prints the question and pins nothing new for IPv6"):
        fresh(lab, folder)
        r = lab.run(SETUP, ["--silent", "--dir", folder], timeout=120)
        check_equal(r.exit_code, 0, f"exit code ({r.describe()})")
        check(pin_prompt(DEFAULT_RAW_IP, DEFAULT_RAW_IPV6) in r.text, "the question with IPv6")
        check(not_set_line(folder) in r.text, "the NOT SET line")
        check(not (lab.host_path(folder) / "expected-exit-ipv6.txt").exists(),
              "an IPv6 pin was written")
    clear_install(lab)
