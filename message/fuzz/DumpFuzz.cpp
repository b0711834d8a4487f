// Fuzz entry for the crash handler's dump of nested messages: the input is held as a nested
// message and dumped into a fixed buffer, which reads it in place. Nothing may be read outside the
// input, nothing allocated, and the text must stay within the buffer.
#include <cstdint>
#include <cstdlib>

#include "message/DumpWriter.h"
#include "message/Message.h"
#include "runtime/Alloc.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0xFFFF)
    return 0;
  ob::message m;
  m.set<ob::Message>(0x100001, ob::bytes(data, data + size));
  m.set<ob::MessageArray>(0x100002,
                          {ob::bytes(data, data + size / 2), ob::bytes(data + size / 2, data + size)});
  // A buffer large enough that most inputs are walked to their end with text written all along.
  static char text[1 << 18];
  ob::DumpWriter w(text, sizeof text);
  AllocProbe probe;
  m.dump(w);
  if (probe.allocs() != 0 || probe.reallocs() != 0)
    std::abort();
  // Texts may hold NUL bytes: the end is the writer's length, always followed by a NUL.
  if (w.length() >= sizeof text || text[w.length()] != 0)
    std::abort();
  return 0;
}
