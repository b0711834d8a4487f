"""Protocol vocabulary of the monitoring server: field ids, commands, error codes.

Ids are 24 bits: namespace in bits 23-16 (0xFF sys, 0xFE std, 0xFD local,
0x10 object fields, 0 plain numbers), number in bits 15-0.
"""

# Routing and request bookkeeping (namespace 0xFF).
SYS_TO = 0xFF0001
SYS_FROM = 0xFF0002
SYS_TYPE = 0xFF0003
SYS_STATUS = 0xFF0004
SYS_REPLYEXP = 0xFF0005
SYS_REQID = 0xFF0006
SYS_CMD = 0xFF0007
SYS_ERRNO = 0xFF0008
SYS_ERRSTR = 0xFF0009
SYS_USER = 0xFF000A
SYS_POLICY = 0xFF000B
SYS_CTRL = 0xFF000D
SYS_CTRL_ARG = 0xFF000F
SYS_USER_ID = 0xFF0010
SYS_NOTIFYCMD = 0xFF0011
SYS_ORIGINATOR = 0xFF0012
SYS_RADDR6 = 0xFF0013
SYS_DREASON = 0xFF0016

TYPE_REQUEST = 1
TYPE_REPLY = 2
STATUS_OK = 1
STATUS_ERROR = 2

BADID = 0xFFFFFFFF

_STD_NAMES = [
    "STD_ID", "STD_OBJS", "STD_GETALLID", "STD_GETALLNO", "STD_NEXTID",
    "STD_UNDOID", "STD_DYNAMIC", "STD_INACTIVE", "STD_DESCR", "STD_DISABLED",
    "STD_FINISHED", "STD_FILTER", "STD_PRESET", "STD_PAGENO", "STD_PAGE",
    "STD_NAME", "STD_INTERVAL", "STD_VERSION", "STD_DEAD", "STD_COUNT",
    "STD_GETALL_COOKIE", "STD_QUERY", "STD_QUERY_OP", "STD_MAXOBJS",
    "STD_OBJ_COUNT", "STD_CLASS", "STD_SNMP_QUERY",
]
for _i, _n in enumerate(_STD_NAMES):
    globals()[_n] = 0xFE0001 + _i

CMD_NOOP = 0xFE0000
CMD_GETPOLICIES = 0xFE0001
CMD_GETOBJ = 0xFE0002
CMD_SETOBJ = 0xFE0003
CMD_GETALL = 0xFE0004
CMD_ADDOBJ = 0xFE0005
CMD_REMOVEOBJ = 0xFE0006
CMD_MOVEOBJ = 0xFE0007
CMD_SETFORM = 0xFE0008
CMD_NOTIFY = 0xFE000B
CMD_GET = 0xFE000D
CMD_SET = 0xFE000E
CMD_START = 0xFE000F
CMD_POLL = 0xFE0010
CMD_CANCEL = 0xFE0011
CMD_SUBSCRIBE = 0xFE0012
CMD_UNSUBSCRIBE = 0xFE0013
CMD_DISCONNECTED = 0xFE0014
CMD_GETCOUNT = 0xFE0015
CMD_RESET = 0xFE0016

ERROR_OK = 0
ERROR_UNKNOWN = 0xFE0001
ERROR_BRKPATH = 0xFE0002
ERROR_NOTIMP = 0xFE0003
ERROR_UNKNOWNID = 0xFE0004
ERROR_MISSING = 0xFE0005
ERROR_FAILED = 0xFE0006
ERROR_EXISTS = 0xFE0007
ERROR_NOTALLOWED = 0xFE0009
ERROR_TOOBIG = 0xFE000A
ERROR_UNKNOWNNEXTID = 0xFE000B
ERROR_BUSY = 0xFE000C
ERROR_TIMEOUT = 0xFE000D
ERROR_TOOMUCH = 0xFE000E

