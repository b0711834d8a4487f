// Entry lists written from the command line (see Commands.h).
#include "installer/package/PackageFormat.h"

#include "Commands.h"

#include <cstdlib>
#include <cstring>

namespace {

// One "NAME[:MIN[:MAX[:PREF]]]" into the 32 bytes of an entry.
bool entryBytes(const char* first, const char* last, uint8_t out[kEntrySize]) {
  // Zeroed first, so a name under 16 bytes is zero-padded and numbers left out read as 0.
  memset(out, 0, kEntrySize);
  const char* colon = static_cast<const char*>(memchr(first, ':', size_t(last - first)));
  const char* nameEnd = colon ? colon : last;
  if (nameEnd == first || nameEnd - first > long(kNameSize))
    return false;
  memcpy(out, first, size_t(nameEnd - first));
  // "foo:1:2:3" puts 1 at byte 16, 2 at 24 and 3 at 28; bytes 20 to 23 stay zero.
  const unsigned offsets[] = {16, 24, 28};
  const char* p = nameEnd;
  for (unsigned field = 0; p < last && field < 3; ++field) {
    ++p;  // the colon
    char number[32];
    const char* end = static_cast<const char*>(memchr(p, ':', size_t(last - p)));
    if (!end)
      end = last;
    // An empty field fails, so "foo:" and "foo::2" are refused; the longest number taken has 31
    // characters.
    if (end == p || end - p >= long(sizeof number))
      return false;
    memcpy(number, p, size_t(end - p));
    number[end - p] = 0;
    char* stop;
    const long long value = strtoll(number, &stop, 0);
    if (*stop)
      return false;
    storeLe32(out + offsets[field], uint32_t(value));
    p = end;
  }
  // A fourth number leaves p short of last, so "foo:1:2:3:4" fails here.
  return p == last;
}

}  // namespace

bool entryListData(const char* spec, string& out) {
  if (*spec != '%')
    return false;
  ++spec;
  uint8_t count[2];
  // Room for the count, which is known only after the loop; "%" alone yields just these two bytes,
  // both zero.
  out.assign(2, '\0');
  unsigned n = 0;
  while (*spec) {
    const char* end = strchr(spec, ',');
    if (!end)
      end = spec + strlen(spec);
    uint8_t entry[kEntrySize];
    if (!entryBytes(spec, end, entry))
      return false;
    out.append(reinterpret_cast<const char*>(entry), kEntrySize);
    ++n;
    spec = *end ? end + 1 : end;
  }
  storeLe16(count, uint16_t(n));
  out[0] = char(count[0]);
  out[1] = char(count[1]);
  return true;
}
