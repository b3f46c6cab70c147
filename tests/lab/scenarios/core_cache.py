"""The exit-IP cache file shared between processes: one probe serves the
next caller for 25 s, recorded failures included; stale, future and damaged
entries make a probe that rewrites the file; a tunnel change empties it even
while a reader holds it open."""

import time

from lab import DEFAULT_RAW_IP, check, check_equal

TIMEOUT = 240


def scenario(lab):
    cache = lab.user_profile / ".quillon-watch" / "exit-ip-cache.txt"

    with lab.case("one process's probe serves another within 25 s"):
        cache.unlink(missing_ok=True)
        lab.endpoints.reset()
        first = lab.driver("cached-probe", "25")
        second = lab.driver("cached-probe", "25")
        check_equal(first.stdout, f"{DEFAULT_RAW_IP}\n".encode(), "first answer")
        check_equal(second.stdout, first.stdout, "second answer")
        check_equal(lab.endpoints.counts(), [1, 0, 0], "requests per endpoint")
        stamp, ip = cache.read_text().split(" ")
        check_equal(ip, DEFAULT_RAW_IP, "cached address")
        check(abs(int(stamp) - time.time()) < 30, f"cache time {stamp}")

    with lab.case("max age 0 always probes"):
        lab.endpoints.reset()
        lab.driver("cached-probe", "0")
        check_equal(lab.endpoints.counts(), [1, 0, 0], "requests per endpoint")

    # (case, cache content with {t-N} meaning N seconds ago, expected output,
    #  probes made, whether the file stays as it was)
    rows = [
        ("a fresh recorded failure gives none without traffic", "{t-10} -", "none", 0, True),
        ("a fresh address is used", "{t-10} 192.0.2.77 extra fields", "192.0.2.77", 0, True),
        ("an entry 25 s old makes a probe", "{t-25} 192.0.2.77", DEFAULT_RAW_IP, 1, False),
        ("an entry from the future makes a probe", "{t+3600} 192.0.2.77", DEFAULT_RAW_IP, 1,
         False),
        ("a damaged second field makes a probe and is overwritten", "{t-0} n/a",
         DEFAULT_RAW_IP, 1, False),
        ("a damaged time makes a probe", "soon 192.0.2.77", DEFAULT_RAW_IP, 1, False),
    ]
    for name, template, expected, probes, unchanged in rows:
        with lab.case(name):
            lab.endpoints.reset()
            now = int(time.time())
            content = (template.replace("{t-10}", str(now - 10)).replace("{t-25}", str(now - 25))
                       .replace("{t+3600}", str(now + 3600)).replace("{t-0}", str(now)))
            cache.write_text(content)
            r = lab.driver("cached-probe", "25")
            check_equal(r.text, expected + "\n", "answer")
            check_equal(sum(lab.endpoints.counts()), probes, "requests made")
            written = cache.read_text()
            if unchanged:
                check_equal(written, content, "cache file")
            else:
                check(written.endswith(f" {DEFAULT_RAW_IP}") and "\n" not in written,
                      f"cache file after the probe: {written!r}")

    with lab.case("a failed probe is recorded as '-'"):
        cache.unlink(missing_ok=True)
        for endpoint in lab.endpoints:
            endpoint.refuse()
        check_equal(lab.driver("cached-probe", "25").text, "none\n", "answer")
        check(cache.read_text().endswith(" -"), f"cache file: {cache.read_text()!r}")
        lab.endpoints.reset()
        check_equal(lab.driver("cached-probe", "25").text, "none\n", "answer from the cache")
        check_equal(lab.endpoints.counts(), [0, 0, 0], "requests after the failure")

    with lab.case("a tunnel change empties the cache while a reader keeps it from being deleted"):
        # Opened without sharing delete, as a C runtime reader or a scanner
        # does: the delete fails, the entry from before the change must not
        # be handed out after it.
        lab.endpoints.reset()
        cache.write_text(f"{int(time.time()) - 5} 192.0.2.77")
        r = lab.driver("hold-open", lab.win_path(cache), "+", "mark-change", "+",
                       "cached-probe", "25")
        check_equal(r.text, f"holding\nmarked\n{DEFAULT_RAW_IP}\n", "answers")
        check_equal(sum(lab.endpoints.counts()), 1, "requests made")
