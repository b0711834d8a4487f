// OutageRecord: the outage row object over its packed form.
#include "common/db/OutageRecord.h"

OutageRecord::OutageRecord() : columns{noId, noId, noId, 0, 0, 0} {}

uint32_t OutageRecord::toBytes(uint8_t* out, uint32_t size) const {
  return packOutageRow(columns, out, size);
}

uint32_t OutageRecord::fromBytes(uint8_t const* in, uint32_t size) {
  return unpackOutageRow(in, size, columns);
}
