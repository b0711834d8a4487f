// Fuzz entry for the SNMP texts: the lenient OID reader and its print, typed OID texts with and
// without a name walk, TimeTicks, and display hints over octets and integers. Texts the readers
// accept must survive their own print and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/snmp/Oid.h"
#include "common/snmp/text/DisplayHint.h"
#include "common/snmp/text/OidText.h"
#include "common/snmp/text/TimeTicks.h"

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

// A walk that knows one name per level: "n<k>" is the number k below any node.
class ToyWalk final : public OidNameWalk {
 public:
  void number(uint32_t) override {}
  bool name(char const* text, unsigned length, uint32_t& part) override {
    if (length < 2 || length > 4 || text[0] != 'n')
      return false;
    part = 0;
    for (unsigned i = 1; i < length; ++i) {
      if (text[i] < '0' || text[i] > '9')
        return false;
      part = part * 10 + uint32_t(text[i] - '0');
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 4096)
    return 0;
  // An exact-size heap copy, so that a read past the end is caught.
  char* copy = static_cast<char*>(std::malloc(size ? size : 1));
  std::memcpy(copy, data, size);
  string text(copy, unsigned(size));

  Oid lenient = Oid::parse(copy, size);
  check(Oid::parse(lenient.toString()) == lenient);

  for (bool withWalk : {false, true}) {
    ToyWalk walk;
    Oid typed;
    if (readOidText(copy, unsigned(size), withWalk ? &walk : nullptr, typed)) {
      check(typed.parts.size() <= MAX_OID_TEXT_PARTS);
      Oid again;
      string printed = typed.toString();
      check(readOidText(printed.data(), printed.size(), nullptr, again) && again == typed);
    }
  }

  uint32_t ticks = 0;
  if (parseTimeTicks(text, ticks)) {
    uint32_t again = 1;
    check(parseTimeTicks(formatTimeTicks(ticks), again) && again == ticks);
  } else {
    check(ticks == 0);
  }

  // The first byte splits the input into a hint and the octets it shapes.
  if (size > 0) {
    unsigned hintLength = uint8_t(copy[0]) % size;
    string hint(copy + 1, hintLength < size - 1 ? hintLength : unsigned(size - 1));
    unsigned used = 1 + hint.size();
    unsigned char* octets = static_cast<unsigned char*>(std::malloc(size - used + 1));
    std::memcpy(octets, copy + used, size - used);
    string shown = formatOctetsByHint(hint, octets, unsigned(size - used));
    // A repeated item may consume no octets: at most 255 of them, two characters each, per octet.
    check(shown.size() <= 520 * (size - used) + 2);
    uint32_t value = 0;
    std::memcpy(&value, octets, size - used < 4 ? size - used : 4);
    (void)formatIntegerByHint(hint, value, true);
    (void)formatIntegerByHint(hint, value, false);
    std::free(octets);
  }
  std::free(copy);
  return 0;
}
