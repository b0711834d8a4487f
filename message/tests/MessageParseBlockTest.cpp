// A parsed body keeps its nodes and tables in its own block: the fields, their wire order and
// every later change come out exactly as when the record is read into a body that already
// existed, and a record costs one block plus one per value that needs a heap block.
#include <gtest/gtest.h>

#include <cstring>

#include "message/Message.h"
#include "runtime/Alloc.h"

using namespace ob;

namespace {

void putU32(bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

// A record built field by field in the flat form, so that keys may repeat.
struct Record {
  bytes flat{'M', '2'};
  Record& u32(uint32_t id, uint32_t v) {
    putU32(flat, storageKey(KIND_U32, id));
    putU32(flat, v);
    return *this;
  }
  Record& boolean(uint32_t id, bool v) {
    putU32(flat, storageKey(KIND_BOOL, id) | (v ? SHORT_BIT : 0));
    return *this;
  }
  Record& text(uint32_t id, char const* s) {
    putU32(flat, storageKey(KIND_STRING, id) | SHORT_BIT);
    uint32_t n = uint32_t(std::strlen(s));
    flat.push_back(uint8_t(n));
    for (uint32_t i = 0; i < n; ++i)
      flat.push_back(uint8_t(s[i]));
    return *this;
  }
  Record& u64(uint32_t id, uint64_t v) {
    putU32(flat, storageKey(KIND_U64, id));
    putU32(flat, uint32_t(v));
    putU32(flat, uint32_t(v >> 32));
    return *this;
  }
  Record& u32s(uint32_t id, std::initializer_list<uint32_t> vs) {
    putU32(flat, storageKey(KIND_U32_ARRAY, id));
    flat.push_back(uint8_t(vs.size()));
    flat.push_back(0);
    for (uint32_t v : vs)
      putU32(flat, v);
    return *this;
  }
};

Record manyOf(uint32_t u32s, uint32_t bools, uint32_t texts) {
  Record r;
  for (uint32_t i = 0; i < u32s; ++i)
    r.u32(0x100 + i * 13, i);
  for (uint32_t i = 0; i < bools; ++i)
    r.boolean(0x200 + i * 7, i % 3 == 0);
  for (uint32_t i = 0; i < texts; ++i)
    r.text(0x300 + i, "text");
  return r;
}

// The reference: the same record read into a body that existed before (the general path).
message intoExistingBody(bytes const& flat, bool& ok) {
  message m;
  m.set<U32>(0xABCDEF, 1);
  m.erase<U32>(0xABCDEF);
  ok = m.parse(flat.data(), flat.size());
  return m;
}

struct Case {
  char const* what;
  Record record;
};

}  // namespace

TEST(MessageParseBlock, FreshParseReadsWhatTheGeneralPathReads) {
  Record truncated = manyOf(7, 3, 2);
  truncated.flat.resize(truncated.flat.size() - 2);
  Case const cases[] = {
      {"empty record", Record{}},
      {"u32 tables through every growth step", manyOf(60, 0, 0)},
      {"u32 table at its first limit", manyOf(5, 0, 0)},
      {"one bool stays inline", manyOf(0, 1, 0)},
      {"many bools", manyOf(0, 40, 3)},
      {"everything", manyOf(30, 12, 30)},
      {"repeated keys", Record{}
                            .u32(5, 1)
                            .text(9, "first")
                            .boolean(3, true)
                            .u32(5, 2)
                            .text(9, "second")
                            .boolean(3, false)
                            .boolean(4, true)
                            .u32s(8, {1, 2})
                            .u32s(8, {3})
                            .u64(6, 7)
                            .u64(6, 8)},
      {"cut short", truncated},
  };
  for (Case const& c : cases) {
    bytes const& flat = c.record.flat;
    message fresh;
    bool freshOk = fresh.parse(flat.data(), flat.size());
    bool refOk;
    message ref = intoExistingBody(flat, refOk);
    EXPECT_EQ(freshOk, refOk) << c.what;
    EXPECT_EQ(fresh.fieldCount(), ref.fieldCount()) << c.what;
    EXPECT_TRUE(fresh == ref) << c.what;
    EXPECT_EQ(fresh.flatten(), ref.flatten()) << c.what;
    EXPECT_EQ(fresh.keys(), ref.keys()) << c.what;
  }
}

TEST(MessageParseBlock, ChangesAfterTheParseBehaveAsOnAnyBody) {
  Record r = manyOf(8, 4, 6);
  r.u32s(0x400, {1, 2, 3}).u64(0x401, 99);
  bool ok;
  message ref = intoExistingBody(r.flat, ok);
  ASSERT_TRUE(ok);
  message m;
  ASSERT_TRUE(m.parse(r.flat.data(), r.flat.size()));
  for (message* x : {&m, &ref}) {
    // Nodes in the block erased, new ones beyond it, tables grown past their lent entries.
    EXPECT_TRUE(x->erase<String>(0x302));
    EXPECT_TRUE(x->erase<U64>(0x401));
    for (uint32_t i = 0; i < 40; ++i) {
      x->set<U32>(0x500 + i, i);
      x->set<Bool>(0x600 + i, true);
      x->set<String>(0x700 + i, string("added"));
    }
    for (uint32_t i = 0; i < 8; i += 2)
      EXPECT_TRUE(x->erase<U32>(0x100 + i * 13));
    x->ref<U32Array>(0x400).push_back(4);
  }
  EXPECT_TRUE(m == ref);
  EXPECT_EQ(m.flatten(), ref.flatten());
  // Copies of the changed (unshareable) body are ordinary bodies.
  message copy = m;
  message refCopy = ref;
  EXPECT_FALSE(copy.sharesBodyWith(m));
  EXPECT_TRUE(copy == refCopy);
  EXPECT_EQ(copy.flatten(), refCopy.flatten());
}

TEST(MessageParseBlock, ARecordCostsOneBlockPlusItsValues) {
  // Table fields, fixed-size values and empty texts need no block of their own; each non-empty
  // text and each list does.
  Record r = manyOf(20, 9, 4);
  r.u64(0x401, 5).u32s(0x402, {1, 2}).text(0x403, "");
  AllocProbe probe;
  {
    message m;
    ASSERT_TRUE(m.parse(r.flat.data(), r.flat.size()));
    EXPECT_EQ(probe.allocs(), 1u + 4 + 1);
    EXPECT_EQ(m.fieldCount(), 20u + 9 + 4 + 3);
  }
  EXPECT_EQ(probe.live(), 0);
}
