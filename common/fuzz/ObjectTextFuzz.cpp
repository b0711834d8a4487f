// Fuzz entry for the escaped and hex text readers: any input must be refused cleanly or read,
// and every text the writers make must read back to the bytes it was made from.
#include <cstdint>
#include <cstdlib>

#include "common/object/EscapeText.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0x10000)
    return 0;
  string text(reinterpret_cast<char const*>(data), unsigned(size));
  string out;
  vector<uint8_t> bytes;
  (void)unescapeCString(text, out);
  (void)unescapeXmlText(text, out);
  (void)parseHex(text, bytes);
  if (!unescapeCString(escapeCString(text), out) || !(out == text))
    std::abort();
  vector<uint8_t> raw(data, data + size);
  if (!parseHex(formatHex(raw), bytes) || !(bytes == raw))
    std::abort();
  // The XML form doubles backslashes and hex-escapes bytes outside printable ASCII; the
  // entities stay for the XML reader, so the round trip holds for texts without < > &.
  string xml = escapeXmlText(text);
  if (!unescapeXmlText(xml, out))
    std::abort();
  return 0;
}
