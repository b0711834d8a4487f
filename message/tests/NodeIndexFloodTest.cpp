// Field keys are the peer's choice: a record whose keys were picked to share one run of slots of
// the node index must still parse and compare in linear work. Work is counted in node visits
// (list steps and index probes), never timed.
#include <gtest/gtest.h>

#include "message/Message.h"
#include "message/MessageBody.h"

using namespace ob;

namespace {

void putU32(bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

// The inverse of an odd number modulo 2^32 (Newton's iteration).
uint32_t inverseOdd(uint32_t a) {
  uint32_t x = a;
  for (int i = 0; i < 5; ++i)
    x *= 2 - a * x;
  return x;
}

// `count` distinct string keys whose products with a fixed odd multiplier have bits 7 to 21 (the
// slot bits of an index of up to 32768 slots) in 0..7: a fixed multiplicative index puts them
// all into one run of slots, whatever its size. This is what a peer that knows the multiplier
// can send.
std::vector<uint32_t> keysSharingOneRun(uint32_t multiplier, uint32_t count) {
  uint32_t inverse = inverseOdd(multiplier);
  std::vector<uint32_t> keys;
  for (uint32_t y = 0; keys.size() < count; ++y) {
    uint32_t product = (y & 127) | ((y >> 7) % 8) << 7 | ((y >> 7) / 8) << 22;
    uint32_t key = product * inverse;
    if (kindOf(key) == KIND_STRING && !(key & SHORT_BIT))
      keys.push_back(key);
  }
  return keys;
}

// Each key as an empty string in its short form (5 bytes a field).
bytes record(std::vector<uint32_t> const& keys) {
  bytes flat{'M', '2'};
  for (uint32_t key : keys) {
    putU32(flat, key | SHORT_BIT);
    flat.push_back(0);
  }
  return flat;
}

constexpr uint32_t FIELDS = 10000;
constexpr uint32_t REPEATS = 2000;
// Linear work stays within a small multiple of the field count; the keys below took about 140
// million visits to parse through an index with the fixed multiplier.
constexpr uint64_t LINEAR_BOUND = 16 * uint64_t(FIELDS);

}  // namespace

TEST(NodeIndexFlood, KeysChosenToShareOneRunOfSlotsCostLinearWork) {
  // The multiplier of the 512-bit key filter and the index before: known to every peer.
  std::vector<uint32_t> keys = keysSharingOneRun(0x9E3779B1u, FIELDS);
  bytes flat = record(keys);
  ASSERT_LE(flat.size(), 0xFFFFu) << "one record";

  message a;
  uint64_t before = nodeVisits;
  ASSERT_TRUE(a.parse(flat.data(), flat.size()));
  EXPECT_LT(nodeVisits - before, LINEAR_BOUND) << "parse";
  ASSERT_EQ(a.fieldCount(), FIELDS);
  EXPECT_TRUE(a.has<String>(keys.front() & ID_MASK));
  EXPECT_TRUE(a.has<String>(keys.back() & ID_MASK));

  message b;
  ASSERT_TRUE(b.parse(flat.data(), flat.size()));
  before = nodeVisits;
  EXPECT_TRUE(a == b);
  EXPECT_LT(nodeVisits - before, LINEAR_BOUND) << "operator==";

  // The same keys again with a value: each repeat finds its field through the index.
  bytes twice = flat;
  for (uint32_t i = 0; i < REPEATS; ++i) {
    putU32(twice, keys[i] | SHORT_BIT);
    twice.push_back(1);
    twice.push_back('x');
  }
  ASSERT_LE(twice.size(), 0xFFFFu) << "one record";
  message c;
  before = nodeVisits;
  ASSERT_TRUE(c.parse(twice.data(), twice.size()));
  EXPECT_LT(nodeVisits - before, LINEAR_BOUND) << "parse with repeated keys";
  EXPECT_EQ(c.fieldCount(), FIELDS);
  EXPECT_EQ(c.get<String>(keys[REPEATS - 1] & ID_MASK), string("x"));
  EXPECT_EQ(c.get<String>(keys[REPEATS] & ID_MASK), string());

  message merged = a;
  merged.set<U32>(1, 1);  // a body of its own, then every field of b merged over it
  before = nodeVisits;
  merged.merge(b);
  EXPECT_LT(nodeVisits - before, LINEAR_BOUND) << "merge";
  EXPECT_EQ(merged.fieldCount(), FIELDS + 1);
}
