// A record whose keys repeat the previous record's takes a shorter way into its body; whatever
// came before, every record must read exactly as on the general path: the same fields, wire
// order, result and allocations, damaged or not.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "message/Message.h"
#include "runtime/Alloc.h"

using namespace ob;

namespace {

struct Field {
  uint32_t key;  // flat key, short bit included
  bytes payload;
};
using Fields = std::vector<Field>;

bytes flatOf(Fields const& fields, bool mark = true) {
  bytes out;
  if (mark)
    out = {'M', '2'};
  for (Field const& f : fields) {
    for (int i = 0; i < 4; ++i)
      out.push_back(uint8_t(f.key >> (8 * i)));
    out.insert(out.end(), f.payload.begin(), f.payload.end());
  }
  return out;
}

bytes le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
bytes shortText(char const* s) {
  bytes b{uint8_t(std::strlen(s))};
  for (char const* c = s; *c; ++c)
    b.push_back(uint8_t(*c));
  return b;
}
bytes longText(char const* s) {
  uint32_t n = uint32_t(std::strlen(s));
  bytes b{uint8_t(n), uint8_t(n >> 8)};
  for (uint32_t i = 0; i < n; ++i)
    b.push_back(uint8_t(s[i]));
  return b;
}

Field u32(uint32_t id, uint32_t v) {
  if (v < 0x100)
    return {storageKey(KIND_U32, id) | SHORT_BIT, {uint8_t(v)}};
  return {storageKey(KIND_U32, id), le32(v)};
}
Field flag(uint32_t id, bool v) {
  return {storageKey(KIND_BOOL, id) | (v ? SHORT_BIT : 0), {}};
}
Field text(uint32_t id, char const* s, bool shortForm = true) {
  return {storageKey(KIND_STRING, id) | (shortForm ? SHORT_BIT : 0), shortForm ? shortText(s) : longText(s)};
}
Field u64(uint32_t id, uint64_t v) {
  bytes b = le32(uint32_t(v)), hi = le32(uint32_t(v >> 32));
  b.insert(b.end(), hi.begin(), hi.end());
  return {storageKey(KIND_U64, id), b};
}
Field raw(uint32_t id, bytes const& v) {
  bytes b{uint8_t(v.size()), uint8_t(v.size() >> 8)};
  b.insert(b.end(), v.begin(), v.end());
  return {storageKey(KIND_RAW, id), b};
}
Field u32List(uint32_t id, std::initializer_list<uint32_t> vs) {
  bytes b{uint8_t(vs.size()), 0};
  for (uint32_t v : vs) {
    bytes e = le32(v);
    b.insert(b.end(), e.begin(), e.end());
  }
  return {storageKey(KIND_U32_ARRAY, id), b};
}
Field textList(uint32_t id, std::initializer_list<char const*> ts) {
  bytes b{uint8_t(ts.size()), 0};
  for (char const* t : ts) {
    bytes e = longText(t);
    b.insert(b.end(), e.begin(), e.end());
  }
  return {storageKey(KIND_STRING_ARRAY, id), b};
}

// A device-like record: table fields, texts, lists, a 64-bit value; `bools` flags.
Fields device(uint32_t i, uint32_t bools = 2) {
  Fields f{u32(0x10, 0x1000 + i), text(0x11, i % 2 ? "router-1" : "router-22"), u32(0x12, 0x0A000001 + i),
           u32(0x13, i % 3)};
  for (uint32_t b = 0; b < bools; ++b)
    f.push_back(flag(0x20 + b, (i + b) % 2 != 0));
  f.push_back(raw(0x14, {2, 0, 0x5E, uint8_t(i)}));
  f.push_back(text(0x15, "rack 4, building B"));
  f.push_back(text(0x16, ""));
  f.push_back(u32List(0x17, {i, i + 1, i + 2}));
  f.push_back(u64(0x18, 1700000000000ull + i));
  f.push_back(textList(0x19, {"snmp", "", "ssh"}));
  return f;
}

// What the general path reads: the record into a body that existed before.
struct Reading {
  bool ok = false;
  message m;
  uint64_t allocs = 0;
};
Reading general(bytes const& flat, ParseMode mode) {
  Reading r;
  r.m.set<U32>(0xABCDEF, 1);
  r.m.erase<U32>(0xABCDEF);
  r.ok = r.m.parse(flat.data(), flat.size(), mode);
  return r;
}
bytes const& unrelated();

// The record read into a fresh handle right after `before` was, `times` times in a row (and
// before that an unrelated record).
Reading after(bytes const& before, bytes const& flat, ParseMode mode, int times = 1) {
  for (int i = -1; i < times; ++i) {
    bytes const& record = i < 0 ? unrelated() : before;
    message first;
    (void)first.parse(record.data(), record.size(), mode);
  }
  Reading r;
  AllocProbe probe;
  r.ok = r.m.parse(flat.data(), flat.size(), mode);
  r.allocs = probe.allocs();
  return r;
}

void expectSameReading(Reading const& got, Reading const& ref, char const* what) {
  EXPECT_EQ(got.ok, ref.ok) << what;
  EXPECT_EQ(got.m.fieldCount(), ref.m.fieldCount()) << what;
  EXPECT_TRUE(got.m == ref.m) << what;
  EXPECT_EQ(got.m.flatten(), ref.m.flatten()) << what;
  EXPECT_EQ(got.m.keys(), ref.m.keys()) << what;
}

// An unrelated record: reading it first leaves nothing the next record could repeat.
bytes const& unrelated() {
  static bytes const flat = flatOf({text(0x7777, "other"), u32(0x7778, 1)});
  return flat;
}

struct Variant {
  char const* what;
  std::function<Fields(Fields)> change;
  bool sameKeys = false;
};

}  // namespace

