// The protocol's vocabulary: field ids of the "sys" and "std" namespaces, command, error and
// status codes. A field id is 24 bits: namespace in bits 23-16, number in bits 15-0.
#pragma once

#include <cstdint>

namespace ob {

// Holds nothing but compile-time numbers, and they fall into two groups: field ids (SYS_ and
// STD_), which say where a value sits in a message, and values put into such fields (TYPE_,
// STATUS_, DREASON_, CMD_ and ERROR_). storageKey in message/Kinds.h ORs a field id with a kind to
// get the key a message stores the field under. STD_, CMD_ and ERROR_ numbers overlap: 0xFE0001 is
// STD_ID, CMD_GETPOLICIES and ERROR_UNKNOWN, so a bare number means something only together with
// the field it came from. BADID has bits set above bit 23, so it equals no 24-bit id.
inline constexpr uint32_t BADID = 0xFFFFFFFF;

// Namespaces (bits 23-16 of an id).
inline constexpr uint32_t NS_SYS = 0xFF0000;
// Compare the whole namespace byte after masking with 0xFF0000. A single-bit test does not tell
// namespaces apart: NS_STD & NS_SYS gives 0xFE0000, not zero.
inline constexpr uint32_t NS_STD = 0xFE0000;
inline constexpr uint32_t NS_LOCAL = 0xFD0000;
inline constexpr uint32_t NS_ZORV = 0x100000;

inline constexpr uint32_t SYS_TO = 0xFF0001;
inline constexpr uint32_t SYS_FROM = 0xFF0002;
inline constexpr uint32_t SYS_TYPE = 0xFF0003;
inline constexpr uint32_t SYS_STATUS = 0xFF0004;
inline constexpr uint32_t SYS_REPLYEXP = 0xFF0005;
// Read as a U32, this field has the storage key 0x08000000 | 0xFF0006 = 0x08FF0006. The same id
// under another kind is a different key, hence a separate field.
inline constexpr uint32_t SYS_REQID = 0xFF0006;
inline constexpr uint32_t SYS_CMD = 0xFF0007;
inline constexpr uint32_t SYS_ERRNO = 0xFF0008;
inline constexpr uint32_t SYS_ERRSTR = 0xFF0009;
inline constexpr uint32_t SYS_USER = 0xFF000A;
inline constexpr uint32_t SYS_POLICY = 0xFF000B;
// The numbers skip 0xC and 0xE here, so an id cannot be worked out from its place in the list.
inline constexpr uint32_t SYS_CTRL = 0xFF000D;
inline constexpr uint32_t SYS_CTRL_ARG = 0xFF000F;
inline constexpr uint32_t SYS_USER_ID = 0xFF0010;
inline constexpr uint32_t SYS_NOTIFYCMD = 0xFF0011;
inline constexpr uint32_t SYS_ORIGINATOR = 0xFF0012;
inline constexpr uint32_t SYS_RADDR6 = 0xFF0013;
inline constexpr uint32_t SYS_DREASON = 0xFF0016;

inline constexpr uint32_t TYPE_REQUEST = 1;
inline constexpr uint32_t TYPE_REPLY = 2;
inline constexpr uint32_t STATUS_OK = 1;
inline constexpr uint32_t STATUS_ERROR = 2;
// Zero is a real reason here, unlike TYPE_ and STATUS_, which start at 1. A missing field and this
// value must therefore be told apart by presence.
inline constexpr uint32_t DREASON_DISCONNECTED = 0;
inline constexpr uint32_t DREASON_CRASHED = 1;

inline constexpr uint32_t STD_ID = 0xFE0001;
inline constexpr uint32_t STD_OBJS = 0xFE0002;
inline constexpr uint32_t STD_GETALLID = 0xFE0003;
inline constexpr uint32_t STD_GETALLNO = 0xFE0004;
inline constexpr uint32_t STD_NEXTID = 0xFE0005;
inline constexpr uint32_t STD_UNDOID = 0xFE0006;
inline constexpr uint32_t STD_DYNAMIC = 0xFE0007;
inline constexpr uint32_t STD_INACTIVE = 0xFE0008;
inline constexpr uint32_t STD_DESCR = 0xFE0009;
inline constexpr uint32_t STD_DISABLED = 0xFE000A;
inline constexpr uint32_t STD_FINISHED = 0xFE000B;
inline constexpr uint32_t STD_FILTER = 0xFE000C;
inline constexpr uint32_t STD_PRESET = 0xFE000D;
inline constexpr uint32_t STD_PAGENO = 0xFE000E;
inline constexpr uint32_t STD_PAGE = 0xFE000F;
inline constexpr uint32_t STD_NAME = 0xFE0010;
inline constexpr uint32_t STD_INTERVAL = 0xFE0011;
inline constexpr uint32_t STD_VERSION = 0xFE0012;
inline constexpr uint32_t STD_DEAD = 0xFE0013;
inline constexpr uint32_t STD_COUNT = 0xFE0014;
inline constexpr uint32_t STD_GETALL_COOKIE = 0xFE0015;
inline constexpr uint32_t STD_QUERY = 0xFE0016;
inline constexpr uint32_t STD_QUERY_OP = 0xFE0017;
inline constexpr uint32_t STD_MAXOBJS = 0xFE0018;
inline constexpr uint32_t STD_OBJ_COUNT = 0xFE0019;
inline constexpr uint32_t STD_CLASS = 0xFE001A;
inline constexpr uint32_t STD_SNMP_QUERY = 0xFE001B;

// Equal to NS_STD and not zero, so a command field that holds 0 does not read as this command.
inline constexpr uint32_t CMD_NOOP = 0xFE0000;
inline constexpr uint32_t CMD_GETPOLICIES = 0xFE0001;
inline constexpr uint32_t CMD_GETOBJ = 0xFE0002;
inline constexpr uint32_t CMD_SETOBJ = 0xFE0003;
inline constexpr uint32_t CMD_GETALL = 0xFE0004;
inline constexpr uint32_t CMD_ADDOBJ = 0xFE0005;
inline constexpr uint32_t CMD_REMOVEOBJ = 0xFE0006;
inline constexpr uint32_t CMD_MOVEOBJ = 0xFE0007;
inline constexpr uint32_t CMD_SETFORM = 0xFE0008;
inline constexpr uint32_t CMD_NOTIFY = 0xFE000B;
inline constexpr uint32_t CMD_GET = 0xFE000D;
inline constexpr uint32_t CMD_SET = 0xFE000E;
inline constexpr uint32_t CMD_START = 0xFE000F;
inline constexpr uint32_t CMD_POLL = 0xFE0010;
inline constexpr uint32_t CMD_CANCEL = 0xFE0011;
inline constexpr uint32_t CMD_SUBSCRIBE = 0xFE0012;
inline constexpr uint32_t CMD_UNSUBSCRIBE = 0xFE0013;
inline constexpr uint32_t CMD_DISCONNECTED = 0xFE0014;
inline constexpr uint32_t CMD_GETCOUNT = 0xFE0015;
inline constexpr uint32_t CMD_RESET = 0xFE0016;

// The one error code without namespace bits: success is plain zero and the failures below are
// nonzero.
inline constexpr uint32_t ERROR_OK = 0;
inline constexpr uint32_t ERROR_UNKNOWN = 0xFE0001;
inline constexpr uint32_t ERROR_BRKPATH = 0xFE0002;
inline constexpr uint32_t ERROR_NOTIMP = 0xFE0003;
inline constexpr uint32_t ERROR_UNKNOWNID = 0xFE0004;
inline constexpr uint32_t ERROR_MISSING = 0xFE0005;
inline constexpr uint32_t ERROR_FAILED = 0xFE0006;
inline constexpr uint32_t ERROR_EXISTS = 0xFE0007;
inline constexpr uint32_t ERROR_NOTALLOWED = 0xFE0009;
inline constexpr uint32_t ERROR_TOOBIG = 0xFE000A;
inline constexpr uint32_t ERROR_UNKNOWNNEXTID = 0xFE000B;
inline constexpr uint32_t ERROR_BUSY = 0xFE000C;
inline constexpr uint32_t ERROR_TIMEOUT = 0xFE000D;
inline constexpr uint32_t ERROR_TOOMUCH = 0xFE000E;

// The largest flat message that is sent.
inline constexpr uint32_t MAX_MSG_LEN = 0xFFFF;

}  // namespace ob
