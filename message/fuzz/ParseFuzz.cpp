// Fuzz entry for the flat-form reader: every mode must fail cleanly or give a message whose own
// flat form reads back to an equal message, the same on a second reading; the dump must stay
// within its buffer.
#include <cstdint>
#include <cstdlib>

#include "message/DumpWriter.h"
#include "message/Message.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0x20000)
    return 0;
  for (ob::ParseMode mode : {ob::ParseMode::Normal, ob::ParseMode::KeepRawTail, ob::ParseMode::NoMark}) {
    ob::message m;
    bool ok = m.parse(data, uint32_t(size), mode);
    // Read again, the record may take the shorter way a repeated shape allows (the one before
    // it may have too, with the previous input's shape): the reading must not change.
    ob::message again;
    if (again.parse(data, uint32_t(size), mode) != ok || again.flatten() != m.flatten() || !(again == m))
      std::abort();
    char text[512];
    ob::DumpWriter w(text, sizeof text);
    m.dump(w);
    if (!ok)
      continue;
    ob::bytes flat = m.flatten();
    ob::message back;
    if (!back.parse(flat.data(), flat.size()) || !(back == m))
      std::abort();
    ob::message copy = m;
    copy.subtract(back);
    if (copy.fieldCount() != 0)
      std::abort();
  }
  return 0;
}
