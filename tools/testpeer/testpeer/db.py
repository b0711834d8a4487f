"""Database tables of the simulated server: tables of packed rows on
[103, table], read in pages through named queries, with fault switches for
pages whose rows have the wrong size; and the server's computed status
fields, which change without a notification (clients poll for them).

A query is a fixed name with its values in FIELD_DB_ARGS; the text is
never interpreted, so no client text reaches anything like a query language.
The outage list's four queries page by cursor: their arguments are two
64-bit numbers, each sent as two u32 words (low word first), the scope's id
and the last row received, and a page holds the rows strictly after that
row, newest first.  For the other queries the first argument of a fetch is
the index of the first row wanted among the rows the query selects.
"""

import struct

from . import consts, m2
from .faults import error_reply

FIELD_DB_ROWS = 0x1003F4
FIELD_DB_ROW_COUNT = 0x1003F5
FIELD_DB_QUERY = 0x1003F6
FIELD_DB_ARGS = 0x1003F7
DB_RESET = 19
DB_PAGE_BYTES = 61440
OUTAGE_TABLE = 18
OUTAGE_ROW = 24


def _all_rows(rows, args):
    return rows


def _rows_of_object(rows, args):
    """Outage rows whose first column is the object id in the second argument."""
    if len(args) < 2:
        return None
    key = struct.pack(">I", args[1])
    return [r for r in rows if r[0:4] == key]


# Outage columns.
SERVICE, DEVICE, MAP, TIME, STATUS = 0, 1, 2, 3, 4


def _column(row, i):
    return struct.unpack_from(">I", row, 4 * i)[0]


def _newest_first(rows):
    """Newest first; rows of one time by service id, highest first."""
    return sorted(rows, key=lambda r: (_column(r, TIME), _column(r, SERVICE)), reverse=True)


def _cursor_query(scope_column, cursor):
    """A paged outage query: rows of the scope (None: every row) strictly
    after the cursor in newest-first order."""
    def select(rows, args):
        if len(args) < 4:
            return None
        scope = args[0] if scope_column is not None else None
        after = cursor(args)
        picked = [r for r in rows
                  if (scope is None or _column(r, scope_column) == scope)
                  and (_column(r, TIME), _column(r, SERVICE)) < after]
        return _newest_first(picked)
    return select


# The cursor as (time, service).  One service's rows: the time alone (a
# service has one outage per time).  A device's or map's rows: (id, 0, s, t),
# the 64-bit time << 32 | service.  All rows: (s, 0, t, 0).
CURSOR_QUERIES = {
    "byServiceIDAndTime": _cursor_query(SERVICE, lambda a: (a[2], -1)),
    "byDeviceIDAndTime": _cursor_query(DEVICE, lambda a: (a[3], a[2])),
    "byMapIDAndTime": _cursor_query(MAP, lambda a: (a[3], a[2])),
    "byTime": _cursor_query(None, lambda a: (a[2], a[0])),
}

# The arguments of a cursor query's first page, with the scope of the given ones.
FIRST_CURSORS = {
    "byServiceIDAndTime": lambda a: [a[0], 0, 2147483647, 0],
    "byDeviceIDAndTime": lambda a: [a[0], 0, 0xFFFFFFFF, 2147483647],
    "byMapIDAndTime": lambda a: [a[0], 0, 0xFFFFFFFF, 2147483647],
    "byTime": lambda a: [0xFFFFFFFF, 0, 2147483647, 0],
}

# Query name -> function (rows, args) giving the selected rows, or None when
# the arguments do not fit the query.  A fetch without a query text reads
# every row (older clients and the peer's own tests).
QUERIES = {
    "": _all_rows,
    "outages": _all_rows,
    "outages of object": _rows_of_object,
    **CURSOR_QUERIES,
}

# The outage scopes of "Remove Resolved": mode -> the column the id names
# (mode 3 and any other: every row).
SCOPE_COLUMNS = {0: SERVICE, 1: DEVICE, 2: MAP}
FIELD_OUTAGE_MODE = 0x100606
FIELD_OUTAGE_ID = 0x100607
CMD_REMOVE_RESOLVED = 1


