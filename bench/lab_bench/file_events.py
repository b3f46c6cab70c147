"""Who reads and writes the files of one folder, and when (fanotify, for the
benches): Wine's programs read and write files in their own Unix process,
so each event names the program and the thread that made it. The
wineserver makes the opens and the truncations of a create, so those carry
its id instead.

The programs write a file whole to a fresh file "{name}.{thread id}.tmp"
beside it and rename that onto the file. The bytes come as MODIFY events of
the fresh file; this mode of fanotify reports no rename. An event's name is
the file's name when the lab took the event, so a fresh file's write may
already carry its target's name (the rename came first) and an event's
`target` is the file the bytes are for either way. The inode tells the
files apart: a rename keeps it, and a file swapped in is never written
again."""

import ctypes
import os
import re
import select
import struct
import threading
import time
from dataclasses import dataclass

from .usage import thread_group

_FAN_CLASS_NOTIF = 0x0
_FAN_REPORT_TID = 0x100
_FAN_MARK_ADD = 0x1
_FAN_ACCESS = 0x1
_FAN_MODIFY = 0x2
_FAN_EVENT_ON_CHILD = 0x08000000
_AT_FDCWD = -100
_METADATA = struct.Struct("=IBBHQii")

ACCESS = "read"
MODIFY = "write"
_FRESH_FILE = re.compile(r"^(.+)\.\d+\.tmp$")


def target_name(name):
    """The file whose new bytes a file of that name holds: "a.txt" for its
    fresh file "a.txt.1234.tmp", name itself for any other."""
    fresh = _FRESH_FILE.match(name)
    return fresh.group(1) if fresh else name


@dataclass
class FileEvent:
    """One read or write of a file of the folder, as the lab took it."""
    at: float        # time.monotonic() when the lab took the event
    pid: int | None  # Unix id of the process that read or wrote (None: gone)
    tid: int         # Unix id of its thread
    name: str        # file name within the folder when the lab took the event
    kinds: tuple     # ACCESS and/or MODIFY (the kernel merges close events)
    content: bytes   # the file's bytes as the lab read them right after
    inode: int       # the file itself, whatever its name meanwhile

    @property
    def target(self):
        """The file the bytes are for (a fresh file's target)."""
        return target_name(self.name)


class FileEvents:
    """Reads and writes of the files directly in folder, from the moment of
    start() on. on_event(FileEvent) runs on the reader thread, in the order
    the kernel queued the events; keep it short. Needs root (the lab's
    namespaces keep the host's root)."""

    def __init__(self, folder, on_event, max_content=4096):
        self.folder = os.path.realpath(folder)
        self.on_event = on_event
        self.max_content = max_content
        self.errors = []
        self._stop = threading.Event()
        libc = ctypes.CDLL(None, use_errno=True)
        self._fd = libc.fanotify_init(_FAN_CLASS_NOTIF | _FAN_REPORT_TID,
                                      os.O_RDONLY | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "fanotify_init")
        mask = ctypes.c_uint64(_FAN_ACCESS | _FAN_MODIFY | _FAN_EVENT_ON_CHILD)
        if libc.fanotify_mark(self._fd, _FAN_MARK_ADD, mask, _AT_FDCWD,
                              self.folder.encode()) != 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise OSError(error, f"fanotify_mark {self.folder}")
        self._thread = threading.Thread(target=self._read_events, daemon=True)
        self._process_of = {}

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        self._thread.join(5)
        os.close(self._fd)

    def _read_events(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self._fd], [], [], 0.2)
            if not ready:
                continue
            data = os.read(self._fd, 65536)
            at = time.monotonic()
            offset = 0
            while offset + _METADATA.size <= len(data):
                length, _, _, _, mask, fd, tid = _METADATA.unpack_from(data, offset)
                offset += length
                if fd >= 0:
                    self._deliver(at, mask, fd, tid)

    def _process(self, tid):
        """The process of a thread (Unix ids are not reused soon)."""
        if tid not in self._process_of:
            process = thread_group(tid)
            if process is None:
                return None
            self._process_of[tid] = process
        return self._process_of[tid]

    def _deliver(self, at, mask, fd, tid):
        try:
            path = os.readlink(f"/proc/self/fd/{fd}")
            content = os.pread(fd, self.max_content, 0)
            inode = os.fstat(fd).st_ino
        except OSError:
            return
        finally:
            os.close(fd)
        folder, _, name = path.removesuffix(" (deleted)").rpartition("/")
        if folder != self.folder:
            return
        kinds = tuple(k for bit, k in ((_FAN_ACCESS, ACCESS), (_FAN_MODIFY, MODIFY)) if mask & bit)
        try:
            self.on_event(FileEvent(at, self._process(tid), tid, name, kinds, content, inode))
        except Exception as error:  # noqa: BLE001 - reported by the bench
            self.errors.append(f"{type(error).__name__}: {error}")
