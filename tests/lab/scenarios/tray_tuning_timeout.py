"""A tuning script that outlives the 120 s wait: the run logs rc=259, goes
on to verify the (untouched) tunnel and frees action_busy."""

from lab import check_equal
from lab.menu import choose, click_icon, start_verified_tray
from lab.tray import log_messages, wait_log, wait_new_log
from lab.tuning import STARTED, VERIFIED, finished, sleeping, write_script

TIMEOUT = 240


def scenario(lab):
    start_verified_tray(lab)

    with lab.case("a script running past 120 s: rc=259, then the verification"):
        write_script(lab, sleeping(150))
        before = len(log_messages(lab))
        choose(lab, 13)
        wait_log(lab, finished(259), 150)
        wait_log(lab, VERIFIED, 30)
        check_equal([m for m in log_messages(lab)[before:] if m.startswith("[tuning] ")],
                    [STARTED, finished(259), VERIFIED], "tuning lines")
        before = len(log_messages(lab))
        click_icon(lab)
        wait_new_log(lab, before, "toggle: turning OFF", 10)