// The place of the field with this id.
size_t at(Fields const& f, uint32_t id) {
  for (size_t i = 0; i < f.size(); ++i)
    if ((f[i].key & ID_MASK & ~SHORT_BIT) == id)
      return i;
  ADD_FAILURE() << "no field " << id;
  return 0;
}

TEST(MessageParseShape, ARecordAfterAnotherReadsAsOnTheGeneralPath) {
  auto keyOf = [](uint32_t id, uint32_t key) {
    return [=](Fields f) {
      f[at(f, id)].key = key;
      return f;
    };
  };
  Variant const variants[] = {
      {"the same record", [](Fields f) { return f; }, true},
      {"the next record: other values, other payload forms",
       [](Fields f) {
         uint32_t bools = 0;
         for (Field const& x : f)
           bools += kindOf(x.key) == KIND_BOOL;
         return device(7, bools);
       },
       true},
      {"a long text where the first had a short one",
       [](Fields f) {
         f[at(f, 0x11)] = text(0x11, "router-1", false);
         return f;
       },
       true},
      {"first key differs", keyOf(0x10, storageKey(KIND_U32, 0x99))},
      {"a middle key differs", keyOf(0x14, storageKey(KIND_RAW, 0x99))},
      {"last key differs", keyOf(0x19, storageKey(KIND_STRING_ARRAY, 0x99))},
      {"a kind differs under the same id",
       [](Fields f) {
         f[at(f, 0x16)] = raw(0x16, {});
         return f;
       }},
      {"a bool where a u32 was",
       [](Fields f) {
         f[at(f, 0x13)] = flag(0x13, true);
         return f;
       }},
      {"one field fewer",
       [](Fields f) {
         f.pop_back();
         return f;
       }},
      {"one field more",
       [](Fields f) {
         f.push_back(u32(0x30, 5));
         return f;
       }},
      {"a key given twice",
       [](Fields f) {
         f[at(f, 0x15)] = text(0x11, "again");
         return f;
       }},
      {"two fields swapped",
       [](Fields f) {
         std::swap(f[2], f[3]);
         return f;
       }},
      {"no bools", [](Fields) { return device(3, 0); }},
      {"one bool", [](Fields) { return device(3, 1); }},
      {"five bools", [](Fields) { return device(3, 5); }},
      {"six u32 fields",
       [](Fields f) {
         f.insert(f.begin(), {u32(0x40, 1), u32(0x41, 2), u32(0x42, 300)});
         return f;
       }},
  };
  for (ParseMode mode : {ParseMode::Normal, ParseMode::NoMark}) {
    bool mark = mode != ParseMode::NoMark;
    for (uint32_t bools : {0u, 1u, 2u, 5u}) {
      Fields base = device(4, bools);
      bytes first = flatOf(base, mark);
      for (Variant const& v : variants) {
        bytes flat = flatOf(v.change(base), mark);
        Reading ref = general(flat, mode);
        Reading got = after(first, flat, mode);
        expectSameReading(got, ref, v.what);
        // The allocations of a record do not depend on what was read before it.
        Reading alone = after(unrelated(), flat, mode);
        expectSameReading(alone, ref, v.what);
        EXPECT_EQ(got.allocs, alone.allocs) << v.what;
        // After a run of records of one shape the next is read without checking it first: a
        // difference found while reading still gives the general path's reading, and what was
        // made before it is gone again.
        AllocProbe probe;
        {
          Reading inRun = after(first, flat, mode, 4);
          expectSameReading(inRun, ref, v.what);
          if (v.sameKeys) {
            EXPECT_EQ(inRun.allocs, alone.allocs) << v.what;
          }
        }
        EXPECT_EQ(probe.live(), 0) << v.what;
      }
    }
  }
}

