// Fuzz entry for table index parsing: byte 0 picks the syntax, byte 1 the size bounds (none,
// fixed, a range), the rest are the index components (4 bytes each, little-endian). Columns take
// their values in turn; a failed take must leave the index as it was and a good one may only
// shorten it by what the value holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/snmpwalk/SnmpTableIndex.h"

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 2)
    return 0;
  uint32_t syntax = data[0] % 18;
  vector<uint32_t> ranges;
  if (data[1] % 3 == 1) {
    ranges.push_back(data[1] / 3);
    ranges.push_back(data[1] / 3);
  } else if (data[1] % 3 == 2) {
    ranges.push_back(0);
    ranges.push_back(data[1]);
  }
  vector<uint32_t> index;
  for (size_t at = 2; at + 4 <= size; at += 4) {
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    index.push_back(v);
  }
  for (int column = 0; column < 8; ++column) {
    vector<uint32_t> before = index;
    SnmpCell cell;
    if (!takeSnmpIndex(syntax, ranges, index, cell)) {
      check(index == before && cell.kind == SnmpCell::empty);
      break;
    }
    check(index.size() <= before.size());
    size_t taken = before.size() - index.size();
    check(cell.parts.size() <= taken && cell.text.size() <= taken && cell.parts.size() <= 128);
    for (size_t i = 0; i < index.size(); ++i)
      check(index[i] == before[taken + i]);
    if (taken == 0)
      break;
  }
  return 0;
}
