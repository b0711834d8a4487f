// MirrorBudget: the text of the lists short of room.
#include "common/mirror/MirrorBudget.h"

#include "base/Text.h"

string MirrorBudget::shortText() const {
  if (!shortLists_)
    return string();
  string limit = limit_ >= (uint64_t(1) << 20) ? formatString("%llu MiB", (unsigned long long)(limit_ >> 20))
                                               : formatString("%llu bytes", (unsigned long long)limit_);
  return formatString("%u %s incomplete: the server's objects passed the client's limit of %s", shortLists_,
                      shortLists_ == 1 ? "list" : "lists", limit.c_str());
}
