"""Chart value tables of the simulated server: tables 69 to 72 (raw, 10-minute,
2-hour and 1-day values) on [103, table], each row 16 bytes big-endian:
data source id (u32), time (u32), value (f64).

The one query is "bySourceID".  Its arguments are two 64-bit numbers, each as
two u32 words, low word first: (source id, time limit).  A fetch answers the
source's rows older than the limit, newest first, at most 61440 bytes; a
subscription's limit is ignored and its source picks which notices the
subscriber gets.

Faults (control "table_fault" on a chart table): "notify_all" sends every row
to every subscriber of the table, whatever its source; "unsorted" sends each
page oldest first; "extra_bytes" appends stray bytes to every page and
notice; "count" replaces the row count of every page; "stale_pages": N answers
the next N fetches with the source's newest rows of a page but one (the same
rows each time) and one row a second older than the fetch's limit.
"""

import bisect
import math
import struct

from . import consts, m2
from .db import DB_PAGE_BYTES, DB_RESET, FIELD_DB_ARGS, FIELD_DB_QUERY, FIELD_DB_ROW_COUNT, FIELD_DB_ROWS
from .faults import error_reply

CHART_TABLES = (69, 70, 71, 72)
ROW = 16
GENERATE_LIMIT = 1000000
CHART_FAULTS = ("notify_all", "unsorted", "extra_bytes", "count", "repeat_page", "stale_pages")


def pack_row(source, time, value):
    return struct.pack(">IId", source, time, value)


def parse_value(v):
    """A number, or "nan", "inf", "-inf"."""
    if isinstance(v, str):
        if v.lower() not in ("nan", "inf", "-inf", "+inf"):
            raise ValueError("a chart value is a number, \"nan\", \"inf\" or \"-inf\"")
        return float(v)
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        raise ValueError("a chart value is a number, \"nan\", \"inf\" or \"-inf\"")
    return float(v)


def row_of(item):
    """[source, time, value] (or 32 hex digits) -> (source, time, 16 bytes)."""
    if isinstance(item, str):
        data = bytes.fromhex(item)
        if len(data) != ROW:
            raise ValueError("a chart row has 16 bytes")
        source, time = struct.unpack(">II", data[:8])
        return source, time, data
    if not isinstance(item, (list, tuple)) or len(item) != 3:
        raise ValueError("a chart row is [source, time, value]")
    source, time = int(item[0]), int(item[1])
    if not (0 <= source <= 0xFFFFFFFF and 0 <= time <= 0xFFFFFFFF):
        raise ValueError("source and time are u32")
    return source, time, pack_row(source, time, parse_value(item[2]))


def arg64(args, i):
    lo = args[2 * i] if len(args) > 2 * i else 0
    hi = args[2 * i + 1] if len(args) > 2 * i + 1 else 0
    return lo | (hi << 32)


