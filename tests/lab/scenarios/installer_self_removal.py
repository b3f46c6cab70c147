"""The deferred self-removal of the setup copy, for install folders whose
names cmd.exe would read as its own syntax: %var% references, ! marks,
& ^ ( ). Each removes that folder's setup copy and the emptied folder, and
nothing else (a decoy copy waits where an expanded %USERNAME% would point)."""

import shutil

from lab import check, check_equal
from lab.differences import run_not_judged
from lab.installer import PROGRAMS, SETUP, clear_install, stop_suite, wait_gone, wait_running
from lab.state import pin, set_tunnel

TIMEOUT = 420
BASE = "C:\\sr"

ROWS = [
    # (case, folder name, whether it hinges on cmd.exe not expanding a value twice)
    ("a % in the middle", "50%off", False),
    ("a %TEMP% reference", "%TEMP%x", False),
    ("a %USERNAME% reference, next to the folder it would expand to", "%USERNAME%x", False),
    ("! marks, which delayed expansion reads", "bang!x!", False),
    ("& ^ and parentheses", "x&y^z (1)", False),
    ("a %CD% reference, which cmd.exe makes up itself", "%CD%y", True),
]


def cmd_expands_values_again(lab):
    """Whether this cmd.exe expands %var% inside a value that delayed
    expansion inserted (Windows does not; Wine 8 does)."""
    r = lab.run_line("cmd.exe /v:on /c echo [!QW_PROBE!]", env={"QW_PROBE": "%CD%"})
    return "[%CD%]" not in r.text


def removal_row(lab, name):
    folder = f"{BASE}\\{name}"
    host = lab.host_path(folder)
    clear_install(lab)
    r = lab.run(SETUP, ["/S", "--dir", folder], timeout=120)
    check_equal(r.exit_code, 0, f"install ({r.describe()})")
    wait_running(lab, folder, PROGRAMS)
    stop_suite(lab)
    (host / "vidiz-ovuv.log").unlink(missing_ok=True)
    r = lab.run(f"{folder}\\{SETUP}", ["--uninstall", "--silent"], timeout=120)
    check_equal(r.exit_code, 0, f"uninstall ({r.describe()})")
    if not wait_gone(host, 30):
        check(False, f"{folder} is left with {sorted(p.name for p in host.iterdir())}")


def scenario(lab):
    set_tunnel(lab, False)
    pin(lab, None)
    # Where "%USERNAME%x" would lead if cmd.exe expanded it: a setup copy of its own.
    user = lab.run_line("cmd.exe /c echo %USERNAME%").text.strip()
    check(user and "%" not in user, f"no user name: {user!r}")
    decoy = lab.host_path(f"{BASE}\\{user}x")
    decoy.mkdir(parents=True, exist_ok=True)
    shutil.copy2(lab.bin_dir / SETUP, decoy / SETUP)
    twice = cmd_expands_values_again(lab)
    lab.log(f"this cmd.exe expands %var% in delayed-expansion values again: {twice}")

    for case, name, hinges_on_single_expansion in ROWS:
        if hinges_on_single_expansion and twice:
            run_not_judged(lab, case, "cmd.exe expands %CD% again inside a delayed-expansion value",
                           lambda: removal_row(lab, name))
            continue
        with lab.case(f"self-removal: {case} ({name})"):
            removal_row(lab, name)
            check((decoy / SETUP).exists(), f"the decoy setup copy in {decoy.name} was deleted")
