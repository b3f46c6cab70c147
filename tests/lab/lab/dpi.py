"""Screens of other pixel densities in the lab.

Wine 8 takes each program's DPI from the prefix's LogPixels when the program
starts (HKCU\\Control Panel\\Desktop, which wins over HKCC\\Software\\Fonts),
gives it to every program whatever its manifest declares, and stretches
nothing itself: a program that sizes its window by the DPI shows it so, one
that does not shows its 96-DPI pixels. Explorer's desktop and notification
area take their DPI the same way, so a change needs a new Wine session.

The manifest is still read: its settings are those of the activation context
that Wine's loader builds from it, which the inspector reads back."""

from .scenario import check

DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"
WINDOWS_SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WINDOWS_SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def scaled(figure, dpi):
    """A 96-DPI figure at dpi, rounded as MulDiv rounds."""
    return (figure * dpi + 48) // 96


def use_dpi(lab, dpi):
    """Sets the prefix's LogPixels to dpi and starts the Wine session anew
    (every program of the scenario ends), with its desktop, so that every
    program started from here on, Explorer's included, runs at dpi."""
    r = lab.run("reg", ["add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                        "/f"])
    check(r.exit_code == 0, f"LogPixels {dpi}: {r.describe()}")
    lab.stop_programs()
    lab.log(f"Wine session restarted at {dpi} DPI")
    # As the warm-up of a new prefix: the session's services first, then the
    # desktop, which Wine starts for the first window and may give up on
    # once on a loaded machine.
    r = lab.run("core-driver.exe", ["unix-now"], timeout=60)
    check(r.exit_code == 0, f"the restarted session ran no program: {r.describe()}")
    r = lab.run("inspector.exe", ["desktop"], timeout=60)
    if r.text == "desktop=0\n":
        line = f"the desktop came too late for the first window: inspector.exe desktop at {dpi} DPI"
        lab.reruns.append(line)
        lab.log(f"RERUN {line}")
        r = lab.run("inspector.exe", ["desktop"], timeout=60)
    check(r.text == "desktop=1\n", f"no desktop at {dpi} DPI: {r.describe()}")


def manifest_setting(lab, program, namespace, setting):
    """The windowsSettings value of the program's manifest as the loader
    reads it, or None when it declares none."""
    r = lab.run("inspector.exe", ["manifest", lab.resolve(program), namespace, setting])
    head, _, value = r.text.rstrip("\n").partition(" value=")
    return value if head.endswith(" found=1") else None
