// Outage rows to and from their packed big-endian form.
#include "common/db/OutageRow.h"

#include "runtime/ByteOrder.h"

uint32_t unpackOutageRow(uint8_t const* in, uint32_t size, uint32_t (&columns)[OUTAGE_COLUMNS]) {
  if (!in || size < OUTAGE_ROW_SIZE)
    return 0;
  // The length was checked once above: column 5 ends at byte 24, so no load passes size.
  for (uint32_t i = 0; i < OUTAGE_COLUMNS; ++i)
    columns[i] = loadBe32(in + 4 * i);
  return OUTAGE_ROW_SIZE;
}

uint32_t packOutageRow(uint32_t const (&columns)[OUTAGE_COLUMNS], uint8_t* out, uint32_t size) {
  if (!out || size < OUTAGE_ROW_SIZE)
    return 0;
  // Column 3 lands in bytes 12 to 15, where unpackOutageRow reads it back.
  for (uint32_t i = 0; i < OUTAGE_COLUMNS; ++i)
    storeBe32(out + 4 * i, columns[i]);
  return OUTAGE_ROW_SIZE;
}
