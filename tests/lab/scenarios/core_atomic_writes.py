"""The state files are replaced in one step: a reader that reads them as
fast as it can while the core library rewrites them over and over (in one
process, or in two at once) never meets an empty or partial file, no fresh
file is left behind, a leftover of
a killed writer is cleaned up by a later write, and a write that cannot be
swapped in keeps the old file."""

import os
import re
import subprocess
import threading
import time

from lab import check, check_equal
from lab.state import state_file, state_folder

TIMEOUT = 300

# Commands per core-driver run: its command line stays far below Windows'
# 32767 characters.
WRITES_PER_RUN = 500
TEMPORARY = re.compile(r"\.\d+\.tmp$")


class Reader:
    """Reads one file from the Unix side in a tight loop and keeps every
    content that is not one of the valid ones."""

    def __init__(self, path, valid):
        self.path, self.valid = path, valid
        self.reads, self.bad = 0, []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._loop, daemon=True)

    def _loop(self):
        while not self._stop.is_set():
            try:
                data = self.path.read_bytes()
            except FileNotFoundError:
                data = None  # never absent once it exists: a swap, not a delete and a create
            self.reads += 1
            if not self.valid(data) and len(self.bad) < 20:
                self.bad.append(data)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(5)


def chained(commands):
    """core-driver arguments that run the commands one after the other."""
    out = []
    for command in commands:
        out += ["+", *command] if out else list(command)
    return out


def temporaries(folder):
    return sorted(p.name for p in folder.iterdir() if TEMPORARY.search(p.name))


ROWS = [
    # (case, file, the writes of one run, runs, valid contents)
    ("proxy-state.txt: off and on, turn about", "proxy-state.txt",
     [("write-proxy-state", "off"), ("write-proxy-state", "on")], 3,
     lambda data: data in (b"off", b"on")),
    ("settings.txt: one switch flipped, turn about", "settings.txt",
     [("save-setting", "banner", "off"), ("save-setting", "banner", "on")], 2,
     lambda data: data in (b"banner=off\n", b"banner=on\n")),
    ("exit-ip-cache.txt: a probe written every time", "exit-ip-cache.txt",
     [("cached-probe", "0")], 1,
     lambda data: data is not None and re.fullmatch(rb"\d+ 203\.0\.113\.50", data) is not None),
]


def scenario(lab):
    folder = state_folder(lab)
    for name, file_name, writes, runs, valid in ROWS:
        with lab.case(f"a reader never meets a torn file: {name}"):
            path = state_file(lab, file_name)
            lab.driver(*writes[0])  # the file exists before the reader starts
            commands = [writes[i % len(writes)] for i in range(WRITES_PER_RUN)]
            with Reader(path, valid) as reader:
                for _ in range(runs):
                    lab.driver(*chained(commands), timeout=120)
            lab.log(f"{file_name}: {reader.reads} reads during {runs * WRITES_PER_RUN} writes")
            check(reader.reads > runs * WRITES_PER_RUN, f"only {reader.reads} reads")
            check_equal(reader.bad, [], "contents no reader may meet")
            check_equal(temporaries(folder), [], "fresh files left in the state folder")

    with lab.case("two processes rewriting one file at once: whole contents, no fresh file left"):
        lab.driver("write-proxy-state", "on")
        path = state_file(lab, "proxy-state.txt")
        commands = [("write-proxy-state", "off" if i % 2 else "on") for i in range(WRITES_PER_RUN)]
        failures = []

        def writer():
            r = lab.run("core-driver.exe", chained(commands), timeout=120)
            if r.exit_code != 0:
                failures.append(r.describe())

        with Reader(path, lambda data: data in (b"off", b"on")) as reader:
            writers = [threading.Thread(target=writer) for _ in range(2)]
            for thread in writers:
                thread.start()
            for thread in writers:
                thread.join()
        check_equal(failures, [], "writer runs")
        check_equal(reader.bad, [], "contents no reader may meet")
        check_equal(temporaries(folder), [], "fresh files left in the state folder")

    with lab.case("a killed writer's leftover goes at a later write, a young one stays"):
        path = state_file(lab, "proxy-state.txt")
        old = folder / "proxy-state.txt.4242.tmp"
        young = folder / "proxy-state.txt.4343.tmp"
        other = folder / "settings.txt.4444.tmp"
        for leftover in (old, young, other):
            leftover.write_bytes(b"of")
        hour_ago = time.time() - 3600
        os.utime(old, (hour_ago, hour_ago))
        os.utime(other, (hour_ago, hour_ago))
        try:
            lab.driver("write-proxy-state", "off")
            check_equal(path.read_bytes(), b"off", "proxy-state.txt")
            check_equal(temporaries(folder), [young.name, other.name], "fresh files left")
        finally:
            for leftover in (old, young, other):
                leftover.unlink(missing_ok=True)

    with lab.case("a write that cannot be swapped in keeps the old file and leaves nothing"):
        path = state_file(lab, "proxy-state.txt")
        lab.driver("write-proxy-state", "off")
        subprocess.run(["chattr", "+i", str(path)], check=True)
        try:
            lab.driver("write-proxy-state", "on")
            check_equal(path.read_bytes(), b"off", "proxy-state.txt")
            check_equal(temporaries(folder), [], "fresh files left")
        finally:
            subprocess.run(["chattr", "-i", str(path)], check=True)
