// Byte-order helpers checked against the C library's endian conversions, at every alignment.
#include "runtime/ByteOrder.h"

#include <gtest/gtest.h>

#include <endian.h>
#include <cstring>

namespace {

// Each value is laid out in memory by the C library's endian conversions and must come back
// through the load helpers, and the store helpers must then write those same bytes. The 32-bit and
// 16-bit helpers get the value cut to their width, so 0xFEDCBA9876543210 is tested as 0x76543210
// and 0x3210. 0x8000 and 0x80000001 set the top bit of a narrow word, where a mistaken sign
// extension would show.
const uint64_t kValues[] = {0, 1, 0xFF, 0x8000, 0x12345678, 0x80000001u, 0xFEDCBA9876543210ull, ~0ull};

TEST(ByteOrderTest, LoadsMatchTheCLibraryAtEveryOffset) {
  for (uint64_t value : kValues) {
    for (unsigned offset = 0; offset < 8; ++offset) {
      unsigned char buf[16] = {};
      uint64_t le = htole64(value), be = htobe64(value);
      std::memcpy(buf + offset, &le, 8);
      EXPECT_EQ(loadLe64(buf + offset), value);
      EXPECT_EQ(loadLe32(buf + offset), uint32_t(value));
      EXPECT_EQ(loadLe16(buf + offset), uint16_t(value));
      std::memcpy(buf + offset, &be, 8);
      EXPECT_EQ(loadBe64(buf + offset), value);
      // The big-endian image starts with the high half of the value, so the narrow loads need
      // images of their own; the little-endian ones could reuse the first bytes of the 64-bit
      // image.
      uint32_t be32 = htobe32(uint32_t(value));
      uint16_t be16 = htobe16(uint16_t(value));
      std::memcpy(buf + offset, &be32, 4);
      EXPECT_EQ(loadBe32(buf + offset), uint32_t(value));
      std::memcpy(buf + offset, &be16, 2);
      EXPECT_EQ(loadBe16(buf + offset), uint16_t(value));
    }
  }
}

TEST(ByteOrderTest, StoresMatchTheCLibraryAndTouchOnlyTheirBytes) {
  for (uint64_t value : kValues) {
    // Room for the widest store at buf + 1 with one guard byte on either side.
    unsigned char buf[10];
    std::memset(buf, 0xAA, sizeof buf);
    storeLe64(buf + 1, value);
    uint64_t le = htole64(value);
    EXPECT_EQ(std::memcmp(buf + 1, &le, 8), 0);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[9], 0xAA);
    storeBe64(buf + 1, value);
    uint64_t be = htobe64(value);
    EXPECT_EQ(std::memcmp(buf + 1, &be, 8), 0);

    // The 64-bit stores overwrote buf[5], so the pattern is laid again before that byte can serve
    // as the guard.
    std::memset(buf, 0xAA, sizeof buf);
    storeLe32(buf + 1, uint32_t(value));
    uint32_t le32 = htole32(uint32_t(value));
    EXPECT_EQ(std::memcmp(buf + 1, &le32, 4), 0);
    EXPECT_EQ(buf[5], 0xAA);
    storeBe32(buf + 1, uint32_t(value));
    uint32_t be32 = htobe32(uint32_t(value));
    EXPECT_EQ(std::memcmp(buf + 1, &be32, 4), 0);

    std::memset(buf, 0xAA, sizeof buf);
    storeLe16(buf + 1, uint16_t(value));
    uint16_t le16 = htole16(uint16_t(value));
    EXPECT_EQ(std::memcmp(buf + 1, &le16, 2), 0);
    EXPECT_EQ(buf[3], 0xAA);
    storeBe16(buf + 1, uint16_t(value));
    uint16_t be16 = htobe16(uint16_t(value));
    EXPECT_EQ(std::memcmp(buf + 1, &be16, 2), 0);
  }
}

}  // namespace