class ChartTable:
    """The rows of one chart table by source: sorted times and their rows."""

    def __init__(self, table_id):
        self.table_id = table_id
        self.times = {}      # source -> sorted list of times
        self.rows = {}       # source -> {time: 16 bytes}
        self.faults = {}
        self.fetches = 0
        self.subs = {}       # (connection id, handler) -> source

    def __len__(self):
        return sum(len(r) for r in self.rows.values())

    def put(self, source, time, data):
        rows = self.rows.setdefault(source, {})
        if time not in rows:
            bisect.insort(self.times.setdefault(source, []), time)
        rows[time] = data

    def drop(self, source, time):
        rows = self.rows.get(source, {})
        if time not in rows:
            return False
        del rows[time]
        times = self.times[source]
        del times[bisect.bisect_left(times, time)]
        return True

    def clear(self):
        self.times, self.rows = {}, {}

    def load(self, items):
        self.clear()
        for item in items:
            self.put(*row_of(item))

    def fetch(self, msg):
        self.fetches += 1
        if msg.string(FIELD_DB_QUERY, "") != "bySourceID":
            return error_reply(consts.ERROR_NOTIMP, "unknown query")
        args = msg.u32s(FIELD_DB_ARGS, [])
        if len(args) < 4:
            return error_reply(consts.ERROR_MISSING, "missing query arguments")
        source, limit = arg64(args, 0), arg64(args, 1)
        # "repeat_page": every fetch gets the first page served since the fault was set.
        if self.faults.get("repeat_page"):
            source, limit = self.faults.setdefault("repeated", (source, limit))
        if self.faults.get("stale_pages", 0) > 0:
            self.faults["stale_pages"] -= 1
            return self._stale_page(source, limit)
        return self._page(source, limit)

    def _stale_page(self, source, limit):
        """The newest rows of a page but one, and one row a second older than the limit."""
        times = self.times.get(source, [])
        chosen = times[-(DB_PAGE_BYTES // ROW - 1):][::-1]
        older = min(limit, 1 << 32) - 1
        data = b"".join(self.rows[source][t] for t in chosen) + pack_row(source, older, 0.0)
        reply = m2.Message()
        reply.set(m2.RAW, FIELD_DB_ROWS, data)
        reply.set_u32(FIELD_DB_ROW_COUNT, len(chosen) + 1)
        return reply

    def _page(self, source, limit):
        times = self.times.get(source, [])
        end = bisect.bisect_left(times, min(limit, 1 << 32))
        per_page = DB_PAGE_BYTES // ROW
        chosen = times[max(0, end - per_page):end]
        if not self.faults.get("unsorted"):
            chosen = chosen[::-1]
        rows = self.rows[source] if chosen else {}
        data = b"".join(rows[t] for t in chosen) + bytes(self.faults.get("extra_bytes", 0))
        reply = m2.Message()
        reply.set(m2.RAW, FIELD_DB_ROWS, data)
        reply.set_u32(FIELD_DB_ROW_COUNT, self.faults.get("count", len(chosen)))
        return reply

    def subscribe(self, conn, msg, cmd):
        handler = (msg.u32s(consts.SYS_FROM) or [None])[0]
        if handler is None:
            return error_reply(consts.ERROR_MISSING, "no SYS_FROM")
        path = (consts.LISTS, self.table_id)
        if cmd == consts.CMD_SUBSCRIBE:
            args = msg.u32s(FIELD_DB_ARGS, [])
            if len(args) < 2:
                return error_reply(consts.ERROR_MISSING, "missing query arguments")
            conn.subs.add((path, handler))
            self.subs[(conn.cid, handler)] = arg64(args, 0)
        else:
            conn.subs.discard((path, handler))
            self.subs.pop((conn.cid, handler), None)
        return m2.Message()

    def notify(self, server, cmd, rows):
        """rows: [(source, 16 bytes)]; each subscriber hears its source's rows
        (every row with "notify_all"); a reset goes to everybody."""
        extra = bytes(self.faults.get("extra_bytes", 0))
        for conn, handler in server.subscribers((consts.LISTS, self.table_id)):
            source = self.subs.get((conn.cid, handler))
            if cmd == DB_RESET:
                data = b""
            else:
                mine = [d for s, d in rows if self.faults.get("notify_all") or s == source]
                if not mine:
                    continue
                data = b"".join(mine) + extra
            m = m2.Message().set_u32s(consts.SYS_TO, [handler]).set_u32(consts.SYS_CMD, cmd)
            m.set(m2.RAW, FIELD_DB_ROWS, data)
            conn.send(m)


def install(server):
    """The four chart tables, empty, on a new server."""
    for t in CHART_TABLES:
        server.tables[t] = ChartTable(t)


def handle(server, conn, msg, table_id, cmd):
    """A request on [103, 69..72]."""
    table = server.tables[table_id]
    if cmd in (consts.CMD_SUBSCRIBE, consts.CMD_UNSUBSCRIBE):
        return table.subscribe(conn, msg, cmd)
    if cmd == consts.CMD_GETALL:
        return table.fetch(msg)
    return error_reply(consts.ERROR_NOTIMP)


def load_tables(server, tables):
    """The chart tables of a store file's "tables"; the others are left to
    the caller.  Answers the ids it took."""
    taken = []
    for key, items in tables.items():
        if int(key) in CHART_TABLES:
            server.tables[int(key)].load(items)
            taken.append(key)
    return taken


def _table(server, req):
    t = req.get("table", 69)
    if t not in CHART_TABLES:
        raise ValueError("chart tables are 69 to 72, not %r" % (t,))
    return server.tables[t]


def control_chart_rows(server, req):
    """{"op": "chart_rows", "table": 69, "action": "add"|"change"|"remove"|
    "reset", "rows": [[source, time, value], ...]}: change the table and
    notify the subscribers.  A change or removal of a row not held changes
    nothing and is still announced (the client must cope)."""
    table = _table(server, req)
    action = req["action"]
    rows = [row_of(r) for r in req.get("rows", [])]
    if action == "add":
        for source, time, data in rows:
            table.put(source, time, data)
        cmd = consts.CMD_ADDOBJ
    elif action == "change":
        for source, time, data in rows:
            if time in table.rows.get(source, {}):
                table.put(source, time, data)
        cmd = consts.CMD_SETOBJ
    elif action == "remove":
        for source, time, _ in rows:
            table.drop(source, time)
        cmd = consts.CMD_REMOVEOBJ
    elif action == "reset":
        table.clear()
        table.notify(server, DB_RESET, [])
        return {}
    else:
        raise ValueError("unknown row action %r" % action)
    table.notify(server, cmd, [(s, d) for s, _, d in rows])
    return {}


def control_chart_generate(server, req):
    """{"op": "chart_generate", "source": 5, "table": 69, "start": t0,
    "step": 60, "count": n}: n rows at t0, t0 + step, ... with values
    1000 * sin(i / 50) + i / 100, quietly (no notices).  Up to 1M rows."""
    table = _table(server, req)
    source, start, step, count = (int(req["source"]), int(req.get("start", 0)),
                                  int(req.get("step", 1)), int(req["count"]))
    if not 0 <= count <= GENERATE_LIMIT:
        raise ValueError("count is 0 to %d" % GENERATE_LIMIT)
    if step < 1 or start < 0 or start + step * max(count - 1, 0) > 0xFFFFFFFF:
        raise ValueError("the times must stay within u32")
    times = table.times.setdefault(source, [])
    rows = table.rows.setdefault(source, {})
    for i in range(count):
        t = start + step * i
        rows[t] = pack_row(source, t, generated_value(i))
    times[:] = sorted(rows)
    return {"rows": len(rows)}


def generated_value(i):
    return 1000.0 * math.sin(i / 50.0) + i / 100.0


def control_table_fault(server, req, plain):
    """Chart tables take their own faults; the others go to `plain`."""
    if req.get("table") not in CHART_TABLES:
        return plain(server, req)
    table = _table(server, req)
    faults = {k: v for k, v in req.items() if k not in ("op", "table")}
    unknown = set(faults) - set(CHART_FAULTS)
    if unknown:
        raise ValueError("unknown table faults: %s" % ", ".join(sorted(unknown)))
    table.faults = faults
    return {}


def control_table_info(server, req, plain):
    if req.get("table") not in CHART_TABLES:
        return plain(server, req)
    table = _table(server, req)
    return {"rows": len(table), "fetches": table.fetches, "subscribers": len(table.subs)}


def control_ops(plain_ops):
    """The chart operations, and table_fault and table_info over the plain ones."""
    return {
        "chart_rows": control_chart_rows,
        "chart_generate": control_chart_generate,
        "table_fault": lambda s, r: control_table_fault(s, r, plain_ops["table_fault"]),
        "table_info": lambda s, r: control_table_info(s, r, plain_ops["table_info"]),
    }
