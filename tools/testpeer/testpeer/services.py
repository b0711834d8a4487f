"""Smaller server services: the file store [72, 1], packed-row tables
([103, table]), and the address name lookups [14] and [104].

Everything is kept in memory; remote file names are only keys, so no
request can reach the host's files.
"""

import struct

from . import consts, m2

FILES_PATH = (72, 1)
RESOLVER_PATH = (14,)
OBJECT_NAME_PATH = (104,)

FILE_OPEN_WRITE, FILE_WRITE, FILE_OPEN_READ, FILE_READ, FILE_CLOSE = 1, 2, 3, 4, 5
F_PATH, F_WANTED, F_DATA, F_LAST, F_SIZE = 1, 2, 5, 6, 14
MAX_CHUNK = 32768

FIELD_DB_ROWS = 0x1003F4
FIELD_DB_ROW_COUNT = 0x1003F5
FIELD_DB_QUERY = 0x1003F6
FIELD_DB_ARGS = 0x1003F7
DB_RESET = 19
DB_PAGE_BYTES = 61440
OUTAGE_TABLE = 18
OUTAGE_ROW = 24


class ServiceError(Exception):
    def __init__(self, errno, text=""):
        super().__init__(text)
        self.errno, self.text = errno, text


class FileStore:
    """Files by remote path; handles are per server, given out on open."""

    def __init__(self):
        self.files = {}
        self.handles = {}        # handle -> [path, "r"/"w", data or offset]
        self._next = 1

    def _handle(self, entry):
        h = self._next
        self._next += 1
        self.handles[h] = entry
        return h

    def request(self, cmd, msg):
        reply = m2.Message()
        if cmd in (FILE_OPEN_WRITE, FILE_OPEN_READ):
            path = msg.string(F_PATH)
            if not path:
                raise ServiceError(consts.ERROR_MISSING, "no file name")
            if cmd == FILE_OPEN_WRITE:
                reply.set_u32(consts.STD_ID, self._handle([path, "w", bytearray()]))
            else:
                if path not in self.files:
                    raise ServiceError(consts.ERROR_FAILED, "no such file")
                reply.set_u32(consts.STD_ID, self._handle([path, "r", 0]))
                reply.set(m2.U64, F_SIZE, len(self.files[path]))
            return reply
        h = msg.u32(consts.STD_ID, consts.BADID)
        entry = self.handles.get(h)
        if entry is None:
            raise ServiceError(consts.ERROR_UNKNOWNID, "unknown file handle")
        if cmd == FILE_CLOSE:
            del self.handles[h]
            return reply
        path, mode, state = entry
        if cmd == FILE_WRITE and mode == "w":
            state += msg.get(m2.RAW, F_DATA, b"")
            if msg.boolean(F_LAST, False):
                self.files[path] = bytes(state)
                del self.handles[h]
            return reply
        if cmd == FILE_READ and mode == "r":
            data = self.files.get(path, b"")
            wanted = min(msg.u32(F_WANTED, 4096), MAX_CHUNK)
            chunk = data[state:state + wanted]
            entry[2] = state + len(chunk)
            reply.set(m2.RAW, F_DATA, chunk)
            reply.set_bool(F_LAST, entry[2] >= len(data))
            return reply
        raise ServiceError(consts.ERROR_NOTALLOWED, "wrong command for this handle")


class RowTable:
    """A table of packed rows.  A fetch answers the rows from the index given
    as the first query argument (0 without one), at most 61440 bytes."""

    def __init__(self, table_id, row_size=OUTAGE_ROW):
        self.table_id = table_id
        self.row_size = row_size
        self.rows = []

    def fetch(self, msg):
        args = msg.u32s(FIELD_DB_ARGS, [])
        start = args[0] if args else 0
        per_page = DB_PAGE_BYTES // self.row_size
        page = self.rows[start:start + per_page]
        reply = m2.Message()
        reply.set(m2.RAW, FIELD_DB_ROWS, b"".join(page))
        reply.set_u32(FIELD_DB_ROW_COUNT, len(page))
        return reply


def outage_row(*columns):
    """A 24-byte outage row: six u32 columns, big-endian."""
    if len(columns) != 6:
        raise ValueError("an outage row has six columns")
    return struct.pack(">6I", *columns)


def resolve(store, msg):
    """Resolver: names of an address from the devices' DNS names."""
    addr = msg.u32(4)
    if addr is None:
        raise ServiceError(consts.ERROR_MISSING, "no address")
    names = []
    for oid, obj in _devices_with(store, addr):
        names += obj.get(m2.STRING_ARRAY, 0x101F41, [])
    reply = m2.Message()
    reply.set(m2.STRING_ARRAY, 5, names)
    reply.set_u32s(6, [addr] if names else [])
    return reply


def object_name(store, msg):
    addr = msg.u32(3)
    if addr is None:
        raise ServiceError(consts.ERROR_MISSING, "no address")
    for oid, obj in _devices_with(store, addr):
        return m2.Message().set_string(consts.STD_NAME, obj.string(consts.STD_NAME, ""))
    raise ServiceError(consts.ERROR_UNKNOWNID, "no object with this address")


def _devices_with(store, addr):
    lst = store.lists.get(15)
    if lst is None:
        return
    for oid in lst.order:
        obj = lst.objects[oid]
        if addr in obj.u32s(0x101F40, []):
            yield oid, obj
