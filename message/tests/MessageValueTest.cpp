// Message values: typed access, copy-on-write sharing, comparisons and whole-message edits.
#include <gtest/gtest.h>

#include <cstring>

#include "message/Message.h"
#include "runtime/Alloc.h"

using namespace ob;

namespace {
constexpr uint32_t F1 = 0x100001, F2 = 0x100002, F3 = 0x100003;
}

TEST(MessageValue, EmptyMessageReadsDefaultsAndAllocatesNothing) {
  AllocProbe probe;
  {
    message a, b(a), c;
    c = b;
    EXPECT_EQ(a.fieldCount(), 0u);
    EXPECT_FALSE(a.get<Bool>(F1));
    EXPECT_EQ(a.get<U32>(F1), 0u);
    EXPECT_EQ(a.get<U64>(F1), 0u);
    EXPECT_TRUE(a.get<String>(F1).empty());
    EXPECT_EQ(a.get<U32Array>(F1).size(), 0u);
    EXPECT_TRUE(a == c);
    EXPECT_EQ(a.get<U32>(F1, 7), 7u);
  }
  EXPECT_EQ(probe.live(), 0);
}

// Lookup goes by id and kind together, so setting a String under F1 neither replaces nor converts
// the U32 there. Erasing one kind leaves the others under that id in place.
TEST(MessageValue, OneIdMayHoldOneFieldPerKind) {
  message m;
  m.set<U32>(F1, 5);
  m.set<String>(F1, string("five"));
  m.set<Bool>(F1, true);
  EXPECT_EQ(m.fieldCount(), 3u);
  EXPECT_EQ(m.get<U32>(F1), 5u);
  EXPECT_EQ(m.get<String>(F1), string("five"));
  EXPECT_TRUE(m.erase<String>(F1));
  EXPECT_FALSE(m.has<String>(F1));
  EXPECT_TRUE(m.has<U32>(F1));
}

TEST(MessageValue, WritesToACopyLeaveTheOriginalAlone) {
  message a;
  a.set<U32>(F1, 1);
  message b = a;
  EXPECT_TRUE(a.sharesBodyWith(b));
  b.set<U32>(F1, 2);
  EXPECT_FALSE(a.sharesBodyWith(b));
  EXPECT_EQ(a.get<U32>(F1), 1u);
  EXPECT_EQ(b.get<U32>(F1), 2u);
}

TEST(MessageValue, ParsedOrReferencedBodiesAreCopiedAtOnce) {
  message src;
  src.set<U32>(F1, 1);
  message parsed(src.flatten());
  message copy = parsed;
  EXPECT_FALSE(copy.sharesBodyWith(parsed));

  message m;
  // ref creates the missing field as an empty list and returns a reference into m's body. A write
  // through that reference passes no message method that could separate two bodies, so copying m
  // has to do it beforehand.
  vector<uint32_t>& list = m.ref<U32Array>(F2);
  message snapshot = m;
  list.push_back(9);  // a write through the reference must not reach the earlier copy
  EXPECT_EQ(snapshot.count<U32Array>(F2), 0u);
  EXPECT_EQ(m.count<U32Array>(F2), 1u);
}

// One bool is kept without a table, so the pointer stays null until a second id arrives. The first
// value must move along with it, or F1 would read false afterwards.
TEST(MessageValue, SecondBoolMovesBothIntoTheTable) {
  message m;
  m.set<Bool>(F1, true);
  EXPECT_EQ(m.body().boolTable, nullptr);
  m.set<Bool>(F2, false);
  ASSERT_NE(m.body().boolTable, nullptr);
  EXPECT_TRUE(m.get<Bool>(F1));
  // has and get answer different questions for a bool: F2 is present with the value false, which
  // get alone cannot tell from an absent field.
  EXPECT_TRUE(m.has<Bool>(F2));
  EXPECT_FALSE(m.get<Bool>(F2));
  EXPECT_EQ(m.fieldCount(), 2u);
}

