// A parsed body keeps its nodes and tables in its own block: the fields, their wire order and
// every later change come out exactly as when the record is read into a body that already
// existed, and a record costs one block plus one per value that needs a heap block.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "message/Message.h"
#include "runtime/Alloc.h"

using namespace ob;

namespace {

// Appends the value least significant byte first, so 0x0102 becomes 02 01 00 00. Keys and
// fixed-size payloads below are all built from this.
void putU32(bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

// A record built field by field in the flat form, so that keys may repeat.
struct Record {
  // Starts with the two mark bytes, so a Record without fields is still a well-formed record. The
  // methods append in call order and return the record for chaining; none looks for an earlier
  // field with the same key.
  bytes flat{'M', '2'};
  Record& u32(uint32_t id, uint32_t v) {
    putU32(flat, storageKey(KIND_U32, id));
    putU32(flat, v);
    return *this;
  }
  Record& boolean(uint32_t id, bool v) {
    // A bool has no payload: its value is the short bit of the key, so true and false differ only
    // there.
    putU32(flat, storageKey(KIND_BOOL, id) | (v ? SHORT_BIT : 0));
    return *this;
  }
  Record& text(uint32_t id, char const* s) {
    // The short form has a single length byte, so the text must stay under 256 bytes; a longer one
    // would wrap the length and the rest would be read as further fields.
    putU32(flat, storageKey(KIND_STRING, id) | SHORT_BIT);
    uint32_t n = uint32_t(std::strlen(s));
    flat.push_back(uint8_t(n));
    for (uint32_t i = 0; i < n; ++i)
      flat.push_back(uint8_t(s[i]));
    return *this;
  }
  Record& u64(uint32_t id, uint64_t v) {
    putU32(flat, storageKey(KIND_U64, id));
    // Low half first, which together with putU32 gives eight little-endian bytes.
    putU32(flat, uint32_t(v));
    putU32(flat, uint32_t(v >> 32));
    return *this;
  }
  Record& u32s(uint32_t id, std::initializer_list<uint32_t> vs) {
    putU32(flat, storageKey(KIND_U32_ARRAY, id));
    // The element count takes two bytes; the high one is fixed at zero, so a list here must have
    // fewer than 256 elements.
    flat.push_back(uint8_t(vs.size()));
    flat.push_back(0);
    for (uint32_t v : vs)
      putU32(flat, v);
    return *this;
  }
};

// Ids are spaced by 13 for u32 and by 7 for bools, so they are not consecutive. The kinds may meet
// on one id: u32 number 24 and bool number 8 both get 0x238, yet stay separate fields because the
// key includes the kind.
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
message intoExistingBody(unsigned char const* data, uint32_t length, bool& ok,
                         ParseMode mode = ParseMode::Normal) {
  // Setting and erasing a field leaves a body that exists but is empty. The parse therefore cannot
  // build its own block, while the result has no extra field that would upset the comparisons.
  message m;
  m.set<U32>(0xABCDEF, 1);
  m.erase<U32>(0xABCDEF);
  ok = m.parse(data, length, mode);
  return m;
}
message intoExistingBody(bytes const& flat, bool& ok) {
  return intoExistingBody(flat.data(), flat.size(), ok);
}

// One field of every kind in each payload form, raw bytes as a peer may send them; `mark` adds
// the raw-tail bit to every other field. Returns where each marked field starts and ends.
bytes everyKind(bool mark, std::vector<std::pair<size_t, size_t>>* marked = nullptr) {
  bytes out{'M', '2'};
  uint32_t id = 0x100;
  bool odd = false;
  auto field = [&](uint32_t kind, bool shortForm, bytes const& payload) {
    size_t start = out.size();
    // Ids follow the order of the calls below, starting at 0x100. Tests look fields up by these
    // ids, so adding or moving a field call shifts every id after it.
    uint32_t key = kind | id++ | (shortForm ? SHORT_BIT : 0);
    if (mark && odd)
      key |= RAWTAIL_BIT;
    putU32(out, key);
    out.insert(out.end(), payload.begin(), payload.end());
    // The range runs from the first key byte to the end of the payload, so it covers the field as
    // it stands on the wire.
    if (mark && odd && marked)
      marked->push_back({start, out.size()});
    odd = !odd;
  };
  auto run = [](uint32_t n, uint8_t first) {
    bytes b;
    for (uint32_t i = 0; i < n; ++i)
      b.push_back(uint8_t(first + i));
    return b;
  };
  // Length prefix, then the bytes. The long form writes two length bytes, so 300 becomes 0x2C
  // 0x01; the short form writes one and holds at most 255.
  auto sized = [&](bool shortForm, uint32_t n) {
    bytes b;
    b.push_back(uint8_t(n));
    if (!shortForm)
      b.push_back(uint8_t(n >> 8));
    bytes body = run(n, 'a');
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  auto list = [&](uint32_t n, uint32_t elementSize) {
    bytes b{uint8_t(n), uint8_t(n >> 8)};
    bytes body = run(n * elementSize, 1);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  // Each element carries its own two-byte length, whatever its size. The 260 used below needs both
  // bytes: 0x04 0x01.
  auto sizedList = [&](std::initializer_list<uint32_t> lengths) {
    bytes b{uint8_t(lengths.size()), 0};
    for (uint32_t n : lengths) {
      bytes e = sized(false, n);
      b.insert(b.end(), e.begin(), e.end());
    }
    return b;
  };
  // For a bool the short bit is the value, so the two forms are false and true.
  for (bool value : {false, true})
    field(KIND_BOOL, value, {});
  field(KIND_U32, true, {0x7F});
  field(KIND_U32, false, {1, 2, 3, 4});
  // The payload is eight bytes with or without the short bit, so both spellings must consume the
  // same length.
  field(KIND_U64, false, run(8, 9));
  field(KIND_U64, true, run(8, 9));
  field(KIND_ADDR6, false, run(16, 0x20));
  // Sizes 0, 200 and 300 cover an empty value, a one-byte length and one that needs two bytes. The
  // message payloads begin with 'a' and not with the mark, and the record is still expected to
  // parse.
  for (uint32_t kind : {KIND_STRING, KIND_MESSAGE, KIND_RAW}) {
    field(kind, true, sized(true, 0));
    field(kind, true, sized(true, 200));
    field(kind, false, sized(false, 300));
  }
  field(KIND_BOOL_ARRAY, false, list(3, 1));
  field(KIND_U32_ARRAY, false, list(2, 4));
  field(KIND_U64_ARRAY, true, list(2, 8));
  field(KIND_ADDR6_ARRAY, false, list(1, 16));
  for (uint32_t kind : {KIND_STRING_ARRAY, KIND_MESSAGE_ARRAY, KIND_RAW_ARRAY}) {
    field(kind, false, sizedList({0, 5, 260}));
    field(kind, false, sizedList({}));
  }
  return out;
}

struct Case {
  char const* what;
  Record record;
};

}  // namespace

TEST(MessageParseBlock, FreshParseReadsWhatTheGeneralPathReads) {
  Record truncated = manyOf(7, 3, 2);
  // The last field is the text "text"; dropping two bytes leaves its length at 4 with only "te"
  // behind it, so the cut falls inside a payload.
  truncated.flat.resize(truncated.flat.size() - 2);
  // In the repeated-key case eleven fields share six keys, and each repeat has a new value, so a
  // path that kept the wrong one would show up.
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
    // The flat bytes and the key list also pin the wire order, beyond equal contents.
    EXPECT_EQ(fresh.flatten(), ref.flatten()) << c.what;
    EXPECT_EQ(fresh.keys(), ref.keys()) << c.what;
  }
}

TEST(MessageParseBlock, EveryKindCutAtEveryByteReadsAsOnTheGeneralPath) {
  bytes flat = everyKind(false);
  for (ParseMode mode : {ParseMode::Normal, ParseMode::NoMark}) {
    // Without a mark the record starts at its first key, so the two mark bytes are skipped. Cuts
    // start there too, which keeps cut - skip from going below zero; the first one parses an empty
    // input.
    uint32_t skip = mode == ParseMode::NoMark ? 2 : 0;
    for (uint32_t cut = skip; cut <= flat.size(); ++cut) {
      message fresh;
      bool freshOk = fresh.parse(flat.data() + skip, cut - skip, mode);
      bool refOk;
      message ref = intoExistingBody(flat.data() + skip, cut - skip, refOk, mode);
      ASSERT_EQ(freshOk, refOk) << cut;
      ASSERT_EQ(fresh.fieldCount(), ref.fieldCount()) << cut;
      ASSERT_TRUE(fresh == ref) << cut;
      ASSERT_EQ(fresh.flatten(), ref.flatten()) << cut;
    }
  }
  message whole;
  ASSERT_TRUE(whole.parse(flat.data(), flat.size()));
  // Seven fixed-size fields, nine sized ones, four plain lists and six lists of sized elements.
  // The first twenty take ids 0x100 to 0x113, so 0x114 is the string list with lengths 0, 5 and
  // 260.
  EXPECT_EQ(whole.fieldCount(), 26u);
  EXPECT_EQ(whole.get<StringArray>(0x114).size(), 3u);
  EXPECT_EQ(whole.get<StringArray>(0x114)[2].size(), 260u);
}

TEST(MessageParseBlock, TheRawTailKeepsEveryMarkedKindWhole) {
  std::vector<std::pair<size_t, size_t>> marked;
  bytes flat = everyKind(true, &marked);
  bytes tail;
  // The expected tail is cut straight from the input, keys included and in wire order, without
  // going through the parser.
  for (auto [from, to] : marked)
    tail.insert(tail.end(), flat.begin() + long(from), flat.begin() + long(to));
  message m;
  ASSERT_TRUE(m.parse(flat.data(), flat.size(), ParseMode::KeepRawTail));
  ASSERT_NE(m.rawTail(), nullptr);
  EXPECT_EQ(*m.rawTail(), tail);
  // Marking starts at the second field and takes every other one, so 13 of 26. Marked fields go to
  // the tail and are not counted as fields.
  EXPECT_EQ(marked.size(), 13u);
  EXPECT_EQ(m.fieldCount(), 26u - uint32_t(marked.size()));
  for (uint32_t cut = 0; cut <= flat.size(); ++cut) {
    message fresh;
    bool freshOk = fresh.parse(flat.data(), cut, ParseMode::KeepRawTail);
    bool refOk;
    message ref = intoExistingBody(flat.data(), cut, refOk, ParseMode::KeepRawTail);
    ASSERT_EQ(freshOk, refOk) << cut;
    ASSERT_TRUE(fresh == ref) << cut;
    ASSERT_EQ(fresh.rawTail() != nullptr, ref.rawTail() != nullptr) << cut;
    // The tails are dereferenced only after a successful parse of a non-empty input; for other
    // cuts only their presence is compared.
    if (freshOk && cut > 0) {
      EXPECT_EQ(*fresh.rawTail(), *ref.rawTail()) << cut;
    }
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
  // Both bodies get the same changes in the same order, since the flat forms compared afterwards
  // depend on it.
  for (message* x : {&m, &ref}) {
    // Nodes in the block erased, new ones beyond it, tables grown past their lent entries.
    EXPECT_TRUE(x->erase<String>(0x302));
    EXPECT_TRUE(x->erase<U64>(0x401));
    // These id ranges are not used by the parsed record, so each set adds a field and none
    // overwrites.
    for (uint32_t i = 0; i < 40; ++i) {
      x->set<U32>(0x500 + i, i);
      x->set<Bool>(0x600 + i, true);
      x->set<String>(0x700 + i, string("added"));
    }
    for (uint32_t i = 0; i < 8; i += 2)
      EXPECT_TRUE(x->erase<U32>(0x100 + i * 13));
    // Grows a list that the parse itself created, from three elements to four, through a mutable
    // reference.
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
  // Started after the record is built, so the bytes of the input do not count.
  AllocProbe probe;
  {
    message m;
    ASSERT_TRUE(m.parse(r.flat.data(), r.flat.size()));
    // One block for the body, four for the "text" values and one for the u32 list. The u64 and the
    // empty text add fields but no blocks.
    EXPECT_EQ(probe.allocs(), 1u + 4 + 1);
    EXPECT_EQ(m.fieldCount(), 20u + 9 + 4 + 3);
  }
  // The inner scope has ended, so the message is destroyed and its block and value blocks must all
  // have been released.
  EXPECT_EQ(probe.live(), 0);
}
