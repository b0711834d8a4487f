// Hostile shapes of the flat form: many fields in one record and deep nesting. Work is counted in
// node visits (list steps and index probes), never timed.
#include <gtest/gtest.h>

#include "message/Message.h"
#include "message/MessageBody.h"
#include "runtime/StringBuf.h"

using namespace ob;

namespace {

constexpr uint32_t MANY = 13000;

void putU32(bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

// MANY empty string fields in their short form: 65 KB, the most fields one record can hold.
bytes manyEmptyStrings(uint32_t firstId) {
  bytes out{'M', '2'};
  for (uint32_t i = 0; i < MANY; ++i) {
    putU32(out, storageKey(KIND_STRING, firstId + i) | SHORT_BIT);
    out.push_back(0);
  }
  return out;
}

// `levels` messages each nesting the next in its long form; the innermost holds one u32.
bytes nested(uint32_t levels, uint32_t innermost) {
  bytes flat{'M', '2'};
  putU32(flat, storageKey(KIND_U32, 1));
  putU32(flat, innermost);
  for (uint32_t i = 0; i < levels; ++i) {
    bytes outer{'M', '2'};
    putU32(outer, storageKey(KIND_MESSAGE, 2));
    outer.push_back(uint8_t(flat.size()));
    outer.push_back(uint8_t(flat.size() >> 8));
    for (unsigned char c : flat)
      outer.push_back(c);
    flat = outer;
  }
  return flat;
}

message parsed(bytes const& flat) {
  message m;
  EXPECT_TRUE(m.parse(flat.data(), flat.size()));
  return m;
}

// A linear operation on MANY fields stays within a small multiple of MANY; the quadratic list
// search it replaces took about MANY * MANY / 2 = 84 million.
constexpr uint64_t LINEAR_BOUND = 8 * MANY;

}  // namespace

TEST(MessageLimits, ManyFieldsParseInLinearNodeVisits) {
  bytes flat = manyEmptyStrings(0x100000);
  ASSERT_EQ(flat.size(), 2 + 5 * MANY);
  message m;
  uint64_t before = nodeVisits;
  ASSERT_TRUE(m.parse(flat.data(), flat.size()));
  EXPECT_LT(nodeVisits - before, LINEAR_BOUND);
  EXPECT_EQ(m.fieldCount(), MANY);
  EXPECT_TRUE(m.has<String>(0x100000));
  EXPECT_TRUE(m.has<String>(0x100000 + MANY - 1));

  // A repeated key still finds the field it overwrites.
  bytes twice = flat;
  putU32(twice, storageKey(KIND_STRING, 0x100007) | SHORT_BIT);
  twice.push_back(1);
  twice.push_back('x');
  message again;
  ASSERT_TRUE(again.parse(twice.data(), twice.size()));
  EXPECT_EQ(again.fieldCount(), MANY);
  EXPECT_EQ(again.get<String>(0x100007), string("x"));
}

TEST(MessageLimits, WholeMessageOperationsOnManyFieldsAreLinear) {
  message a = parsed(manyEmptyStrings(0x100000));
  message b = parsed(manyEmptyStrings(0x100000));
  // Half of c overlaps a, half is new.
  message c = parsed(manyEmptyStrings(0x100000 + MANY / 2));
  struct Step {
    char const* what;
    void (*run)(message& a, message& b, message& c);
  } const steps[] = {
      {"operator==", [](message& a, message& b, message&) { EXPECT_TRUE(a == b); }},
      {"contains", [](message& a, message& b, message&) { EXPECT_TRUE(a.contains(b)); }},
      {"equalKeys",
       [](message& a, message&, message& c) { EXPECT_EQ(message::equalKeys(a, c).size(), MANY / 2); }},
      {"merge",
       [](message& a, message&, message& c) {
         message m = a;
         m.merge(c);
         EXPECT_EQ(m.fieldCount(), MANY + MANY / 2);
       }},
      {"subtract",
       [](message& a, message&, message& c) {
         message m = a;
         m.subtract(c);
         EXPECT_EQ(m.fieldCount(), MANY / 2);
       }},
      {"eraseMatching",
       [](message& a, message&, message&) {
         message m = a;
         m.eraseMatching(storageKey(KIND_STRING, 0), KIND_MASK);
         EXPECT_EQ(m.fieldCount(), 0u);
       }},
  };
  for (auto const& s : steps) {
    uint64_t before = nodeVisits;
    s.run(a, b, c);
    EXPECT_LT(nodeVisits - before, LINEAR_BOUND) << s.what;
  }
}

TEST(MessageLimits, SubtractingAMessageFromItselfEmptiesIt) {
  message m = parsed(manyEmptyStrings(0x100000));
  m.set<U32>(5, 500);
  m.set<Bool>(6, true);
  m.subtract(m);
  EXPECT_EQ(m.fieldCount(), 0u);
}

TEST(MessageLimits, DeepNestingIsDumpedAndComparedToABoundedDepth) {
  // 8,000 levels fit one record; followed all the way they dumped hundreds of megabytes.
  bytes deep = nested(8000, 7);
  ASSERT_LE(deep.size(), 0xFFFFu);
  message m = parsed(deep);

  ostringstream os;
  m.dump(os);
  string text = os.str();
  EXPECT_LT(text.size(), 200000u);
  EXPECT_NE(std::string(text.data(), text.size()).find("nested deeper than the dump follows"),
            std::string::npos);

  // Two records that differ only at the bottom: past the bound they compare by bytes, so they
  // differ, and the comparison stops at the bound instead of following 8,000 levels.
  message other = parsed(nested(8000, 8));
  uint64_t before = nodeVisits;
  EXPECT_FALSE(m == other);
  EXPECT_LT(nodeVisits - before, 4 * uint64_t(MAX_NESTING));

  // Within the bound, nested messages still compare by content.
  EXPECT_TRUE(parsed(nested(MAX_NESTING - 1, 7)) == parsed(nested(MAX_NESTING - 1, 7)));
  EXPECT_FALSE(parsed(nested(MAX_NESTING - 1, 7)) == parsed(nested(MAX_NESTING - 1, 8)));
}

TEST(MessageLimits, KeysThatDifferInBit25AreTwoFields) {
  bytes flat{'M', '2'};
  putU32(flat, storageKey(KIND_U32, 0x100001) | SHORT_BIT);
  flat.push_back(1);
  putU32(flat, storageKey(KIND_U32, 0x100001) | RAWTAIL_BIT | SHORT_BIT);
  flat.push_back(2);
  message m = parsed(flat);
  EXPECT_EQ(m.fieldCount(), 2u);
  EXPECT_EQ(m.get<U32>(0x100001), 1u);
  EXPECT_EQ(m.get<U32>(0x100001 | RAWTAIL_BIT), 2u);
  // And both come back from the flat form.
  message back = parsed(m.flatten());
  EXPECT_TRUE(back == m);
}