TEST(MessageValue, U32TableGrowsAtTheSixthFieldAndReusesDeletedSlots) {
  message m;
  for (uint32_t i = 1; i <= 5; ++i)
    m.set<U32>(0x100000 + i, i);
  // Five fields fit in 11 slots and the sixth doubles them to 22. A key's slot follows from its
  // remainder by the capacity, so growing has to place the fields anew; the loop below reads all
  // six back.
  EXPECT_EQ(m.body().u32s.capacity(), 11u);
  m.set<U32>(0x100006, 6);
  EXPECT_EQ(m.body().u32s.capacity(), 22u);
  for (uint32_t i = 1; i <= 6; ++i)
    EXPECT_EQ(m.get<U32>(0x100000 + i), i);
  EXPECT_TRUE(m.erase<U32>(0x100003));
  EXPECT_FALSE(m.has<U32>(0x100003));
  // Adding the capacity, 22, keeps the remainder, so this key starts probing at the slot 0x100003
  // started at. The count returns to six: five left after the erase, plus this one.
  m.set<U32>(0x100003 + 22, 9);  // probes over the deleted slot and takes it
  EXPECT_EQ(m.get<U32>(0x100003 + 22), 9u);
  EXPECT_EQ(m.fieldCount(), 6u);
}

TEST(MessageValue, EqualityIgnoresOrderAndComparesNestedMessagesByContent) {
  message a, b;
  a.set<U32>(F1, 1);
  a.set<String>(F2, string("x"));
  b.set<String>(F2, string("x"));
  b.set<U32>(F1, 1);
  EXPECT_TRUE(a == b);

  message inner1, inner2;
  inner1.set<U32>(F1, 1);
  inner1.set<U32>(F2, 2);
  inner2.set<U32>(F2, 2);
  inner2.set<U32>(F1, 1);
  inner2.set<U32>(F3, 0);
  inner2.erase<U32>(F3);  // same fields, different slot history and so maybe other bytes
  message x, y;
  x.setMessage(F3, inner1);
  y.setMessage(F3, inner2);
  EXPECT_TRUE(x == y);
  y.setMessage(F3, message());
  EXPECT_FALSE(x == y);
}

TEST(MessageValue, ContainsSubtractMerge) {
  message a;
  a.set<U32>(F1, 1);
  a.set<String>(F2, string("two"));
  a.set<Bool>(F3, true);
  message part;
  part.set<U32>(F1, 1);
  EXPECT_TRUE(a.contains(part));
  part.set<U32>(F1, 2);
  EXPECT_FALSE(a.contains(part));

  // self and a share one body here, so the argument's fields are the very ones being removed.
  // subtract must empty self without touching a, which is used again below.
  message self = a;
  self.subtract(a);
  EXPECT_EQ(self.fieldCount(), 0u);

  message b;
  b.set<U32>(F1, 1);
  b.set<String>(F2, string("changed"));
  message c = a;
  c.subtract(b);  // only fields with equal values go
  EXPECT_FALSE(c.has<U32>(F1));
  EXPECT_TRUE(c.has<String>(F2));

  message fresh;
  fresh.merge(a);
  EXPECT_TRUE(fresh.sharesBodyWith(a));
  message d;
  // U32 F1 is in both messages and takes b's value, 9 becoming 1. U64 F2 and String F2 differ in
  // kind, so both remain.
  d.set<U32>(F1, 9);
  d.set<U64>(F2, 3);
  d.merge(b);
  EXPECT_EQ(d.get<U32>(F1), 1u);
  EXPECT_EQ(d.get<String>(F2), string("changed"));
  EXPECT_EQ(d.get<U64>(F2), 3u);
}

TEST(MessageValue, EraseMatchingByKindMask) {
  message m;
  m.set<U32>(F1, 1);
  m.set<U32>(F2, 2);
  m.set<String>(F1, string("s"));
  // A field goes when its key under the mask equals the first argument. Both U32 fields match
  // whatever their id, and String F1 stays, which leaves one of three.
  m.eraseMatching(KIND_U32, KIND_MASK);
  EXPECT_EQ(m.fieldCount(), 1u);
  EXPECT_TRUE(m.has<String>(F1));
}

