// Oid: the lenient text reader with its oddities, the dotted text, and the table-index reads and
// takes, as tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextValues.h"
#include "common/snmp/Oid.h"

namespace {

using testing_text::str;

// Copies into a standard vector, which the tests can compare with plain lists and which gtest can
// print.
std::vector<uint32_t> partsOf(Oid const& oid) {
  return std::vector<uint32_t>(oid.parts.begin(), oid.parts.end());
}

// The rows agree with one rule: an optional dot, then a number that may have no digits and is then
// 0, then one skipped character whatever it is. For "1...2" that reads 1 and skips a dot, takes
// the second dot as the optional one, finds no digits before the third and adds 0, then reads 2.
TEST(Oid, ParseReadsEveryTextLeniently) {
  struct Case {
    char const* text;
    std::vector<uint32_t> parts;
  } const cases[] = {
      {"1.3.6.1.2.1.1.1.0", {1, 3, 6, 1, 2, 1, 1, 1, 0}},
      {"", {}},
      {".1.3", {1, 3}},
      {"1.3.", {1, 3}},
      {"1..2", {1, 2}},
      {"1...2", {1, 0, 2}},
      {"1.x.2", {1, 0, 2}},
      {"1.xy.2", {1, 0, 0, 2}},
      {".", {0}},
      {"x", {0}},
      {"4294967295", {4294967295u}},
      {"4294967296", {0}},  // no overflow check: the number wraps
      {"1 3", {1, 3}},
      {"..", {0}},
  };
  for (auto const& c : cases)
    EXPECT_EQ(partsOf(Oid::parse(string(c.text))), c.parts) << c.text;
}

TEST(Oid, TextRoundTripsAndPrints) {
  Oid oid(string("1.3.6.1.2.1.1.1.0"));
  EXPECT_EQ(oid.parts.size(), 9u);
  EXPECT_EQ(str(oid.toString()), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(str(Oid().toString()), "");
  // The largest part must print as unsigned and not as -1.
  EXPECT_EQ(str(Oid(4294967295u).toString()), "4294967295");
  EXPECT_EQ(oid.type, Oid::standardType);
}

TEST(Oid, BuildingAppendingAndMoving) {
  Oid base("1.3.6");
  base.type = 7;
  // The unsigned literal adds a single part; the type number comes along from the base.
  Oid more(base, 1u);
  EXPECT_EQ(partsOf(more), (std::vector<uint32_t>{1, 3, 6, 1}));
  EXPECT_EQ(more.type, 7);
  Oid longer(base, vector<uint32_t>{2, 1});
  EXPECT_EQ(partsOf(longer), (std::vector<uint32_t>{1, 3, 6, 2, 1}));
  // The source is the vector being grown, so append must cope with its storage moving while it
  // copies. Five parts become ten.
  longer.append(longer.parts);  // its own parts
  EXPECT_EQ(longer.parts.size(), 10u);
  EXPECT_TRUE(longer.startsWith(vector<uint32_t>{1, 3, 6}));
  // A prefix longer than the Oid is no match, while the empty prefix matches.
  EXPECT_FALSE(base.startsWith(vector<uint32_t>{1, 3, 6, 1}));
  EXPECT_TRUE(base.startsWith(vector<uint32_t>{}));
  Oid target("9.9");
  // Assignment replaces both the parts and the type of the target, and leaves the source without
  // parts.
  target = std::move(more);
  EXPECT_EQ(partsOf(target), (std::vector<uint32_t>{1, 3, 6, 1}));
  EXPECT_EQ(target.type, 7);
  EXPECT_TRUE(more.parts.empty());
  Oid moved(std::move(target));
  EXPECT_TRUE(target.parts.empty());
  EXPECT_EQ(moved.parts.size(), 4u);
}

TEST(Oid, WholeValueReads) {
  uint32_t v = 0;
  EXPECT_TRUE(Oid("7").toU32(v));
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(Oid("7.8").toU32(v));
  EXPECT_FALSE(Oid().toU32(v));

  struct Ipv4 {
    char const* text;
    bool ok;
    uint32_t value;
  } const ipv4s[] = {
      {"192.168.1.10", true, 0xC0A8010A}, {"192.168.1", false, 0}, {"300.1.1.1", false, 0},
      {"10.0.0.1.99", true, 0x0A000001},  // at least four parts
      {"10.0.0.256", false, 0},
  };
  for (auto const& c : ipv4s) {
    v = 0;
    EXPECT_EQ(Oid(c.text).toIpv4(v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }

  uint8_t bytes[16];
  EXPECT_TRUE(Oid("32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1").toIpv6(bytes));
  EXPECT_EQ(bytes[0], 32);
  EXPECT_EQ(bytes[15], 1);
  // A refused read still fills the buffer: bytes[2] was 13 after the first call and is 0 now.
  // Callers must go by the result and not by the bytes.
  EXPECT_FALSE(Oid("32.1").toIpv6(bytes));
  EXPECT_EQ(bytes[2], 0);  // missing parts are 0
  EXPECT_FALSE(Oid("256.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1").toIpv6(bytes));

  string text;
  EXPECT_TRUE(Oid("97.98.99").toFixedString(3, text));
  EXPECT_EQ(str(text), "abc");
  // The length must match the number of parts exactly; a longer Oid is refused and not cut.
  EXPECT_FALSE(Oid("97.98.99").toFixedString(2, text));
  EXPECT_FALSE(Oid("97.98").toFixedString(5, text));  // never reads past the parts
  EXPECT_FALSE(Oid("97.256").toFixedString(2, text));

  EXPECT_TRUE(Oid("3.97.98.99").toLengthPrefixedString(text));
  EXPECT_EQ(str(text), "abc");
  EXPECT_TRUE(Oid("0").toLengthPrefixedString(text));
  EXPECT_EQ(str(text), "");
  // In order: no prefix at all, fewer characters than the prefix says, a prefix that would wrap to
  // 0 in 32 bits if 1 were added for itself, and a part that does not fit in a byte.
  struct Refused {
    char const* text;
  } const refused[] = {{""}, {"3.97.98"}, {"4294967295.1"}, {"2.97.300"}};
  for (auto const& c : refused)
    EXPECT_FALSE(Oid(c.text).toLengthPrefixedString(text)) << c.text;
}

TEST(Oid, TakesCutTheFrontOrNothing) {
  struct Case {
    char const* oid;
    char const* op;
    unsigned n;
    bool ok;
    std::vector<uint32_t> taken;
    std::vector<uint32_t> left;
  } const cases[] = {
      {"3.97.98.99.7", "lengthPrefixedString", 0, true, {3, 97, 98, 99}, {7}},
      {"5.97.98", "lengthPrefixedString", 0, false, {}, {5, 97, 98}},
      {"2.97.256.1", "lengthPrefixedString", 0, false, {}, {2, 97, 256, 1}},
      {"2.97.256.1", "lengthPrefixed", 0, true, {2, 97, 256}, {1}},
      {"4294967295", "lengthPrefixed", 0, false, {}, {4294967295u}},
      {"1.2.3", "front", 4, false, {}, {1, 2, 3}},
      {"1.2.3", "front", 2, true, {1, 2}, {3}},
      {"1.2.3", "u32", 0, true, {1}, {2, 3}},
      {"", "u32", 0, false, {}, {}},
      {"10.0.0.1.5", "ipv4", 0, true, {10, 0, 0, 1}, {5}},
      {"10.0", "ipv4", 0, true, {10, 0}, {}},  // takes what there is; toIpv4 refuses it later
      {"97.98.99", "fixedString", 2, true, {97, 98}, {99}},
      {"97.98", "fixedString", 5, true, {97, 98}, {}},
      {"97.300.99", "fixedString", 2, false, {}, {97, 300, 99}},
  };
  for (auto const& c : cases) {
    Oid oid(c.oid);
    // Starts with a part that a refused take must leave in place; a successful take replaces it.
    Oid out("9");
    bool ok = false;
    // A std::string, so that the comparisons below look at the text and not at pointers.
    std::string op = c.op;
    if (op == "lengthPrefixedString")
      ok = oid.takeLengthPrefixedString(out);
    else if (op == "lengthPrefixed")
      ok = oid.takeLengthPrefixed(out);
    else if (op == "front")
      ok = oid.takeFront(c.n, out);
    else if (op == "u32")
      ok = oid.takeU32(out);
    else if (op == "ipv4")
      ok = oid.takeIpv4(out);
    else if (op == "fixedString")
      ok = oid.takeFixedString(c.n, out);
    EXPECT_EQ(ok, c.ok) << c.oid << " " << op;
    std::vector<uint32_t> expected = ok ? c.taken : std::vector<uint32_t>{9};
    EXPECT_EQ(partsOf(out), expected) << c.oid << " " << op;
    EXPECT_EQ(partsOf(oid), c.left) << c.oid << " " << op;
  }
  // Seventeen parts, one more than an IPv6 address needs, so exactly one must stay behind.
  Oid longer("1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"), out;
  EXPECT_TRUE(longer.takeIpv6(out));
  EXPECT_EQ(out.parts.size(), 16u);
  EXPECT_EQ(longer.parts.size(), 1u);
}

TEST(Oid, LengthPrefixDropAndCopyByLength) {
  Oid out("9");
  // The prefix 2 equals the number of parts after it, so only 5.6 is copied.
  EXPECT_TRUE(Oid("2.5.6").dropLengthPrefix(out));
  EXPECT_EQ(partsOf(out), (std::vector<uint32_t>{5, 6}));
  out = Oid("9");
  EXPECT_TRUE(Oid("3.5.6").dropLengthPrefix(out));  // a prefix too long: out stays
  EXPECT_EQ(partsOf(out), (std::vector<uint32_t>{9}));
  // True here does not mean that a prefix was dropped: an empty Oid and a prefix that is too long
  // also answer true.
  EXPECT_TRUE(Oid().dropLengthPrefix(out));
  Oid typed("1.2");
  typed.type = 3;
  // Copies the type along with the parts, but only if the number of parts is exactly the one asked
  // for.
  EXPECT_TRUE(typed.copyIfLength(2, out));
  EXPECT_EQ(out.type, 3);
  EXPECT_FALSE(typed.copyIfLength(3, out));
}

}  // namespace
