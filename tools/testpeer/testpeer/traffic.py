"""Traffic log: every record in and out, decoded, plus connection events.

Tests read it through the server object or the control channel; with a file
name every entry is also written there as one line, flushed at once.
"""

import threading


class Entry:
    __slots__ = ("seq", "conn", "direction", "text", "message")

    def __init__(self, seq, conn, direction, text, message):
        self.seq, self.conn, self.direction = seq, conn, direction
        self.text, self.message = text, message

    def line(self):
        return "%d %d %s %s" % (self.seq, self.conn, self.direction, self.text)


class Traffic:
    def __init__(self, path=None):
        self.entries = []
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def add(self, conn, direction, text, message=None):
        with self._lock:
            e = Entry(len(self.entries), conn, direction, text, message)
            self.entries.append(e)
            if self._file:
                self._file.write(e.line() + "\n")
                self._file.flush()

    def since(self, seq=0):
        with self._lock:
            return list(self.entries[seq:])

    def messages(self, direction="in", conn=None):
        """Decoded messages of one direction, oldest first."""
        return [e.message for e in self.since()
                if e.direction == direction and e.message is not None
                and (conn is None or e.conn == conn)]

    def close(self):
        if self._file:
            self._file.close()
            self._file = None
