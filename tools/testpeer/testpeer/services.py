"""Smaller server services: the file store [72, 1], packed-row tables
([103, table], kept in db.py); SNMP and the address name lookups live in
snmp.py.

Everything is kept in memory; remote file names are only keys, so no
request can reach the host's files.
"""

from . import consts, m2
from . import charts, db, devicecmds, discovery, edits, filetrans, jobs, probe, router, servicecmds
from . import snmpwalk, spectral, terminal, tooltips
from .db import (DB_PAGE_BYTES, DB_RESET, FIELD_DB_ARGS, FIELD_DB_QUERY,  # noqa: F401
                 FIELD_DB_ROW_COUNT, FIELD_DB_ROWS, OUTAGE_ROW, OUTAGE_TABLE, RowTable, outage_row,
                 CMD_REMOVE_RESOLVED, remove_resolved)
from .snmp import (OBJECT_NAME_PATH, RESOLVER_PATH, SNMP_PATH, SnmpAgents,  # noqa: F401
                   object_name, resolve, through_agent)

FILES_PATH = (72, 1)

FILE_OPEN_WRITE, FILE_WRITE, FILE_OPEN_READ, FILE_READ, FILE_CLOSE = 1, 2, 3, 4, 5
F_PATH, F_WANTED, F_DATA, F_LAST, F_SIZE = 1, 2, 5, 6, 14
MAX_CHUNK = 32768

# Control operations of the services kept in modules of their own: op -> function(server, request).
CONTROL_OPS = {
    **db.CONTROL_OPS,
    **discovery.CONTROL_OPS,
    **filetrans.CONTROL_OPS,
    **edits.CONTROL_OPS,
    **probe.CONTROL_OPS,
    **snmpwalk.CONTROL_OPS,
    **router.CONTROL_OPS,
    **terminal.CONTROL_OPS,
    **jobs.CONTROL_OPS,
    **tooltips.CONTROL_OPS,
    **servicecmds.CONTROL_OPS,
    **spectral.CONTROL_OPS,
    **devicecmds.CONTROL_OPS,
    **charts.control_ops(db.CONTROL_OPS),
}


class ServiceError(Exception):
    def __init__(self, errno, text=""):
        super().__init__(text)
        self.errno, self.text = errno, text


FileStore = filetrans.FileStore
