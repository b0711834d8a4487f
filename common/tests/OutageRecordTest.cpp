// Outage rows: the packed big-endian form both ways, and reads of malformed input (short or
// missing buffers) that must answer 0 and leave the columns as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/RefPtr.h"
#include "common/db/OutageRecord.h"
#include "common/db/OutageRow.h"

namespace {

TEST(OutageRecord, NewRowHoldsNoIdsAndZeros) {
  ref_ptr<OutageRecord> r = new OutageRecord;
  uint32_t const expected[6] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0};
  EXPECT_EQ(std::memcmp(r->columns, expected, sizeof expected), 0);
  EXPECT_EQ(r->packedSize(), 24u);
  EXPECT_EQ(r->getId(), BaseObject::noId);
}

TEST(OutageRecord, PacksBigEndianAndReadsBack) {
  struct Case {
    uint32_t columns[6];
    std::vector<uint8_t> bytes;
  };
  Case const cases[] = {
      {{1, 2, 3, 4, 5, 6}, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6}},
      {{0xFFFFFFFF, 0x80000000, 0x01020304, 0, 0xA0B0C0D0, 0x7F},
       {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,    0,    0,    1, 2, 3, 4,
        0,    0,    0,    0,    0xA0, 0xB0, 0xC0, 0xD0, 0, 0, 0, 0x7F}},
  };
  for (Case const& c : cases) {
    ref_ptr<OutageRecord> r = new OutageRecord;
    std::memcpy(r->columns, c.columns, sizeof c.columns);
    // Exactly the record's room, on the heap, so that ASan sees any write past it.
    std::unique_ptr<uint8_t[]> out(new uint8_t[24]);
    ASSERT_EQ(r->toBytes(out.get(), 24), 24u);
    EXPECT_EQ(std::vector<uint8_t>(out.get(), out.get() + 24), c.bytes);
    ref_ptr<OutageRecord> back = new OutageRecord;
    ASSERT_EQ(back->fromBytes(out.get(), 24), 24u);
    EXPECT_EQ(std::memcmp(back->columns, c.columns, sizeof c.columns), 0);
  }
}

TEST(OutageRecord, ShortRoomWritesNothing) {
  ref_ptr<OutageRecord> r = new OutageRecord;
  std::vector<uint8_t> out(23, 0xAA);
  EXPECT_EQ(r->toBytes(out.data(), 23), 0u);
  EXPECT_EQ(out, std::vector<uint8_t>(23, 0xAA));
  EXPECT_EQ(r->toBytes(nullptr, 24), 0u);
}

TEST(OutageRecord, MalformedInputIsRefusedAndChangesNothing) {
  uint32_t const before[6] = {11, 12, 13, 14, 15, 16};
  for (uint32_t size : {0u, 1u, 4u, 12u, 20u, 23u}) {
    SCOPED_TRACE(size);
    // An exact-size copy: a read of the missing bytes is an ASan report.
    std::unique_ptr<uint8_t[]> in(new uint8_t[size ? size : 1]);
    std::memset(in.get(), 0x5A, size ? size : 1);
    ref_ptr<OutageRecord> r = new OutageRecord;
    std::memcpy(r->columns, before, sizeof before);
    EXPECT_EQ(r->fromBytes(in.get(), size), 0u);
    EXPECT_EQ(std::memcmp(r->columns, before, sizeof before), 0);
  }
  ref_ptr<OutageRecord> r = new OutageRecord;
  EXPECT_EQ(r->fromBytes(nullptr, 24), 0u);
  // Bytes past the first row are not part of it.
  std::vector<uint8_t> longer(30, 0);
  longer[3] = 9;
  EXPECT_EQ(r->fromBytes(longer.data(), 30), 24u);
  EXPECT_EQ(r->columns[0], 9u);
}

TEST(OutageRecord, WholeRowsOfABlock) {
  EXPECT_EQ(wholeOutageRows(0), 0u);
  EXPECT_EQ(wholeOutageRows(23), 0u);
  EXPECT_EQ(wholeOutageRows(24), 1u);
  EXPECT_EQ(wholeOutageRows(47), 1u);
  EXPECT_EQ(wholeOutageRows(61440), 2560u);
}

}  // namespace
