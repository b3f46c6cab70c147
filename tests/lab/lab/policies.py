"""The browsers' WebRTC policy as real values in the scenario's Wine
registry, written and removed with Wine's own reg.exe."""

from .cases import check

HKLM = "HKLM\\SOFTWARE\\"
HKCU = "HKCU\\Software\\"
BROWSER_KEYS = {
    "Chrome": "Policies\\Google\\Chrome",
    "Edge": "Policies\\Microsoft\\Edge",
    "Brave": "Policies\\BraveSoftware\\Brave",
}
BROWSERS = tuple(BROWSER_KEYS)
POLICY_VALUE = "WebRtcIPHandling"
BLOCKED = "disable_non_proxied_udp"


def set_policy(lab, hive, browser, data):
    """Writes WebRtcIPHandling of browser under hive (HKLM or HKCU) as
    REG_SZ data; None deletes the value. A value this scenario already set
    so is not written again (only the lab writes these values)."""
    key = hive + BROWSER_KEYS[browser]
    written = lab.__dict__.setdefault("_policies_written", {})
    if key in written and written[key] == data:
        return
    written.pop(key, None)
    if data is None:
        # Exit code 1 when it was not there: nothing to delete.
        r = lab.run("reg", ["delete", key, "/v", POLICY_VALUE, "/f"])
        check(r.exit_code in (0, 1), f"reg delete failed: {r.describe()}")
    else:
        r = lab.run("reg", ["add", key, "/v", POLICY_VALUE, "/t", "REG_SZ", "/d", data, "/f"])
        check(r.exit_code == 0, f"reg add failed: {r.describe()}")
    written[key] = data


def set_policies(lab, hklm=None, hkcu=None):
    """Every browser's value under both hives at once: hklm and hkcu map a
    browser to its data; browsers left out get no value."""
    for hive, values in ((HKLM, hklm or {}), (HKCU, hkcu or {})):
        for browser in BROWSERS:
            set_policy(lab, hive, browser, values.get(browser))


def block_all(lab, hive=HKLM):
    """All three browsers blocked under one hive, none under the other."""
    values = {b: BLOCKED for b in BROWSERS}
    if hive == HKLM:
        set_policies(lab, hklm=values)
    else:
        set_policies(lab, hkcu=values)
