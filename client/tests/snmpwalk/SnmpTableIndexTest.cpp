// Index parsing per syntax: fixed and length-prefixed strings and OIDs, addresses, numbers,
// truncated and oversized lengths, bytes above 255, and failures that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/snmpwalk/SnmpTableIndex.h"

namespace snmptableindextest {

using Parts = std::vector<uint32_t>;

// The parser takes the program's own vector rather than std::vector, so the case tables are copied
// across element by element, and back() copies results the other way for comparison.
vector<uint32_t> runtime(Parts const& p) {
  vector<uint32_t> out;
  for (uint32_t v : p)
    out.push_back(v);
  return out;
}

Parts back(vector<uint32_t> const& p) {
  Parts out;
  for (uint32_t v : p)
    out.push_back(v);
  return out;
}

// Each case makes one call, which consumes numbers from the front of index and fills cell. The
// return value, every cell field and the unread remainder are then compared.
TEST(SnmpTableIndex, PerSyntax) {
  constexpr uint32_t big = 0xFFFFFFFF;
  struct Case {
    char const* what;
    uint32_t syntax;
    // Two equal numbers select the unprefixed form: with {3, 3}, 'a', 'b', 'c' are read directly
    // and 4 is left. With {} or {1, 8} the first index number is the length, so {1, 0, 2} yields
    // one zero byte and leaves 2.
    Parts ranges;
    Parts index;
    bool ok;
    SnmpCell::Kind kind;
    uint32_t value;
    std::string text;
    Parts oid;
    Parts rest;
  };
  // Addresses put their first byte lowest, so 192, 0, 2, 1 becomes 0x010200C0, and the short 10, 1
  // becomes 0x010A. The length 2^32-1 matters because adding one for the prefix wraps to 0 in 32
  // bits. A fixed OID must use up the index, while a fixed string may leave numbers for the next
  // column.
  Case const cases[] = {
      {"integer", 3, {}, {7, 9}, true, SnmpCell::number, 7, "", {}, {9}},
      {"unsigned, nothing left", 14, {}, {}, false, SnmpCell::empty, 0, "", {}, {}},
      {"string, prefixed", 2, {}, {2, 'e', 'x', 5}, true, SnmpCell::bytes, 0, "ex", {}, {5}},
      {"string, prefixed, empty", 2, {}, {0, 5}, true, SnmpCell::bytes, 0, "", {}, {5}},
      {"string, truncated", 2, {}, {3, 'e', 'x'}, false, SnmpCell::empty, 0, "", {}, {3, 'e', 'x'}},
      {"string, length 2^32-1", 2, {}, {big, 1, 2}, false, SnmpCell::empty, 0, "", {}, {big, 1, 2}},
      {"string, byte above 255", 2, {}, {2, 'e', 256}, false, SnmpCell::empty, 0, "", {}, {2, 'e', 256}},
      {"string, fixed", 2, {3, 3}, {'a', 'b', 'c', 4}, true, SnmpCell::bytes, 0, "abc", {}, {4}},
      {"string, fixed, truncated", 2, {3, 3}, {'a', 'b'}, false, SnmpCell::empty, 0, "", {}, {'a', 'b'}},
      {"opaque, prefixed", 9, {1, 8}, {1, 0, 2}, true, SnmpCell::bytes, 0, std::string(1, '\0'), {}, {2}},
      {"oid, prefixed", 1, {}, {3, 1, 3, 6, 9}, true, SnmpCell::oid, 0, "", {1, 3, 6}, {9}},
      {"oid, prefixed, truncated", 1, {}, {4, 1, 3, 6}, false, SnmpCell::empty, 0, "", {}, {4, 1, 3, 6}},
      {"oid, length 2^32-1", 1, {}, {big}, false, SnmpCell::empty, 0, "", {}, {big}},
      {"oid, fixed, exact", 1, {2, 2}, {1, 3}, true, SnmpCell::oid, 0, "", {1, 3}, {}},
      {"oid, fixed, more left", 1, {2, 2}, {1, 3, 6}, false, SnmpCell::empty, 0, "", {}, {1, 3, 6}},
      {"ip address", 5, {}, {192, 0, 2, 1, 7}, true, SnmpCell::address, 0x010200C0, "", {}, {7}},
      {"ip address, byte above 255",
       5,
       {},
       {192, 0, 300, 1},
       false,
       SnmpCell::empty,
       0,
       "",
       {},
       {192, 0, 300, 1}},
      {"network address, short", 4, {}, {10, 1}, true, SnmpCell::address, 0x010A, "", {}, {}},
      {"null takes nothing", 10, {}, {1, 2}, true, SnmpCell::empty, 0, "", {}, {1, 2}},
      {"counter64 takes nothing", 11, {}, {1}, true, SnmpCell::empty, 0, "", {}, {1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    vector<uint32_t> index = runtime(c.index);
    SnmpCell cell;
    EXPECT_EQ(takeSnmpIndex(c.syntax, runtime(c.ranges), index, cell), c.ok);
    EXPECT_EQ(cell.kind, c.kind);
    EXPECT_EQ(cell.value, c.value);
    // The size is passed because the opaque case holds a single zero byte, which a plain C string
    // would turn into empty text.
    EXPECT_EQ(std::string(cell.text.c_str(), cell.text.size()), c.text);
    EXPECT_EQ(back(cell.parts), c.oid);
    EXPECT_EQ(back(index), c.rest);
  }
}

TEST(SnmpTableIndex, OidsStopAt128Parts) {
  vector<uint32_t> index;
  // The prefix of 129 is followed by 129 parts, so the input is long enough and only the part
  // limit can refuse it.
  index.push_back(129);
  for (uint32_t i = 0; i < 129; ++i)
    index.push_back(i);
  SnmpCell cell;
  EXPECT_FALSE(takeSnmpIndex(1, vector<uint32_t>(), index, cell));
  EXPECT_EQ(index.size(), 130u);
  // The refused call left the index whole, so the same data serves again. With the prefix at 128,
  // 129 of the 130 numbers are consumed and one remains.
  index[0] = 128;
  EXPECT_TRUE(takeSnmpIndex(1, vector<uint32_t>(), index, cell));
  EXPECT_EQ(cell.parts.size(), 128u);
  EXPECT_EQ(index.size(), 1u);
}

}  // namespace snmptableindextest