TEST(MessageParseShape, ARecordCutOrSpoiledAfterAWholeOneReadsAsOnTheGeneralPath) {
  Fields base = device(1);
  bytes first = flatOf(base);
  bytes flat = flatOf(device(2));
  for (uint32_t cut = 0; cut <= flat.size(); ++cut) {
    bytes part(flat.begin(), flat.begin() + cut);
    Reading ref = general(part, ParseMode::Normal);
    Reading got = after(first, part, ParseMode::Normal);
    ASSERT_EQ(got.ok, ref.ok) << cut;
    ASSERT_TRUE(got.m == ref.m) << cut;
    ASSERT_EQ(got.m.flatten(), ref.m.flatten()) << cut;
    Reading alone = after(unrelated(), part, ParseMode::Normal);
    ASSERT_EQ(got.allocs, alone.allocs) << cut;
    Reading inRun = after(first, part, ParseMode::Normal, 4);
    ASSERT_EQ(inRun.ok, ref.ok) << cut;
    ASSERT_TRUE(inRun.m == ref.m) << cut;
    ASSERT_EQ(inRun.m.flatten(), ref.m.flatten()) << cut;
  }
  // Every byte spoiled in turn: lengths that overrun, keys of no kind, a damaged mark.
  for (uint32_t at = 0; at < flat.size(); ++at) {
    for (uint8_t bad : {uint8_t(0xFF), uint8_t(0x00), uint8_t(flat[at] ^ 0x01)}) {
      bytes spoiled = flat;
      spoiled[at] = bad;
      Reading ref = general(spoiled, ParseMode::Normal);
      Reading got = after(first, spoiled, ParseMode::Normal);
      ASSERT_EQ(got.ok, ref.ok) << at;
      ASSERT_TRUE(got.m == ref.m) << at;
      ASSERT_EQ(got.m.flatten(), ref.m.flatten()) << at;
      Reading inRun = after(first, spoiled, ParseMode::Normal, 4);
      ASSERT_EQ(inRun.ok, ref.ok) << at;
      ASSERT_TRUE(inRun.m == ref.m) << at;
      ASSERT_EQ(inRun.m.flatten(), ref.m.flatten()) << at;
    }
  }
  // Stray bytes after the last field.
  bytes longer = flat;
  longer.push_back(0);
  Reading ref = general(longer, ParseMode::Normal);
  Reading got = after(first, longer, ParseMode::Normal);
  EXPECT_FALSE(got.ok);
  expectSameReading(got, ref, "stray byte");
}

TEST(MessageParseShape, RecordsOfOneShapeCostOneBlockPlusTheirValues) {
  // Per record: the body's block, two texts, the raw value, two lists and two list texts.
  AllocProbe probe;
  for (uint32_t i = 0; i < 20; ++i) {
    bytes flat = flatOf(device(i));
    AllocProbe one;
    message m;
    ASSERT_TRUE(m.parse(flat.data(), flat.size()));
    EXPECT_EQ(one.allocs(), 1u + 2 + 1 + 2 + 2) << i;
    EXPECT_EQ(m.get<U32>(0x10), 0x1000 + i);
    EXPECT_EQ(m.get<Bool>(0x20), i % 2 != 0);
    EXPECT_EQ(m.get<Bool>(0x21), i % 2 == 0);
    EXPECT_EQ(m.get<StringArray>(0x19).size(), 3u);
  }
  EXPECT_EQ(probe.live(), 0);
}
