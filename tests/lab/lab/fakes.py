"""Host side of the Windows fakes: their folder C:\\lab inside the prefix,
their configuration file lab.conf, their call logs and heartbeats.

The fakes read C:\\lab\\lab.conf ("key=value" lines) on every call, so a
scenario may change their behaviour between steps.
"""

import os
import shutil
import time
from pathlib import Path

FAKES_FOLDER = "C:\\lab"
# The programs run system tools from where Windows keeps them (and their
# children start in the system folder), so these fakes replace Wine's tools
# there in the scenario's prefix: file name -> folder under drive_c/windows.
SYSTEM_FAKES = {
    "schtasks.exe": "system32",
    "tasklist.exe": "system32",
    "find.exe": "system32",
    "netsh.exe": "system32",
    "taskkill.exe": "system32",
    "powershell.exe": "system32/WindowsPowerShell/v1.0",
}
DEFAULT_TASKS = ("sing-box-tun",)
DEFAULT_CONGESTION_PROVIDER = "bbr2"


class Fakes:
    def __init__(self, prefix: Path, lab_bin: Path):
        self.folder = prefix / "drive_c" / "lab"
        self.logs = self.folder / "logs"
        self.heartbeats = self.folder / "heartbeat"
        for folder in (self.folder, self.logs, self.heartbeats):
            folder.mkdir(parents=True, exist_ok=True)
        if lab_bin.is_dir():
            for exe in lab_bin.glob("*.exe"):
                shutil.copy2(exe, self.folder / exe.name)
            windows = prefix / "drive_c" / "windows"
            for name, folder in SYSTEM_FAKES.items():
                if (lab_bin / name).exists():
                    target = windows / folder / name
                    target.parent.mkdir(parents=True, exist_ok=True)
                    # A hard link to the template's file: unlink, never overwrite.
                    target.unlink(missing_ok=True)
                    shutil.copy2(lab_bin / name, target)
        self._lab_bin = lab_bin
        self._conf: dict[str, str] = {}
        self._write_conf()
        self.set_tasks(DEFAULT_TASKS)
        self.netsh()

    @staticmethod
    def dll_overrides() -> str:
        # dnsapi: native first, which only programs with the fake DLL beside
        # them have; all others get Wine's.
        return ";".join([f"{name}=n" for name in SYSTEM_FAKES] + ["dnsapi=n,b"])

    # --- behaviour -------------------------------------------------------
    def set(self, **values) -> None:
        """Sets lab.conf keys; a double underscore stands for the dot
        (schtasks__delay_ms=500 is schtasks.delay_ms=500). None removes a key."""
        for key, value in values.items():
            key = key.replace("__", ".")
            if value is None:
                self._conf.pop(key, None)
            else:
                self._conf[key] = str(value)
        self._write_conf()

    def schtasks(self, exit_code: int = 0, delay_ms: int = 0,
                 run_exit_code: int | None = None, end_exit_code: int | None = None) -> None:
        """exit_code != 0: fail with it and do nothing; delay_ms: sleep before
        acting. run_/end_exit_code override exit_code for /Run or /End alone."""
        self.set(schtasks__exit_code=exit_code, schtasks__delay_ms=delay_ms,
                 schtasks__run__exit_code=run_exit_code,
                 schtasks__end__exit_code=end_exit_code)

    def powershell(self, consent: str = "approve", delay_ms: int = 0,
                   exit_code: int = 0, elevated_kill_lag_ms: int = 0) -> None:
        """consent: approve (run the elevated command) or decline (exit 1, run
        nothing); delay_ms: the user answers late. exit_code: for commands
        other than Start-Process. An approved prompt returns at the launch,
        as the real one does, and the elevated line takes what it takes; with
        elevated_kill_lag_ms > 0 every fake sing-box.exe then running also
        ends this long after the prompt returned, however slowly the machine
        starts the elevated line's processes."""
        if consent not in ("approve", "decline"):
            raise ValueError(f"consent must be approve or decline, not {consent}")
        (self.folder / "elevated-kill.txt").unlink(missing_ok=True)
        self.set(powershell__consent=consent, powershell__delay_ms=delay_ms,
                 powershell__exit_code=exit_code,
                 powershell__elevated_kill_lag_ms=elevated_kill_lag_ms)

    def taskkill(self, unelevated_exit_code: int = 0) -> None:
        """unelevated_exit_code != 0: every taskkill that an approved consent
        prompt did not start is denied with that code and ends nothing (the
        user may not end an elevated sing-box.exe); 0: every call ends what
        it names."""
        self.set(taskkill__unelevated_exit_code=unelevated_exit_code)

    def netsh(self, provider: str = DEFAULT_CONGESTION_PROVIDER, exit_code: int = 0) -> None:
        """The congestion provider that "netsh int tcp show supplemental"
        prints (a "set … CongestionProvider=X" changes it); exit_code != 0
        fails every netsh call, printing nothing."""
        _write_atomic(self.folder / "netsh-provider.txt", provider)
        self.set(netsh__exit_code=exit_code)

    def congestion_provider(self) -> str:
        return (self.folder / "netsh-provider.txt").read_text(encoding="utf-8")

    def install_dnsapi(self, program_folder: Path) -> None:
        """Puts the fake dnsapi.dll beside the programs of program_folder (a
        host path); they then see the resolver cache of dns_cache()."""
        program_folder.mkdir(parents=True, exist_ok=True)
        shutil.copy2(self._lab_bin / "dnsapi.dll", program_folder / "dnsapi.dll")

    def dns_cache(self, names) -> None:
        """The names DnsGetCacheDataTable lists (an empty name is an entry
        without one); None makes the call fail, as Wine's own does."""
        path = self.folder / "dns-cache.txt"
        if names is None:
            path.unlink(missing_ok=True)
        else:
            _write_atomic(path, "".join(f"{n}\n" for n in names))

    def set_tasks(self, names) -> None:
        """The scheduled tasks the fake schtasks knows; others give exit code 1."""
        _write_atomic(self.folder / "tasks.txt", "".join(f"{n}\n" for n in names))

    def tasks(self) -> list[str]:
        return _lines(self.folder / "tasks.txt")

    # --- observation -----------------------------------------------------
    def calls(self, tool: str) -> list[str]:
        """Command lines (GetCommandLineW) the fake tool received, in order.
        tool: schtasks, powershell, elevated, taskkill, tasklist, find, netsh,
        sing-box, claude, node; "dnsapi" has one line per DnsGetCacheDataTable."""
        return _lines(self.logs / f"{tool}.log")

    def clear_calls(self) -> None:
        for log in self.logs.glob("*.log"):
            log.unlink()

    def heartbeat(self, windows_pid: int) -> int | None:
        """The beat counter of a fake claude.exe or node.exe, None before its first beat."""
        try:
            return int((self.heartbeats / f"{windows_pid}.txt").read_text().strip() or "x")
        except (OSError, ValueError):
            return None

    def is_beating(self, windows_pid: int, window: float = 1.0) -> bool:
        """True when the fake app's counter moves within window seconds."""
        first = self.heartbeat(windows_pid)
        deadline = time.monotonic() + window
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = self.heartbeat(windows_pid)
            if now is not None and now != first:
                return True
        return False

    def _write_conf(self) -> None:
        text = "".join(f"{k}={v}\n" for k, v in sorted(self._conf.items()))
        _write_atomic(self.folder / "lab.conf", text)


def _lines(path: Path) -> list[str]:
    try:
        data = path.read_bytes()
    except OSError:
        return []
    return [line.rstrip("\r") for line in data.decode("utf-8", "replace").split("\n") if line]


def _write_atomic(path: Path, text: str) -> None:
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_text(text, encoding="utf-8")
    os.replace(tmp, path)
