// Field and value names of the protocol's vocabulary.
#include "message/Names.h"

#include <cstring>

#include "message/Ids.h"
#include "runtime/SignalSafeFormat.h"

namespace ob {

namespace {

// Turns numeric field keys and u32 values into text by writing into a buffer the caller supplies;
// the overloads returning a string wrap those writers with a stack buffer. A key is split into a
// namespace and a number, and the number is the position in one of these tables, so an entry
// inserted in the middle would rename all that follow it. Null entries hold the place of numbers
// without a name. Where no name is found, the number itself is written, so there is output for
// unknown input too.
char const* const sysNames[] = {
    nullptr,          "SYS_TO",     "SYS_FROM",  "SYS_TYPE",     "SYS_STATUS",  "SYS_REPLYEXP",
    "SYS_REQID",      "SYS_CMD",    "SYS_ERRNO", "SYS_ERRSTR",   "SYS_USER",    "SYS_POLICY",
    nullptr,          "SYS_CTRL",   nullptr,     "SYS_CTRL_ARG", "SYS_USER_ID", "SYS_NOTIFYCMD",
    "SYS_ORIGINATOR", "SYS_RADDR6", nullptr,     nullptr,        "SYS_DREASON",
};

char const* const stdNames[] = {
    nullptr,       "STD_ID",        "STD_OBJS",     "STD_GETALLID",      "STD_GETALLNO", "STD_NEXTID",
    "STD_UNDOID",  "STD_DYNAMIC",   "STD_INACTIVE", "STD_DESCR",         "STD_DISABLED", "STD_FINISHED",
    "STD_FILTER",  "STD_PRESET",    "STD_PAGENO",   "STD_PAGE",          "STD_NAME",     "STD_INTERVAL",
    "STD_VERSION", "STD_DEAD",      "STD_COUNT",    "STD_GETALL_COOKIE", "STD_QUERY",    "STD_QUERY_OP",
    "STD_MAXOBJS", "STD_OBJ_COUNT", "STD_CLASS",    "STD_SNMP_QUERY",
};

char const* const cmdNames[] = {
    "CMD_NOOP",      "CMD_GETPOLICIES", "CMD_GETOBJ",       "CMD_SETOBJ",   "CMD_GETALL", "CMD_ADDOBJ",
    "CMD_REMOVEOBJ", "CMD_MOVEOBJ",     "CMD_SETFORM",      nullptr,        nullptr,      "CMD_NOTIFY",
    nullptr,         "CMD_GET",         "CMD_SET",          "CMD_START",    "CMD_POLL",   "CMD_CANCEL",
    "CMD_SUBSCRIBE", "CMD_UNSUBSCRIBE", "CMD_DISCONNECTED", "CMD_GETCOUNT", "CMD_RESET",
};

char const* const errorNames[] = {
    "ERROR_OK",      "ERROR_UNKNOWN",       "ERROR_BRKPATH", "ERROR_NOTIMP",  "ERROR_UNKNOWNID",
    "ERROR_MISSING", "ERROR_FAILED",        "ERROR_EXISTS",  nullptr,         "ERROR_NOTALLOWED",
    "ERROR_TOOBIG",  "ERROR_UNKNOWNNEXTID", "ERROR_BUSY",    "ERROR_TIMEOUT", "ERROR_TOOMUCH",
};

// N is deduced from the table, so the bound follows when a table grows. A gap and an index past
// the end both give null, which callers take as "no name".
template <size_t N>
char const* lookup(char const* const (&table)[N], uint32_t index) {
  return index < N ? table[index] : nullptr;
}

char const* valueName(uint32_t id, uint32_t value) {
  switch (id) {
    case SYS_TYPE:
      return value == TYPE_REQUEST ? "TYPE_REQUEST" : value == TYPE_REPLY ? "TYPE_REPLY" : nullptr;
    case SYS_STATUS:
      return value == STATUS_OK ? "STATUS_OK" : value == STATUS_ERROR ? "STATUS_ERROR" : nullptr;
    case SYS_DREASON:
      return value == DREASON_DISCONNECTED ? "DREASON_DISCONNECTED"
             : value == DREASON_CRASHED    ? "DREASON_CRASHED"
                                           : nullptr;
    case SYS_CMD:
      // The namespace must match first, or number 2 of another namespace would be shown as
      // CMD_GETOBJ.
      return (value & 0xFFFF0000) == NS_STD ? lookup(cmdNames, value & 0xFFFF) : nullptr;
    case SYS_ERRNO:
      // Success is matched by its whole value. Below, a standard-namespace value whose low half is
      // zero is refused, since it would otherwise pick up the name at position 0, ERROR_OK.
      if (value == ERROR_OK)
        return errorNames[0];
      return (value & 0xFFFF0000) == NS_STD && (value & 0xFFFF) ? lookup(errorNames, value & 0xFFFF)
                                                                : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

unsigned fieldName(uint32_t key, char* out) {
  uint32_t id = key & 0xFFFFFF;
  uint32_t ns = id & 0xFF0000;
  uint32_t number = id & 0xFFFF;
  char const* name = ns == NS_SYS   ? lookup(sysNames, number)
                     : ns == NS_STD ? lookup(stdNames, number)
                                    : nullptr;
  // Formatted by hand: the crash handler names fields too, and printf is not signal-safe.
  if (name)
    return copyText(out, 32, name);
  // Namespace zero gets no prefix: key 7 gives "7".
  if (ns == 0)
    return formatSigned(out, int(number));
  // Standard and system numbers get here only when their table had no name: system number 12 gives
  // "sys::12".
  if (ns == NS_ZORV || ns == NS_LOCAL || ns == NS_STD || ns == NS_SYS) {
    unsigned n = copyText(out, 32,
                          ns == NS_ZORV    ? "zorv::"
                          : ns == NS_LOCAL ? "local::"
                          : ns == NS_STD   ? "std::"
                                           : "sys::");
    return n + formatSigned(out + n, int(number));
  }
  // The namespace is printed unshifted, so id 0x020005 gives "131072::5". The longest such text,
  // "16711680::65535", has 15 characters and fits the 32 bytes.
  unsigned n = formatSigned(out, int(ns));
  n += copyText(out + n, 3, "::");
  return n + formatSigned(out + n, int(number));
}

string fieldName(uint32_t key) {
  char buf[32];
  unsigned n = fieldName(key, buf);
  return string(buf, n);
}

unsigned valueText(uint32_t key, uint32_t value, char* out) {
  if (char const* name = valueName(key & 0xFFFFFF, value))
    return copyText(out, 80, name);
  // "-1 0xffffffff 255.255.255.255": the address is the value's four bytes in memory order, as
  // the wire holds IPv4 addresses.
  unsigned char const* b = reinterpret_cast<unsigned char const*>(&value);
  unsigned n = formatSigned(out, int(value));
  n += copyText(out + n, 4, " 0x");
  n += formatHex(out + n, value);
  for (unsigned i = 0; i < 4; ++i) {
    out[n++] = i == 0 ? ' ' : '.';
    n += formatUnsigned(out + n, b[i]);
  }
  return n;
}

string valueText(uint32_t key, uint32_t value) {
  char buf[80];
  unsigned n = valueText(key, value, buf);
  return string(buf, n);
}

}  // namespace ob
