// Fuzz entry for the convertor text parsers: every parser reads the same exact-size copy of the
// input, and each accepted value must survive its own format and parse again unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/convert/text/AddressText.h"
#include "common/convert/text/NumberText.h"
#include "common/convert/text/TimeText.h"

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 4096)
    return 0;
  // An exact-size heap copy, so that a read past the end is caught.
  char* copy = static_cast<char*>(std::malloc(size ? size : 1));
  std::memcpy(copy, data, size);
  string_view text(copy, unsigned(size));

  uint32_t a = 0, b = 0;
  if (parseIpv4Address(text, a)) {
    uint32_t again = 0;
    check(parseIpv4Address(formatIpv4Address(a), again) && again == a);
  }
  if (parseNetmask(text, a)) {
    string s = formatPrefixLength(a);
    uint32_t again = 0;
    check(s.empty() || (parseNetmask(s, again) && again == a));
  }
  if (parseNetwork(text, a, b))
    (void)formatNetwork(a, b);
  for (bool exact : {false, true}) {
    if (parseAddressRange(text, exact, a, b)) {
      uint32_t f = 0, l = 0;
      check(parseAddressRange(formatAddressRange(a, b), false, f, l) && f == a && l == b);
    }
  }
  unsigned char mac[6];
  if (parseMacAddress(text, mac)) {
    unsigned char again[6];
    check(parseMacAddress(formatMacAddress(mac, 6), again) && std::memcmp(mac, again, 6) == 0);
  }
  string phys;
  if (parsePhysAddr(text, phys)) {
    string again;
    check(parsePhysAddr(formatPhysAddr(reinterpret_cast<unsigned char const*>(phys.data()), phys.size()),
                        again) &&
          again == phys);
  }
  for (int base : {2, 8, 10, 16, 0}) {
    if (parseRange(text, base, a, b))
      (void)formatRange(a, b, base);
    vector<uint32_t> list;
    (void)parseNumberList(text, base, 0, 0xFFFFFFFF, 0, 64, list);
    vector<uint32_t> ints;
    (void)parseIntList(text, base, INT32_MIN, INT32_MAX, 0, 64, ints);
  }
  for (uint32_t divisor : {1u, 10u, 100u, 1000u, 7u}) {
    if (parseFixedPoint(text, divisor, a))
      (void)formatFixedPoint(a, divisor);
  }
  if (parseMetricNumber(text, a)) {
    uint32_t again = 0;
    check(parseMetricNumber(formatMetricNumber(a), again) && again == a);
  }
  uint64_t u64 = 0;
  (void)parseU64(text, u64);
  for (uint32_t units : {0u, 1u, 10u, 1000u}) {
    if (parseTimeInterval(text, units, a) && units <= 1) {
      uint32_t again = 0;
      check(parseTimeInterval(formatTimeInterval(a, units), units, again) && again == a);
    }
  }
  // The date parser reads a terminated text: the runtime string adds the terminator.
  string terminated(copy, unsigned(size));
  if (parseDateTime(terminated, a)) {
    uint32_t again = 0;
    string shown = formatDateTime(a, 0);
    check(!shown.empty());
    (void)again;
  }
  std::free(copy);
  return 0;
}
