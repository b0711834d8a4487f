// OutageRecord: one row of the server's outage history (table 18): six u32 columns, packed as
// 24 bytes, each column 32-bit big-endian. The object id is the client's own numbering and is not
// part of the record.
#pragma once

#include <cstdint>

#include "common/db/DBObject.h"
#include "common/db/OutageRow.h"

class OutageRecord : public DBObject {
 public:
  // A new row: 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0.
  OutageRecord();

  uint32_t packedSize() const override { return OUTAGE_ROW_SIZE; }
  uint32_t toBytes(uint8_t* out, uint32_t size) const override;
  // Reads the columns from the first 24 bytes and answers 24; with fewer bytes answers 0 and
  // changes nothing.
  [[nodiscard]] uint32_t fromBytes(uint8_t const* in, uint32_t size);

  // Columns 0 to 5; the first and fourth (0 and 3) identify a row in change and removal notices.
  uint32_t columns[OUTAGE_COLUMNS];

 protected:
  ~OutageRecord() override = default;
};
