"""Smaller server services: the file store [72, 1], packed-row tables
([103, table], kept in db.py); SNMP and the address name lookups live in
snmp.py.

Everything is kept in memory; remote file names are only keys, so no
request can reach the host's files.
"""

from . import consts, m2
from . import db
from .db import (DB_PAGE_BYTES, DB_RESET, FIELD_DB_ARGS, FIELD_DB_QUERY,  # noqa: F401
                 FIELD_DB_ROW_COUNT, FIELD_DB_ROWS, OUTAGE_ROW, OUTAGE_TABLE, RowTable, outage_row)
from .snmp import (OBJECT_NAME_PATH, RESOLVER_PATH, SNMP_PATH, SnmpAgents,  # noqa: F401
                   object_name, resolve, through_agent)

FILES_PATH = (72, 1)

FILE_OPEN_WRITE, FILE_WRITE, FILE_OPEN_READ, FILE_READ, FILE_CLOSE = 1, 2, 3, 4, 5
F_PATH, F_WANTED, F_DATA, F_LAST, F_SIZE = 1, 2, 5, 6, 14
MAX_CHUNK = 32768

# Control operations of the services kept in modules of their own: op -> function(server, request).
CONTROL_OPS = {**db.CONTROL_OPS}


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
