// Reply status and error texts.
#include "message/ReplyStatus.h"

#include <cstdio>

namespace ob {

namespace {
// Indexed by the low 16 bits of an NS_STD code, so the order matters; the last index, 14, is the
// bound tested in errorText.
char const* const stdErrorTexts[] = {
    "no error", "unknown error",  "broken path", "not implemented", "unknown id",      "missing fields",
    "failed",   "already exists", "???",         "not allowed",     "message too big", "unknown next id",
    "busy",     "timeout",        "too much",
};
}

bool isErrorReply(message const& reply, uint32_t* code, string* text) {
  // A reply without SYS_STATUS counts as success.
  if (reply.get<U32>(SYS_STATUS, STATUS_OK) != STATUS_ERROR)
    return false;
  if (code)
    *code = reply.get<U32>(SYS_ERRNO, ERROR_UNKNOWN);
  if (text)
    *text = reply.get<String>(SYS_ERRSTR);
  return true;
}

string replyErrorText(message const& reply) {
  // Left unset unless isErrorReply returns true, so it is read only after that check.
  uint32_t code;
  string text;
  if (!isErrorReply(reply, &code, &text))
    return string("ok");
  return errorText(code, text);
}

string errorText(uint32_t code, string const& text) {
  uint32_t n = code & 0xFFFF;
  char buf[64];
  if (!text.empty()) {
    // Only the suffix goes through the fixed buffer, so a long server text is not cut.
    std::snprintf(buf, sizeof buf, " (%u)", n);
    return text + buf;
  }
  uint32_t ns = code & 0xFFFF0000;
  char const* word = ns == NS_LOCAL ? "local"
                     : ns == NS_STD ? "std"
                     : ns == NS_SYS ? "sys"
                     : ns == 0      ? "global"
                                    : "undefined";
  // In NS_STD, n = 13 gives "std failure: timeout (13)", while n = 15 is past the table and gives
  // "std failure: 15".
  if (ns == NS_STD && n <= 14)
    std::snprintf(buf, sizeof buf, "%s failure: %s (%u)", word, stdErrorTexts[n], n);
  else
    std::snprintf(buf, sizeof buf, "%s failure: %u", word, n);
  return string(buf);
}

void makeErrorReply(message& msg, uint32_t code, string const& text) {
  // Drops every field set before, so anything to be kept must be set after this call.
  msg = message();
  msg.set<U32>(SYS_STATUS, STATUS_ERROR);
  msg.set<U32>(SYS_ERRNO, code);
  if (!text.empty())
    msg.set<String>(SYS_ERRSTR, text);
}

}  // namespace ob
