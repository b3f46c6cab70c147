"""The single-instance mutex: refused while another process holds it, free
again once that process ends."""

from lab import check, check_equal

TIMEOUT = 180

MUTEX = "QuillonLabSingleton"


def scenario(lab):
    holder = None
    with lab.case("a second process is refused while the first holds the name"):
        holder = lab.start("core-driver.exe", ["hold-instance", MUTEX])
        check(holder.wait_for_output(b"acquired\n", 30), f"holder printed {holder.stdout()!r}")
        check_equal(lab.driver("acquire-instance", MUTEX).text, "refused\n", "second process")
        check_equal(lab.driver("acquire-instance", "QuillonLabOther").text, "acquired\n",
                    "another name")

    with lab.case("once the holder ends, a new process acquires the name"):
        lab.taskkill("core-driver.exe")
        holder.wait(20)
        check_equal(lab.driver("acquire-instance", MUTEX).text, "acquired\n", "after the holder")

    with lab.case("a name held by a mutex this process may not open counts as held"):
        locked = lab.start("core-driver.exe", ["hold-instance-locked", "QuillonLabLocked"])
        check(locked.wait_for_output(b"holding\n", 30), f"holder printed {locked.stdout()!r}")
        check_equal(lab.driver("acquire-instance", "QuillonLabLocked").text, "refused\n",
                    "a normal process beside the locked holder")

    with lab.case("the name stays held for the process's lifetime"):
        r = lab.driver("acquire-instance", MUTEX, "+", "acquire-instance", MUTEX)
        check_equal(r.text, "acquired\nrefused\n", "two calls in one process")
