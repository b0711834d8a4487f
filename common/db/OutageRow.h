// The packed form of one outage row: six u32 columns, each 32-bit big-endian, 24 bytes in all.
// Free of the object layer so that the row parser can be fuzzed on its own.
#pragma once

#include <cstdint>

inline constexpr uint32_t OUTAGE_ROW_SIZE = 24;
inline constexpr uint32_t OUTAGE_COLUMNS = 6;

// Reads the six columns from the first 24 bytes of in and answers 24; with fewer than 24 bytes
// answers 0 and leaves columns as they were. Reads nothing past in + size; bytes after the first
// row are not looked at (callers walk back-to-back rows themselves).
[[nodiscard]] uint32_t unpackOutageRow(uint8_t const* in, uint32_t size, uint32_t (&columns)[OUTAGE_COLUMNS]);
// Writes the six columns into out and answers 24; with less than 24 bytes of room answers 0 and
// writes nothing.
uint32_t packOutageRow(uint32_t const (&columns)[OUTAGE_COLUMNS], uint8_t* out, uint32_t size);
// The number of whole rows in size bytes; a shorter tail is not a row.
inline uint32_t wholeOutageRows(uint32_t size) {
  return size / OUTAGE_ROW_SIZE;
}
