"""Host side of the Windows fakes: their folder C:\\lab inside the prefix,
their configuration file lab.conf, their call logs and heartbeats; and
what each fake and each other program of C:\\lab does (below; each
program's source in tests/lab/programs says it too).

The fakes read C:\\lab\\lab.conf ("key=value" lines) on every call, so a
scenario may change their behaviour between steps: lab.fakes.set(key=value)
writes other keys than those the methods below set (`a__b` is `a.b`).
lab.fakes.calls(tool) gives the full GetCommandLineW() of each call, one
per line (tools: schtasks, powershell, taskkill, sing-box, claude, node,
elevated); lab.fakes.clear_calls() forgets them.

The programs live in C:\\lab, which is first on the Windows PATH through
WINEPATH. The product runs system tools from where Windows keeps them and
starts them in the system folder, so schtasks, tasklist, find, netsh and
taskkill also replace Wine's tools in system32, and powershell in
system32\\WindowsPowerShell\\v1.0; every fake keeps its state in C:\\lab
wherever it runs from.

The fakes:
- schtasks.exe: knows the tasks of set_tasks([...]) (default
  sing-box-tun); `/Run /TN t` starts sing-box.exe detached, `/End /TN t`
  ends what that task started, `/Query`, `/Create … [/F]`, `/Delete`,
  `/Change`; an unknown task exits 1. schtasks(exit_code=0, delay_ms=0,
  run_exit_code=None, end_exit_code=None): fail with a code (doing
  nothing) or be slow.
- powershell.exe: `Start-Process [-Verb RunAs] -FilePath '…'
  [-ArgumentList 'a','b'] [-Wait]` starts the file with the items joined by
  blanks (as PowerShell does; .cmd files through cmd.exe /c); with RunAs it
  plays the consent prompt: powershell(consent="approve"|"decline",
  delay_ms=0, exit_code=0, elevated_kill_lag_ms=0) (decline exits 1 and
  runs nothing; delay_ms is a late answer; exit_code is for any other
  command, which is only recorded). An approved prompt returns at the
  elevated program's launch, as a real one does; with elevated_kill_lag_ms
  every fake sing-box.exe then running also ends so many ms after the
  prompt returned, so that a caller's settle time meets the end at a set
  moment however slowly the machine starts the elevated line's processes.
  Launched elevated command lines are in calls("elevated"); what they
  start sees QW_LAB_ELEVATED=1. It also answers the node.exe process query
  (`Get-CimInstance Win32_Process | Where-Object { $_.Name -eq '…' -and
  $_.CommandLine -match '…' [-and $_.CommandLine -notmatch '…'] }` with
  `.ProcessId | Set-Content -LiteralPath '…'` (ids with CR LF) or
  `Stop-Process`), over the command lines of the fake apps (regular
  expressions, case ignored; strings read as PowerShell reads single-quoted
  ones; a record not yet written is waited for, up to 10 s).
  cim_extra_ids([ids]) adds ids to its answer, as if the processes had
  ended and their ids been given to others since;
  set(powershell__cim_delay_ms=N) has the query answer N ms late, as a real
  PowerShell's start takes.
- taskkill.exe: records, then ends every process of that image (/T: with
  its descendants); exit code 128 when none matched, as Wine's.
  taskkill(unelevated_exit_code=N): a call not started by an approved
  consent prompt is denied with code N and ends nothing (a user-level kill
  of an elevated tunnel).
- tasklist.exe: this wineserver's processes in tasklist's table, filtered by
  every `/FI "IMAGENAME eq x.exe"` and `/FI "USERNAME eq [domain\\]user"`
  given (/NH: no header); "INFO: No tasks are running which match the
  specified criteria." when none. Every process is %USERDOMAIN%\\%USERNAME%'s
  but those whose Windows ids set(tasklist__other_user_pids="12,34") lists,
  which are OTHERBOX\\mallory's.
- find.exe: `find [/V] [/C] [/I] "text" [file…]` over standard input or
  files; exit code 0 found, 1 not found, 2 missing file.
- netsh.exe: `int tcp show supplemental` prints "Congestion Control
  Provider : {provider}"; `int tcp set supplemental … CongestionProvider=X`
  stores x. netsh(provider="bbr2", exit_code=0, delay_ms=0),
  congestion_provider(); netsh_overlaps() lists the calls that started
  while another netsh call ran.
- The resolver cache: a fake dnsapi.dll replaces Wine's in the prefix's
  system32 (the programs load it from there only), but only programs given
  a native-first override in the prefix registry load it:
  lab.install_dnsapi(programs=("vidiz-ovuv.exe", "inspector.exe")) (image
  names, wherever they run from; WINEDLLOVERRIDES names no dnsapi, as it
  would beat the registry); all other programs keep Wine's.
  dns_cache(["api.claude.ai", …]) sets the names DnsGetCacheDataTable lists
  (entries are released with DnsFree; an empty string is an entry without
  a name), dns_cache(None) makes it fail like Wine's; calls("dnsapi") has
  one line per call.
- sing-box.exe: the tunnel (tunnel.py). claude.exe (GUI) and node.exe: run
  until ended with any command line; heartbeat(windows_pid) and
  is_beating(windows_pid, window=1.0) tell frozen from running
  (heartbeat\\<pid>.cmdline holds each one's command line). They beat every
  100 ms, or every app.beat_ms of lab.conf (read at their start; the
  benches use 20).

The other programs of C:\\lab, for scenarios to run (lab.run, lab.driver):
- core-driver.exe [--set NAME=VALUE | --unset NAME]... COMMAND [ARGS]
  [+ COMMAND …]: calls the core library; commands chained with + run in one
  process. Commands: probe, cached-probe <max_age> (an address or none),
  mark-change (a tunnel change marked as the tray marks it), hold-open
  <path> (opened without sharing delete until the process ends), exe-dir,
  state-dir, paths, read-expected-ip, proxy-marked-off (yes/no),
  write-proxy-state on|off, read-renew-deadline, tunnel-task-name,
  unix-now, load-settings (key=on|off lines, then end), setting-enabled
  <key> (on/off), save-setting <key> on|off, install-autostart <value>,
  remove-autostart <value> (print the library's own messages),
  read-autostart <value>, acquire-instance <mutex> (acquired/refused),
  hold-instance <mutex> (prints, then holds until killed), find-pids
  <image> (ids or none), any-process <image>, console-print <text>, sleep
  <ms>, suspend <pid> <times> (NtSuspendProcess that many times: suspended
  or refused), security <path> (the owner and access list Wine reports, as
  a descriptor string), write-access <path> (the product's judgement:
  only-trusted, outsider <account> or unreadable), user-sid.
  --set/--unset change the environment inside the process before the
  commands run.
- inspector.exe: what a user would see, one parseable line per call (its
  source, programs/inspector.cpp, lists every command and its output):
  window <class>, broadcast <registered message> (e.g. TaskbarCreated),
  post <class> <msg> <wparam> <lparam>, setting-change <area> (sends
  WM_SETTINGCHANGE with that area's name to every top-level window, as the
  system does: a posted one would carry no string, and Windows refuses to
  post it), icon-delete <class> <id> (as a restarted shell forgets an
  icon), dns-cache (the resolver cache as a program sees it), desktop (has
  Wine start the desktop; desktop=1 once it is there), windows, dialog
  <title>, press <title> <control id> (lab.dialogs wraps these three),
  close "<title>" [ms], titled "<title>", menu and tray-tips (the pop-up
  menus and the notification area's texts: Wine lets only a menu's own
  process read it, so both load window-probe.dll into the process that
  shows them with CreateRemoteThread; it stays loaded there and reports
  whenever asked), resize <class> <w> <h>, manifest <program> <namespace>
  <setting>. `--on <file> …` first writes <file>.armed and waits until
  <file> exists (lab.armed).
- stopwatch.exe (for benches): lifetimes <image> <count> <ms> (the system's
  creation and exit times of each new process of that image); run [--hold]
  <command line> (starts it, prints pid=… created=… at once, failed
  error=… when CreateProcess refuses, and ended=… when it ends, in Unix ms
  of the system's times, and ends with it, so even an app closed within
  milliseconds is timed; --hold keeps the ended process's id taken until
  the stopwatch itself is ended, as Windows keeps an id while a handle is
  open); created <pid>; usage <image> (pid=… handles=… private_kib=… per
  process of that image: handles counted in the system's handle table, as
  Wine's GetProcessHandleCount answers 0; private memory is what Wine puts
  in PagefileUsage).
- tray-lab-driver.exe: calls the tray's own code: start / stop (the tunnel
  task), run <ms> <line> (run_hidden), worker-throws, fault-thread <pid>
  [in-image], defaults <rounds> (check_network_defaults on one tray record
  per process, each round after the first once next-round appears in its
  folder; prints "round N done"), defaults-parallel (two threads start the
  check at once), detect (detect_matched_pids), command-line <pid>
  (read_command_line), dns-scan <count> (scan_dns_cache, timed, with the
  private memory before and after).
- launch.exe: behind lab.run_line; passes the command line's exit code on,
  and one other than 0 also as "launch: exit code N" on standard error,
  after the child's own output; with QW_LAB_LAUNCH_ON=<file> it waits as
  inspector.exe --on does before it starts the command line. With
  QW_LAB_LOCKED=<access> the child is created with a DACL that grants
  everyone only that access, and its command line is written to its
  heartbeat record at once (guard.start_locked_app).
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
