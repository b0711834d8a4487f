"""Database tables of the simulated server: tables of packed rows on
[103, table], read in pages through named queries, with fault switches for
pages whose rows have the wrong size; and the server's computed status
fields, which change without a notification (clients poll for them).

A query is a fixed name with its values in FIELD_DB_ARGS; the text is
never interpreted, so no client text reaches anything like a query language.
The first argument of a fetch is the index of the first row wanted among
the rows the query selects.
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


# Query name -> function (rows, args) giving the selected rows, or None when
# the arguments do not fit the query.  A fetch without a query text reads
# every row (older clients and the peer's own tests).
QUERIES = {
    "": _all_rows,
    "outages": _all_rows,
    "outages of object": _rows_of_object,
}


class RowTable:
    """A table of packed rows.  A fetch answers at most 61440 bytes of the
    rows its query selects, from the index in the first argument (0 without
    one).  `faults`: "extra_bytes" appends that many stray bytes to every
    page, "count" replaces the row count of every page."""

    def __init__(self, table_id, row_size=OUTAGE_ROW):
        self.table_id = table_id
        self.row_size = row_size
        self.rows = []
        self.faults = {}
        self.fetches = 0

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
        start = args[0] if args else 0
        per_page = DB_PAGE_BYTES // self.row_size
        page = rows[start:start + per_page]
        data = b"".join(page) + bytes(self.faults.get("extra_bytes", 0))
        reply = m2.Message()
        reply.set(m2.RAW, FIELD_DB_ROWS, data)
        reply.set_u32(FIELD_DB_ROW_COUNT, self.faults.get("count", len(page)))
        return reply


def outage_row(*columns):
    """A 24-byte outage row: six u32 columns, big-endian."""
    if len(columns) != 6:
        raise ValueError("an outage row has six columns")
    return struct.pack(">6I", *columns)


# -- control operations --------------------------------------------------------
TABLE_FAULTS = ("extra_bytes", "count")


def control_table_fault(server, req):
    """{"op": "table_fault", "table": 18, "extra_bytes": 5, "count": 7}: set
    the table's page faults; keys left out are switched off."""
    table = server.tables.setdefault(req.get("table", OUTAGE_TABLE),
                                     RowTable(req.get("table", OUTAGE_TABLE)))
    faults = {k: v for k, v in req.items() if k not in ("op", "table")}
    unknown = set(faults) - set(TABLE_FAULTS)
    if unknown:
        raise ValueError("unknown table faults: %s" % ", ".join(sorted(unknown)))
    table.faults = faults
    return {}


def control_table_info(server, req):
    """{"op": "table_info", "table": 18}: the number of rows and of fetches."""
    table = server.tables.get(req.get("table", OUTAGE_TABLE))
    if table is None:
        raise ValueError("no table %r" % req.get("table"))
    return {"rows": len(table.rows), "fetches": table.fetches}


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
    "status": control_status,
}
