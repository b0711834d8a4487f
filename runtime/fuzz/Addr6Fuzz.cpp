// Fuzz entry for the IPv6 text parser against inet_pton: what both take reads to the same bytes,
// what inet_pton takes we take too (but for the full form with a dotted tail, which we leave to
// "::"), and our text form reads back to the same address.
#include <arpa/inet.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/Addr6.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 128)
    return 0;
  std::string text(reinterpret_cast<char const*>(data), size);
  addr6 ours;
  bool ok = ours.parse(text.data(), unsigned(text.size()));
  // inet_pton reads up to the NUL, as parse does.
  unsigned char reference[16];
  bool refOk = inet_pton(AF_INET6, text.c_str(), reference) == 1;
  std::string upToNul(text.c_str());
  bool fullFormDotted = upToNul.find('.') != std::string::npos && upToNul.find("::") == std::string::npos;
  bool longGroup = false;
  for (size_t i = 0, run = 0; i < upToNul.size(); ++i) {
    run = std::isxdigit(static_cast<unsigned char>(upToNul[i])) ? run + 1 : 0;
    longGroup = longGroup || run > 4;
  }
  if (ok && refOk && std::memcmp(ours.bytes(), reference, 16) != 0)
    std::abort();
  if (refOk && !ok && !fullFormDotted)
    std::abort();
  if (ok && !refOk && !longGroup)
    std::abort();
  if (ok) {
    char out[addr6::textSize];
    unsigned n = ours.format(out, false);
    addr6 back;
    if (!back.parse(out, n) || !(back == ours))
      std::abort();
  }
  return 0;
}
