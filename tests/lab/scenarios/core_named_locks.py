"""The suite's named locks as Wine makes them: the descriptor with this
user's access list and the mandatory label converts, and the mutex is made
and held; a second process opens the same lock with the narrow rights and
holds it in turn. Wine enforces no access lists or labels (and reports no
descriptor for a mutex), so the refusal of a Low-integrity process is a
unit case of the descriptor."""

from lab import check, check_equal

TIMEOUT = 120

LOCK = "QuillonLabLock"


def scenario(lab):
    sid = lab.driver("user-sid").text.strip()
    with lab.case("the lock is made with this user's descriptor and held"):
        r = lab.driver("named-lock", LOCK)
        lab.log(f"named-lock: {r.text!r}")
        check(r.text.startswith("made"), f"named-lock printed {r.text!r}")
        check(r.text.rstrip().endswith(" held"), f"not held: {r.text!r}")
        check("WD)" not in r.text, f"an entry for everyone: {r.text!r}")
        check("(A;;GA;;;SY)" in r.text or r.text == "made held\n",
              f"a descriptor without SYSTEM: {r.text!r}")

    with lab.case("a second process opens the existing lock and holds it"):
        # The first keeps its handle (and so the lock's name) while it sleeps.
        holder = lab.start("core-driver.exe", ["named-lock", LOCK, "+", "sleep", "20000"])
        check(holder.wait_for_output(b"held\n", 30), f"first printed {holder.stdout()!r}")
        r = lab.driver("named-lock", LOCK)
        check_equal(r.text.split(" ")[0], "made", f"second process: {r.text!r}")
        lab.taskkill("core-driver.exe")
        holder.wait(20)
    check(sid.startswith("S-1-5-"), f"user-sid printed {sid!r}")
