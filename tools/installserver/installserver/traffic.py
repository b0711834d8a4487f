"""The traffic log: one JSON object a line for every frame received, sent, dropped or injected."""

import json
import threading
import time

from .frame import mac_text


class TrafficLog:
    def __init__(self, path=None):
        self.entries = []
        self._path = path
        self._lock = threading.Lock()
        self._start = time.monotonic()
        if path:
            open(path, "w").close()

    def record(self, direction, frame, note=""):
        self._add({"dir": direction, "src": mac_text(frame.sender), "dst": mac_text(frame.receiver),
                   "seq": frame.seq, "ack": frame.ack, "len": len(frame.payload),
                   "tag": frame.tag(), "note": note})

    def note(self, direction, text):
        self._add({"dir": direction, "note": text})

    def _add(self, entry):
        entry["t"] = round(time.monotonic() - self._start, 4)
        with self._lock:
            self.entries.append(entry)
            if self._path:
                with open(self._path, "a") as f:
                    f.write(json.dumps(entry, sort_keys=True) + "\n")

    def select(self, direction=None, tag=None):
        with self._lock:
            return [e for e in self.entries
                    if (direction is None or e["dir"] == direction)
                    and (tag is None or e.get("tag") == tag)]
