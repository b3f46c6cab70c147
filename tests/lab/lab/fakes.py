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
# The fake resolver cache replaces Wine's dnsapi.dll in system32 too, where
# the programs load it from; only programs given a native-first override in
# the prefix registry (Lab.install_dnsapi) load it, all others Wine's own.
DNSAPI_FAKE = "dnsapi.dll"
DEFAULT_TASKS = ("sing-box-tun",)
WINDOW_PROBE = "window-probe.dll"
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
            # Loaded by the inspector into the program whose menu or tooltips
            # it reads; never into C:\lab's own programs otherwise.
            if (lab_bin / WINDOW_PROBE).exists():
                shutil.copy2(lab_bin / WINDOW_PROBE, self.folder / WINDOW_PROBE)
            windows = prefix / "drive_c" / "windows"
            for name, folder in SYSTEM_FAKES.items():
                if (lab_bin / name).exists():
                    target = windows / folder / name
                    target.parent.mkdir(parents=True, exist_ok=True)
                    # A hard link to the template's file: unlink, never overwrite.
                    target.unlink(missing_ok=True)
                    shutil.copy2(lab_bin / name, target)
            if (lab_bin / DNSAPI_FAKE).exists():
                target = windows / "system32" / DNSAPI_FAKE
                target.unlink(missing_ok=True)
                shutil.copy2(lab_bin / DNSAPI_FAKE, target)
        self._lab_bin = lab_bin
        self._conf: dict[str, str] = {}
        self._write_conf()
        self.set_tasks(DEFAULT_TASKS)
        self.netsh()

    @staticmethod
    def dll_overrides() -> str:
        # No dnsapi here: the variable would override the per-program
        # registry entries that choose the fake (see DNSAPI_FAKE).
        return ";".join(f"{name}=n" for name in SYSTEM_FAKES)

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

    def cim_extra_ids(self, ids) -> None:
        """Ids the node.exe process query adds to its answer, as if it had
        listed processes whose ids the system has given to others since;
        None or empty: none."""
        self.set(powershell__cim_extra_ids=",".join(map(str, ids)) if ids else None)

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

    def netsh(self, provider: str = DEFAULT_CONGESTION_PROVIDER, exit_code: int = 0,
              delay_ms: int = 0) -> None:
        """The congestion provider that "netsh int tcp show supplemental"
        prints (a "set … CongestionProvider=X" changes it); exit_code != 0
        fails every netsh call, printing nothing; delay_ms: a slow netsh."""
        _write_atomic(self.folder / "netsh-provider.txt", provider)
        self.set(netsh__exit_code=exit_code, netsh__delay_ms=delay_ms)

    def netsh_overlaps(self) -> list[str]:
        """Command lines of netsh calls that started while another one ran."""
        return _lines(self.logs / "netsh-overlap.log")

    def congestion_provider(self) -> str:
        return (self.folder / "netsh-provider.txt").read_text(encoding="utf-8")

    @staticmethod
    def dnsapi_override_key(program: str) -> str:
        """The registry key whose "dnsapi" value makes program (an image
        name) load the fake from system32."""
        return f"HKCU\\Software\\Wine\\AppDefaults\\{program}\\DllOverrides"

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