class RowTable:
    """A table of packed rows.  A fetch answers at most 61440 bytes of the
    rows its query selects, from the index in the first argument (0 without
    one).  `faults`: "extra_bytes" appends that many stray bytes to every
    page, "count" replaces the row count of every page, "repeat_page" answers
    every fetch with the first page served since the fault was set,
    "page_offsets" [o0, o1, ...] answers the i-th fetch from now on with the
    page of the query's rows (a cursor query's from its first row, whatever the
    cursor) that starts at row o_i, and the fetches after the list as usual:
    [0, 2560, 0, 2560] gives pages ending alternately in two rows, [0, 1, 2]
    pages that each end one row later."""

    def __init__(self, table_id, row_size=OUTAGE_ROW):
        self.table_id = table_id
        self.row_size = row_size
        self.rows = []
        self.faults = {}
        self.fetches = 0
        # {"page": N, "apply": function}: run once after the N-th page served
        # from now on (the control channel's "after_page").
        self.after_page = None

    def fetch(self, msg):
        self.fetches += 1
        query = msg.string(FIELD_DB_QUERY, "")
        select = QUERIES.get(query)
        if select is None:
            return error_reply(consts.ERROR_NOTIMP, "unknown query")
        args = msg.u32s(FIELD_DB_ARGS, [])
        rows = select(self.rows, args)
        if rows is None:
            return error_reply(consts.ERROR_MISSING, "missing query arguments")
        if self.faults.get("repeat_page"):
            query, rows, args = self.faults.setdefault("repeated", (query, rows, args))
        offsets = self.faults.get("page_offsets")
        if offsets:
            offset = offsets.pop(0)
            if query in CURSOR_QUERIES:
                rows = select(self.rows, FIRST_CURSORS[query](args))
            return self._page("", rows, [offset])
        return self._page(query, rows, args)

    def _page(self, query, rows, args):
        start = 0 if query in CURSOR_QUERIES else (args[0] if args else 0)
        per_page = DB_PAGE_BYTES // self.row_size
        page = rows[start:start + per_page]
        data = b"".join(page) + bytes(self.faults.get("extra_bytes", 0))
        reply = m2.Message()
        reply.set(m2.RAW, FIELD_DB_ROWS, data)
        reply.set_u32(FIELD_DB_ROW_COUNT, self.faults.get("count", len(page)))
        if self.after_page is not None:
            self.after_page["served"] += 1
            if self.after_page["served"] >= self.after_page["page"]:
                apply, self.after_page = self.after_page["apply"], None
                apply()
        return reply

    def resolved_in_scope(self, mode, scope_id):
        """The resolved rows of a "Remove Resolved" scope."""
        column = SCOPE_COLUMNS.get(mode)
        return [r for r in self.rows if _column(r, STATUS) == 0
                and (column is None or _column(r, column) == scope_id)]


def remove_resolved(server, msg):
    """Command 1 on [103, 18]: the resolved outages of the scope (mode in
    0x100606, id in 0x100607) go, each announced as a removal."""
    table = server.tables[OUTAGE_TABLE]
    mode = msg.u32(FIELD_OUTAGE_MODE, 3)
    gone = table.resolved_in_scope(mode, msg.u32(FIELD_OUTAGE_ID, 0xFFFFFFFF))
    if gone:
        server.table_rows(OUTAGE_TABLE, "remove", [r.hex() for r in gone])
    return m2.Message()


def outage_row(*columns):
    """A 24-byte outage row: six u32 columns, big-endian."""
    if len(columns) != 6:
        raise ValueError("an outage row has six columns")
    return struct.pack(">6I", *columns)


# -- control operations --------------------------------------------------------
TABLE_FAULTS = ("extra_bytes", "count", "repeat_page", "page_offsets")


def control_table_fault(server, req):
    """{"op": "table_fault", "table": 18, "extra_bytes": 5, "count": 7}: set
    the table's page faults; keys left out are switched off."""
    table = server.tables.setdefault(req.get("table", OUTAGE_TABLE),
                                     RowTable(req.get("table", OUTAGE_TABLE)))
    faults = {k: v for k, v in req.items() if k not in ("op", "table")}
    unknown = set(faults) - set(TABLE_FAULTS)
    if unknown:
        raise ValueError("unknown table faults: %s" % ", ".join(sorted(unknown)))
    if "page_offsets" in faults:
        offsets = faults["page_offsets"]
        if not isinstance(offsets, list) or not all(isinstance(o, int) and o >= 0 for o in offsets):
            raise ValueError("page_offsets is a list of row numbers")
        faults["page_offsets"] = list(offsets)
    table.faults = faults
    return {}


def control_table_info(server, req):
    """{"op": "table_info", "table": 18}: the number of rows and of fetches."""
    table = server.tables.get(req.get("table", OUTAGE_TABLE))
    if table is None:
        raise ValueError("no table %r" % req.get("table"))
    return {"rows": len(table.rows), "fetches": table.fetches}


def control_after_page(server, req):
    """{"op": "after_page", "table": 18, "page": N, "ops": [{"action": "add",
    "rows": [...]}, ...]}: once the N-th page from now on has been served,
    the ops change the table as the "rows" operation does (with notices)."""
    table_id = req.get("table", OUTAGE_TABLE)
    table = server.tables.setdefault(table_id, RowTable(table_id))
    ops = req.get("ops", [])
    for op in ops:
        if op.get("action") not in ("add", "change", "remove", "reset"):
            raise ValueError("unknown row action %r" % op.get("action"))

    def apply():
        for op in ops:
            server.table_rows(table_id, op["action"], op.get("rows", []))
    table.after_page = {"page": int(req.get("page", 1)), "served": 0, "apply": apply}
    return {}


def control_status(server, req):
    """{"op": "status", "id": N, "fields": {...}}: change fields of an object
    as the server's own computations do (traffic counters, clocks, map
    statuses): the store changes and nobody is notified."""
    lst, obj = server.store.find(req["id"])
    if lst is None:
        raise ValueError("unknown object %d" % req["id"])
    server.store.set(req["id"], server.store.fields_from_json(
        lst.elem_type, {"fields": req.get("fields", {})}))
    return {}


CONTROL_OPS = {
    "table_fault": control_table_fault,
    "table_info": control_table_info,
    # "after_page" with a "table" key; the control channel hands it here.
    "after_page_table": control_after_page,
    "status": control_status,
}