TEST(MessageValue, RandomMessagesSurviveFlattenAndParse) {
  uint32_t seed = 12345;
  // The comma steps the seed first, wrapping at 32 bits, then returns its upper 24 bits, because
  // the low bits of such a generator repeat after short cycles. The fixed start makes a failing
  // round repeatable with the same build.
  auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 8; };
  for (int round = 0; round < 300; ++round) {
    message m;
    int fields = int(next() % 12);
    for (int i = 0; i < fields; ++i) {
      uint32_t id = 0x100000 | (next() % 40);
      switch (next() % 10) {
        case 0:
          m.set<Bool>(id, next() & 1);
          break;
        case 1:
          // Two draws in three stay below 300 and so fall on both sides of 255, the largest value
          // of the one-byte form. The others are multiples of 977, wrapped at 32 bits.
          m.set<U32>(id, next() % 3 ? next() % 300 : next() * 977);
          break;
        case 2:
          m.set<U64>(id, uint64_t(next()) << 20 | next());
          break;
        case 3:
          m.set<String>(id, string(next() % 300, char('a' + next() % 26)));
          break;
        case 4:
          m.set<Raw>(id, bytes(next() % 5, 0xFF));
          break;
        case 5:
          m.set<U32Array>(id, vector<uint32_t>{next(), next()});
          break;
        case 6:
          m.set<StringArray>(id, vector<string>{string("a"), string()});
          break;
        case 7:
          m.set<BoolArray>(id, vector<bool>{true, false});
          break;
        case 8: {
          message inner;
          inner.set<U32>(0x100001, next());
          m.setMessage(id, inner);
          break;
        }
        default:
          m.set<U64Array>(id, vector<uint64_t>{uint64_t(next()) << 33});
          break;
      }
    }
    bytes flat = m.flatten();
    ASSERT_LE(flat.size(), m.flattenedSize());
    message back;
    ASSERT_TRUE(back.parse(flat.data(), flat.size())) << "round " << round;
    ASSERT_TRUE(back == m) << "round " << round;
    message clone = back;  // a deep copy: may list fields in another order, still equal
    ASSERT_TRUE(clone == m);
  }
}

// Adding fields known to be new builds the very message setting them builds: same fields, same
// wire bytes, and a shared body is still copied first.
TEST(MessageValue, AddingNewFieldsBuildsWhatSettingBuilds) {
  auto build = [](bool add, message& m) {
    auto put = [&](auto tag, uint32_t id, auto const& v) {
      using Tag = decltype(tag);
      if (add)
        m.add<Tag>(id, v);
      else
        m.set<Tag>(id, v);
    };
    // Ids repeat from here on, but no pair of kind and id does: add is meant for fields known to
    // be new.
    put(String{}, F1, string("name"));
    put(U32{}, F1, 7u);
    put(Bool{}, F2, true);
    put(U32Array{}, F2, vector<uint32_t>{1, 2});
    put(Raw{}, F3, bytes{1, 2, 3});
    put(U64{}, F3, uint64_t(1) << 40);
    put(StringArray{}, F3, vector<string>{string("a")});
    put(String{}, F2, string());
  };
  message set, added;
  build(false, set);
  build(true, added);
  EXPECT_TRUE(set == added);
  EXPECT_EQ(added.fieldCount(), 8u);
  bytes a = set.flatten(), b = added.flatten();
  // An assertion rather than an expectation, since memcmp below reads a.size() bytes from both
  // buffers.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0);

  message copy = added;
  added.add<String>(0x100009, string("more"));
  EXPECT_FALSE(copy.has<String>(0x100009));
  EXPECT_EQ(added.get<String>(0x100009), string("more"));
}

// A message about to be dropped hands its values over: its own body changes places with the
// receiver, a shared one is copied from and left alone.
TEST(MessageValue, ExchangeHandsValuesOver) {
  message m;
  m.set<String>(F1, string("text"));
  m.set<U32Array>(F2, vector<uint32_t>{1, 2, 3});
  m.set<U64>(F3, 9);
  string s("old");
  EXPECT_TRUE(m.exchange<String>(F1, s));
  EXPECT_EQ(s, string("text"));
  EXPECT_EQ(m.get<String>(F1), string("old"));
  uint64_t n = 0;
  EXPECT_TRUE(m.exchange<U64>(F3, n));
  EXPECT_EQ(n, 9u);
  vector<uint32_t> v;
  EXPECT_FALSE(m.exchange<U32Array>(F1, v));
  // With a second owner the list is copied out and the body left as it is: v gets three numbers,
  // and m keeps its three rather than taking the empty v.
  message shared = m;
  EXPECT_TRUE(m.exchange<U32Array>(F2, v));
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(shared.get<U32Array>(F2).size(), 3u);
  EXPECT_EQ(m.get<U32Array>(F2).size(), 3u);
  message empty;
  EXPECT_FALSE(empty.exchange<String>(F1, s));
}
