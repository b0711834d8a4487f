// Fuzz entry for the settings record's two flat forms: any input reads or fails within bounds;
// what reads, written again in the same form, reads back to an equal record, or is refused as a
// whole when an entry does not fit the form.
#include <cstdint>
#include <cstdlib>

#include "base/OldMessage.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0x20000)
    return 0;
  for (bool compact : {false, true}) {
    OldMessage m;
    bool ok = compact ? m.unflattenCompact(data, uint32_t(size)) : m.unflatten(data, uint32_t(size));
    if (!ok)
      continue;
    uint32_t length = compact ? m.compactLength() : m.length();
    vector<unsigned char> out(length ? length : 1);
    int n = compact ? m.flattenCompact(out.data(), length) : m.flatten(out.data(), length);
    if (n < 0)
      continue;
    OldMessage back;
    bool again =
        compact ? back.unflattenCompact(out.data(), uint32_t(n)) : back.unflatten(out.data(), uint32_t(n));
    if ((n > 0 && !again) || !(back == m))
      std::abort();
  }
  return 0;
}
