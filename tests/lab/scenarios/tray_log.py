"""vidiz-ovuv.log stays small and whole: a line repeated within a second
collapses into one line with a count, written when the run ends (by the next
message, or a second later by itself); past 1 MiB the log moves aside to
vidiz-ovuv.log.1 (one older file, replaced each time) and begins afresh; and
threads and processes logging at once, across the move, lose no line and
tear none. A PANIC, the last line of a process, comes after the count the
log still held."""

import re
import threading

from lab import check, check_equal
from lab.tray import LOG_LINE, OLD_LOG_SUFFIX, log_lines, log_messages, log_path

TIMEOUT = 240

DRIVER = "tray-lab-driver.exe"  # in C:\lab: its log is C:\lab\vidiz-ovuv.log
FOLDER = "C:\\lab"
CAP = 1 << 20


def clear(lab):
    path = log_path(lab, FOLDER)
    for part in (path, path.with_name(path.name + OLD_LOG_SUFFIX)):
        part.unlink(missing_ok=True)
    return path


def log(lab, *args, timeout=60):
    r = lab.run(DRIVER, list(args), timeout=timeout)
    check_equal((r.exit_code, r.text), (0, "logged\n"), f"{DRIVER} {args[0]}: {r.describe()}")


def filler(size):
    """Log lines of about size bytes in all."""
    line = b"[1700000000] " + b"x" * 100 + b"\n"
    return line * (size // len(line))


def scenario(lab):
    with lab.case("a burst of one message is its line and one line with the count"):
        clear(lab)
        log(lab, "log", "50", "1500", "toggle: ignored", "[guard] skipping")
        check_equal(log_lines(lab, FOLDER), [
            "toggle: ignored",
            "toggle: ignored (repeated 49 more times)",
            "[guard] skipping",
            "[guard] skipping (repeated 49 more times)",  # by itself, a second after the run
        ], "the log's lines")
        check_equal(log_messages(lab, FOLDER), ["toggle: ignored"] * 50 + ["[guard] skipping"] * 50,
                    "the messages they stand for")

    with lab.case("a PANIC writes the count still held before itself"):
        clear(lab)
        lab.expect_panic(r"PANIC: lab end")
        # The process ends at once after the PANIC, before the second in
        # which the count would be written by itself.
        log(lab, "log", "1", "0", *(["toggle: ignored"] * 5), "PANIC: lab end")
        check_equal(log_lines(lab, FOLDER), [
            "toggle: ignored",
            "toggle: ignored (repeated 4 more times)",
            "PANIC: lab end",
        ], "the log's lines")

    with lab.case("a message that comes once is one line, without a count"):
        clear(lab)
        log(lab, "log", "1", "1500", "vidiz-ovuv started", "tray icon added ok")
        check_equal(log_lines(lab, FOLDER), ["vidiz-ovuv started", "tray icon added ok"], "lines")

    with lab.case("past 1 MiB the log moves to vidiz-ovuv.log.1 and begins afresh"):
        path = clear(lab)
        old = path.with_name(path.name + OLD_LOG_SUFFIX)
        full = filler(CAP)  # within a line of the cap
        path.write_bytes(full)
        log(lab, "log", "1", "0", "a line that does not fit any more " + "y" * 40)
        check_equal(old.read_bytes(), full, "vidiz-ovuv.log.1: the whole old log")
        check_equal(log_lines(lab, FOLDER)[-1:], ["a line that does not fit any more " + "y" * 40],
                    "the new log's line")
        check(path.stat().st_size < 200, f"the new log holds {path.stat().st_size} bytes")
        # The next move replaces the older file: two files at most.
        path.write_bytes(filler(CAP))
        log(lab, "log", "1", "0", "the second move")
        check_equal(old.read_bytes(), filler(CAP), "vidiz-ovuv.log.1 after the second move")
        check_equal(sorted(p.name for p in path.parent.glob("vidiz-ovuv.log*")),
                    ["vidiz-ovuv.log", "vidiz-ovuv.log.1"], "log files")

    with lab.case("threads of two processes log at once across the move: every line once, whole"):
        path = clear(lab)
        full = filler(CAP - 4000)
        path.write_bytes(full)
        threads, count = 4, 150
        results = []
        runs = [threading.Thread(target=lambda tag=tag: results.append(
            lab.run(DRIVER, ["log-threads", str(threads), str(count), tag], timeout=120)))
            for tag in ("first", "second")]
        for run in runs:
            run.start()
        for run in runs:
            run.join()
        for r in results:
            check_equal((r.exit_code, r.text), (0, "logged\n"), r.describe())
        old = path.with_name(path.name + OLD_LOG_SUFFIX)
        check(old.read_bytes().startswith(full), "vidiz-ovuv.log.1 begins with the old log")
        lines = [m for m in log_lines(lab, FOLDER) if not m.startswith("x")]
        want = sorted(f"{tag} {t}.{i}" for tag in ("first", "second")
                      for t in range(threads) for i in range(count))
        check_equal(sorted(lines), want, "lines logged, each once")
        check(all(LOG_LINE.match(line) for line in path.read_text().splitlines()), "torn lines")
        check(re.fullmatch(rb"(\[\d+\] [^\n]*\n)*", old.read_bytes()) is not None,
              "vidiz-ovuv.log.1 is whole lines")
