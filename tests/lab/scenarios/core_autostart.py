"""Run-key values: written, rewritten from another folder, read back (also
through Wine's reg query), removed, and removed again; and console output."""

from lab import check_equal

TIMEOUT = 240

RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
NAME = "QuillonLabTest"


def utf16_hex(text):
    return text.encode("utf-16-le").hex()


def scenario(lab):
    driver = "C:\\lab\\core-driver.exe"

    with lab.case("install writes the quoted program path and prints it"):
        r = lab.driver("install-autostart", NAME)
        check_equal(r.text, f'autostart installed: "{driver}"\n', "stdout")
        check_equal(lab.reg_query(RUN_KEY, NAME), f'"{driver}"', "reg query")
        check_equal(lab.driver("read-autostart", NAME).text, f'"{driver}"\n', "read-autostart")

    with lab.case("installing twice leaves one value; another folder takes it over"):
        lab.driver("install-autostart", NAME)
        other = lab.install("core-driver.exe", "C:\\Program Files\\Other Place")
        r = lab.driver("install-autostart", NAME, exe=other)
        check_equal(r.text, f'autostart installed: "{other}"\n', "stdout")
        check_equal(lab.reg_query(RUN_KEY, NAME), f'"{other}"', "reg query")
        listing = lab.run("reg", ["query", RUN_KEY]).text
        check_equal(listing.count(NAME), 1, f"values named {NAME} in {listing!r}")

    with lab.case("other programs' values are untouched"):
        lab.run("reg", ["add", RUN_KEY, "/v", "SomeoneElse", "/t", "REG_SZ", "/d", "x.exe", "/f"])
        lab.driver("install-autostart", NAME)
        lab.driver("remove-autostart", NAME)
        check_equal(lab.reg_query(RUN_KEY, "SomeoneElse"), "x.exe", "the other value")

    with lab.case("remove deletes the value; a second remove finds nothing"):
        lab.driver("install-autostart", NAME)
        check_equal(lab.driver("remove-autostart", NAME).text, "autostart removed\n", "stdout")
        check_equal(lab.reg_query(RUN_KEY, NAME), None, "reg query after removal")
        check_equal(lab.driver("remove-autostart", NAME).text, "nothing to remove (rc=2)\n",
                    "second removal")
        check_equal(lab.driver("read-autostart", NAME).text, "none\n", "read-autostart")

    rows = [
        ("without a terminating NUL", utf16_hex('"C:\\x.exe"')),
        ("with several NULs", utf16_hex('"C:\\x.exe"\0\0\0')),
    ]
    for name, data in rows:
        with lab.case(f"read-autostart of data {name}"):
            lab.run("reg", ["add", RUN_KEY, "/v", NAME, "/t", "REG_BINARY", "/d", data, "/f"])
            check_equal(lab.driver("read-autostart", NAME).text, '"C:\\x.exe"\n', "read-autostart")
    lab.driver("remove-autostart", NAME)

    with lab.case("console_print writes redirected text once, bytes unchanged"):
        text = "exit IP  : 198.51.100.7 \u2014 ok \u00b7 done\n"
        r = lab.driver("console-print", text)
        check_equal(r.stdout, text.encode("utf-8"), "stdout")
