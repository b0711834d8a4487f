// InterferenceList: the records of a scan's interferer arrays and their texts.
#include "client/tools/spectral/InterferenceList.h"

#include <algorithm>
#include <cstdio>

namespace spectral {

namespace {
// Turns four parallel arrays into interferer records and gives out the range and text of the
// record under the cursor. Each scan with records replaces the whole list and rewinds the cursor.
// Reading past the end, or from an empty list, gives noChartRange and an empty string.
constexpr uint32_t narrowestKhz = 5000;
}

ChartRange InterferenceList::range() const {
  if (atEnd())
    return noChartRange;
  Interferer const& r = records_[cursor_];
  // Converted before multiplying: 5000000 kHz is 5000000000 Hz, too large for 32 bits.
  return ChartRange{double(r.from) * 1000, double(r.to) * 1000};
}

string InterferenceList::typeName(uint32_t type) {
  static char const* const names[] = {"Bluetooth headset",
                                      "Bluetooth stereo",
                                      "Cordless phone",
                                      "Microwave oven",
                                      "CWA",
                                      "Video bridge",
                                      "WiFi"};
  // The type is the index into the names, so their order matters; 7 and above give "none".
  return type < sizeof names / sizeof names[0] ? string(names[type]) : string("none");
}

string InterferenceList::text() const {
  if (atEnd())
    return string();
  Interferer const& r = records_[cursor_];
  char value[16];
  std::snprintf(value, sizeof value, "%u", r.value);
  return typeName(r.type) + " (" + value + ")";
}

void InterferenceList::setFromScan(vector<uint32_t> const& types, vector<uint32_t> const& values,
                                   vector<uint32_t> const& froms, vector<uint32_t> const& tos) {
  unsigned const n = std::min(std::min(types.size(), values.size()), std::min(froms.size(), tos.size()));
  if (n == 0)
    return;
  vector<Interferer> out;
  for (unsigned i = 0; i < n; ++i) {
    Interferer r{types[i], values[i], froms[i], tos[i]};
    // An inverted range counts as width 0, since the unsigned difference would wrap. With both
    // ends at 2450000, d is 2500 and the record spans 2447500 to 2452500.
    uint64_t const width = r.to > r.from ? uint64_t(r.to) - r.from : 0;
    if (width < narrowestKhz) {
      // Widening stops at 0 and at the top of the 32-bit range instead of wrapping around.
      uint32_t const d = uint32_t((narrowestKhz - width) / 2);
      r.from = r.from > d ? r.from - d : 0;
      r.to = r.to > UINT32_MAX - d ? UINT32_MAX : r.to + d;
    }
    out.push_back(r);
  }
  records_ = static_cast<vector<Interferer>&&>(out);
  // The old position could lie beyond the end of the new list.
  cursor_ = 0;
}

}  // namespace spectral
