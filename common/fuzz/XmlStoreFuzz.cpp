// Fuzz target: any bytes as a clipboard document. The store must never crash or read outside
// the text, must hand out no record once it reports an error, and every record it hands out
// names its type.
#include <cstdint>
#include <cstdlib>

#include "common/object/EscapeText.h"
#include "common/xml/XmlStore.h"
#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  // The store's refusals are logged; keep them out of the fuzzer's output.
  static stringbuf sink;
  static bool redirected = (cout.rdbuf(&sink), true);
  (void)redirected;
  sink.str(string());

  string text(reinterpret_cast<char const*>(data), unsigned(size));
  ref_ptr<XmlStore> store = xmlStoreFromText(text, 1u << 16);
  OldMessage record;
  unsigned records = 0;
  while (store->next(record)) {
    ++records;
    if (!record.find(xmlTypeNameKey))
      std::abort();
    record.forEach([](string const&, string const& value) {
      string out;
      (void)unescapeXmlText(value, out);
    });
  }
  if (records && !store->errorText().empty())
    std::abort();
  if (size == 0 && store->errorText().empty())
    std::abort();
  return 0;
}
