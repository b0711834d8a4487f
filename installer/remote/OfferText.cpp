// Parsing of the discovery answer (see OfferText.h).
#include "installer/remote/OfferText.h"

#include <cstring>

namespace installer {

// Cuts the offer line out of a payload by bounded searches: "OFFR\nbox 1\nkeep\n" gives "box 1"
// and sets keep.
bool parseOffer(const char* payload, unsigned length, char* offer, bool& keep) {
  keep = false;
  const char* end = payload + length;
  auto* tagEnd = static_cast<const char*>(memchr(payload, '\n', length));
  if (!tagEnd)
    return false;
  const char* line = tagEnd + 1;
  auto* lineEnd = static_cast<const char*>(memchr(line, '\n', size_t(end - line)));
  if (!lineEnd || size_t(lineEnd - line) > offerLineMax)
    return false;
  memcpy(offer, line, size_t(lineEnd - line));
  offer[lineEnd - line] = 0;
  const char* next = lineEnd + 1;
  // The length is tested first, so memcmp stays within the payload.
  keep = end - next >= 5 && memcmp(next, "keep\n", 5) == 0;
  return true;
}

}  // namespace installer
