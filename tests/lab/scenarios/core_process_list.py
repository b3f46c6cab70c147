"""find_pids_by_image against Wine's process list: whole names, ASCII case
ignored, every match listed."""

import shutil

from lab import check, check_equal, wait_for

TIMEOUT = 180


def pids(lab, image):
    out = lab.driver("find-pids", image).text.strip()
    return [] if out == "none" else sorted(int(p) for p in out.split())


def scenario(lab):
    first = None
    with lab.case("one running sing-box.exe is found under every ASCII case"):
        lab.start("sing-box.exe")
        first = wait_for(lambda: pids(lab, "sing-box.exe"), 30, "sing-box.exe in the list")
        check_equal(len(first), 1, "processes found")
        for image in ("SING-BOX.EXE", "Sing-Box.Exe"):
            check_equal(pids(lab, image), first, image)
        check_equal(lab.driver("any-process", "SING-BOX.EXE").text, "yes\n", "any-process")

    with lab.case("partial and longer names find nothing"):
        for image in ("sing-box", "sing-box.ex", "sing-box.exe.bak", "ing-box.exe", ""):
            check_equal(pids(lab, image), [], repr(image))
        check_equal(lab.driver("any-process", "sing-box").text, "no\n", "any-process")

    with lab.case("every matching process is listed"):
        lab.start("sing-box.exe")
        both = wait_for(lambda: len(pids(lab, "sing-box.exe")) == 2 and pids(lab, "sing-box.exe"),
                        30, "two sing-box.exe")
        check(set(first) < set(both), f"{first} not among {both}")

    with lab.case("only ASCII letters compare without case"):
        lab.install("node.exe", "C:\\apps\\\u00e9")
        node = lab.host_path("C:\\apps\\\u00e9\\node.exe")
        # A copy, not a rename: a file renamed while its process starts is
        # not found at all, and under Wine a new start of the renamed file of
        # a running program is not listed under the new name.
        shutil.copy2(node, node.with_name("n\u00f6de.exe"))
        lab.start("C:\\apps\\\u00e9\\node.exe")
        lab.start("C:\\apps\\\u00e9\\n\u00f6de.exe")
        wait_for(lambda: pids(lab, "node.exe"), 30, "node.exe")
        found = wait_for(lambda: pids(lab, "N\u00f6DE.EXE"), 30, "n\u00f6de.exe")
        check_equal(len(found), 1, "N\u00f6DE.EXE")
        check_equal(pids(lab, "N\u00d6DE.EXE"), [], "non-ASCII letter in another case")

    with lab.case("ended processes leave the list"):
        lab.taskkill("sing-box.exe")
        wait_for(lambda: not pids(lab, "sing-box.exe"), 30, "no sing-box.exe")
