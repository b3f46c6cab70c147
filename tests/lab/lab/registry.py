"""The prefix's registry, read and set through Wine's own reg.exe."""

from .cases import check
from .fakes import Fakes


def reg_query(lab, key: str, value: str) -> str | None:
    """The data of a registry value as Wine's reg.exe prints it, None when absent."""
    result = lab.run("reg", ["query", key, "/v", value], timeout=60)
    if result.exit_code != 0:
        return None
    for line in result.text.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0] == value and parts[1].startswith("REG_"):
            return parts[2] if len(parts) == 3 else ""
    return None


def install_dnsapi(lab, programs=("vidiz-ovuv.exe", "inspector.exe")) -> None:
    """The fake resolver cache (fakes.dns_cache) for these programs (image
    names, wherever they run from): they load system32's dnsapi.dll native
    first, which the lab replaced by the fake; every other program keeps
    Wine's own."""
    for program in programs:
        r = lab.run("reg", ["add", Fakes.dnsapi_override_key(program), "/v", "dnsapi",
                            "/d", "native,builtin", "/f"])
        check(r.exit_code == 0, f"dnsapi override for {program}: {r.describe()}")