# Object-field ids the client sends outside the per-type tables.
FIELD_COMMAND_FLAG = 0x1003EA
FIELD_BATCH_ID = 0x1003EF
FIELD_BATCH_DONE = 0x1003F0
FIELD_BATCH_COPY = 0x1003F1
FIELD_BATCH_PASTE = 0x1003F2
FIELD_PASTE_TARGET = 0x100411
FIELD_LOGIN_PANEL = 0x10040C
FIELD_LIST_TYPE = 0x1007D0
FIELD_LIST_ORDERED = 0x1007D1

# Fixed paths and fields of the session.
LOGIN_PATH = (13, 4)
LOGIN_CMD = 1
LOGIN_USER = 1
LOGIN_PASSWORD = 3
LOGIN_FIELD7 = 7
VERSION_PATH = (24, 2)
VERSION_FIELD = 22
SETTINGS_PATH = (103, 100)
SETTINGS_ENABLED = 1
SETTINGS_DIR = 2
SETTINGS_STATUS = 3
SETTINGS_RUNID = 4
ROOT_LIST = 1
LISTS = 103
PANEL_LOGIN_CMD = 3
PANEL_LIST = 59
UNDO_CMD = 10
REDO_CMD = 11
BATCH_PART = 14
BATCH_BEGIN = 15
BATCH_END = 16

MAX_MSG_LEN = 0xFFFF

SYS_NAMES = {
    SYS_TO: "SYS_TO", SYS_FROM: "SYS_FROM", SYS_TYPE: "SYS_TYPE",
    SYS_STATUS: "SYS_STATUS", SYS_REPLYEXP: "SYS_REPLYEXP", SYS_REQID: "SYS_REQID",
    SYS_CMD: "SYS_CMD", SYS_ERRNO: "SYS_ERRNO", SYS_ERRSTR: "SYS_ERRSTR",
    SYS_USER: "SYS_USER", SYS_POLICY: "SYS_POLICY", SYS_CTRL: "SYS_CTRL",
    SYS_CTRL_ARG: "SYS_CTRL_ARG", SYS_USER_ID: "SYS_USER_ID",
    SYS_NOTIFYCMD: "SYS_NOTIFYCMD", SYS_ORIGINATOR: "SYS_ORIGINATOR",
    SYS_RADDR6: "SYS_RADDR6", SYS_DREASON: "SYS_DREASON",
}
STD_NAMES = {0xFE0001 + i: n for i, n in enumerate(_STD_NAMES)}
CMD_NAMES = {v: k for k, v in globals().items() if k.startswith("CMD_") and isinstance(v, int)}
ERROR_NAMES = {v: k for k, v in globals().items() if k.startswith("ERROR_") and isinstance(v, int)}

_ERROR_TEXTS = [
    "no error", "unknown error", "broken path", "not implemented", "unknown id",
    "missing fields", "failed", "already exists", "???", "not allowed",
    "message too big", "unknown next id", "busy", "timeout", "too much",
]


def field_name(fid):
    """Name of a field id for logs: the sys/std name, else namespace::number."""
    fid &= 0xFFFFFF
    if fid in SYS_NAMES:
        return SYS_NAMES[fid]
    if fid in STD_NAMES:
        return STD_NAMES[fid]
    ns, num = fid >> 16, fid & 0xFFFF
    prefix = {0: "", 0x10: "zorv::", 0xFD: "local::", 0xFE: "std::", 0xFF: "sys::"}
    if ns in prefix:
        return "%s%d" % (prefix[ns], num)
    return "%d::%d" % (fid & 0xFF0000, num)


def error_text(code, text=""):
    """The text a client shows for an error code and optional server text."""
    n = code & 0xFFFF
    if text:
        return "%s (%d)" % (text, n)
    ns = code >> 16
    word = {0xFD: "local", 0xFE: "std", 0xFF: "sys"}.get(ns)
    if word is None:
        word = "global" if code <= 0xFFFF else "undefined"
    if ns == 0xFE and n <= 14:
        return "%s failure: %s (%d)" % (word, _ERROR_TEXTS[n], n)
    return "%s failure: %d" % (word, n)
