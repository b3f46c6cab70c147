"""A program's log read as it grows, for the benches that follow a tray's
log for hours (where reading it whole each time would cost more than what
is measured)."""

import re

# "{message} (repeated {n} more time(s))": n more lines of that message.
_REPEATED = re.compile(r"^(.*) \(repeated (\d+) more times?\)$")


class LogTail:
    """The lines appended to a program's log since the tail was made, read
    from where the last call stopped; when the log has moved aside to its
    older file (past 1 MiB), the rest of that file comes first."""

    def __init__(self, path):
        self.path = path
        self.offset = path.stat().st_size if path.exists() else 0
        self.partial = b""

    def _read(self, path, offset):
        try:
            with open(path, "rb") as log:
                log.seek(offset)
                return log.read()
        except OSError:
            return b""

    def new_messages(self):
        """Messages of the complete lines appended since the last call; a
        line "{message} (repeated {n} more times)" stands for n of them."""
        size = self.path.stat().st_size if self.path.exists() else 0
        data = b""
        if size < self.offset:
            data = self._read(self.path.with_name(self.path.name + ".1"), self.offset)
            self.offset = 0
        fresh = self._read(self.path, self.offset)
        self.offset += len(fresh)
        lines = (self.partial + data + fresh).split(b"\n")
        self.partial = lines.pop()
        messages = []
        for line in lines:
            message = line.decode("utf-8", "replace").split("] ", 1)[-1]
            repeated = _REPEATED.match(message)
            messages += [repeated.group(1)] * int(repeated.group(2)) if repeated else [message]
        return messages
