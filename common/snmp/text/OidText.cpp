// readOidText: the component loop of typed OID texts.
#include "common/snmp/text/OidText.h"

#include <cstring>

bool readOidText(char const* text, unsigned length, OidNameWalk* walk, Oid& oid) {
  char const* p = text;
  char const* end = text + length;
  if (p == end)
    return true;
  for (;;) {
    char const* dot = static_cast<char const*>(std::memchr(p, '.', size_t(end - p)));
    char const* stop = dot ? dot : end;
    if (stop == p)
      return false;  // an empty component: a leading, doubled or trailing "."
    bool digits = true;
    uint64_t number = 0;
    for (char const* q = p; q < stop && digits; ++q) {
      if (*q < '0' || *q > '9')
        digits = false;
      else if ((number = number * 10 + uint64_t(*q - '0')) > 0xFFFFFFFFu)
        return false;  // a part beyond 32 bits would come back as another number
    }
    uint32_t part = uint32_t(number);
    if (digits) {
      if (walk)
        walk->number(part);
    } else if (!walk || !walk->name(p, unsigned(stop - p), part)) {
      return false;
    }
    oid.parts.push_back(part);
    if (oid.parts.size() > MAX_OID_TEXT_PARTS)
      return false;
    if (!dot)
      return true;
    p = dot + 1;
    if (p == end)
      return false;
  }
}
