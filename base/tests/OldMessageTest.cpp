// The settings record: typed values, both flat forms byte for byte, damaged input, sharing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/OldMessage.h"

namespace {

// Fills settings records, writes them in the u16 and the compact form, and reads them back. Two
// helpers size a buffer by the length the record reports and expect the writer to fill exactly
// that many bytes, so every use of them also checks length against output. The tests then cover
// typed access, exact bytes, damaged input, nesting, shared bodies and the size limits of each
// form.
std::vector<unsigned char> u16Form(OldMessage const& m) {
  std::vector<unsigned char> out(m.length());
  int n = m.flatten(out.data(), uint32_t(out.size()));
  EXPECT_EQ(n, int(out.size()));
  return out;
}

// The compact twin of u16Form. It checks with EXPECT because the ASSERT macros return without a
// value and so cannot be used in a function that returns one.
std::vector<unsigned char> compactForm(OldMessage const& m) {
  std::vector<unsigned char> out(m.compactLength());
  int n = m.flattenCompact(out.data(), uint32_t(out.size()));
  EXPECT_EQ(n, int(out.size()));
  return out;
}

}  // namespace

TEST(OldMessage, TypedValuesReadBackAndWrongSizesGiveTheDefault) {
  OldMessage m;
  m.setBool("b", true);
  m.setU32("u", 0x01020304);
  m.setU64("q", 0x1122334455667788ull);
  m.setDouble("d", 2.5);
  m.setString("s", string("text"));
  m.setU32Vector("v", vector<uint32_t>{1, 2, 3});
  EXPECT_TRUE(m.getBool("b"));
  EXPECT_EQ(m.getU32("u"), 0x01020304u);
  EXPECT_EQ(m.getU64("q"), 0x1122334455667788ull);
  EXPECT_EQ(m.getDouble("d"), 2.5);
  EXPECT_EQ(m.getString("s"), string("text"));
  EXPECT_EQ(m.getU32Vector("v").size(), 3u);
  EXPECT_EQ(*m.find("u"), string("\x04\x03\x02\x01", 4)) << "little-endian";

  // Replaces the one-byte bool by two bytes. Values carry no type, only a size, so both getBool
  // and getU32 find the wrong size and return the caller's default.
  m.setBytes("b", string("\x01\x01", 2));
  EXPECT_FALSE(m.getBool("b"));
  EXPECT_TRUE(m.getBool("b", true));
  EXPECT_EQ(m.getU32("b", 7), 7u);
  EXPECT_EQ(m.getU32("missing", 9), 9u);
}

TEST(OldMessage, FlatFormsByteForByte) {
  OldMessage m;
  m.setString("a", string("xyz"));
  // One byte of name length, the name, a two-byte length with the high byte first, then the value:
  // 1+1+2+3 = 7. The compact form needs one length byte here, which makes 6.
  EXPECT_EQ(m.length(), 7u);
  EXPECT_EQ(m.compactLength(), 6u);
  EXPECT_EQ(u16Form(m), (std::vector<unsigned char>{1, 'a', 0, 3, 'x', 'y', 'z'}));
  EXPECT_EQ(compactForm(m), (std::vector<unsigned char>{1, 'a', 3, 'x', 'y', 'z'}));

  OldMessage big;
  big.setString("k", string(128, 'v'));
  auto flat = compactForm(big);
  ASSERT_EQ(flat.size(), 1u + 1 + 2 + 128);
  // Compact lengths hold seven bits per byte, lowest group first, with the top bit set while more
  // follow: 128 is 0x80 (low bits 0, continue) and then 0x01 (1 << 7).
  EXPECT_EQ(flat[2], 0x80);
  EXPECT_EQ(flat[3], 0x01);
}

TEST(OldMessage, NameOrderFixesTheBytes) {
  OldMessage a, b;
  a.setU32("zeta", 1);
  a.setU32("alpha", 2);
  a.setString("Mid", string("m"));
  b.setString("Mid", string("m"));
  b.setU32("alpha", 2);
  b.setU32("zeta", 1);
  EXPECT_EQ(u16Form(a), u16Form(b));
  EXPECT_EQ(compactForm(a), compactForm(b));
  OldMessage back;
  auto flat = u16Form(a);
  ASSERT_TRUE(back.unflatten(flat.data(), uint32_t(flat.size())));
  EXPECT_TRUE(back == a);
}

TEST(OldMessage, DamagedInputFailsAndKeepsWhatWasRead) {
  struct Case {
    char const* what;
    std::vector<unsigned char> bytes;
    bool compact;
    bool ok;
    // Entries that were complete before the damage stay in the record even though the call returns
    // false, so a caller must look at the result and not only at the content.
    uint32_t kept;
  } const cases[] = {
      {"empty u16", {}, false, false, 0},
      {"empty compact", {}, true, false, 0},
      {"entry then stray byte", {1, 'a', 0, 1, 'x', 9}, false, false, 1},
      {"name past the end", {5, 'a'}, false, false, 0},
      {"value length missing", {1, 'a', 0}, false, false, 0},
      {"value past the end", {1, 'a', 0, 9, 'x'}, false, false, 0},
      {"compact length runs off the end", {1, 'a', 0x80}, true, false, 0},
      {"compact value past the end", {1, 'a', 0x81, 0x01, 'x'}, true, false, 0},
      {"compact six length bytes", {1, 'a', 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, true, false, 0},
      {"two compact entries", {1, 'a', 1, 'x', 1, 'b', 0}, true, true, 2},
  };
  for (auto const& c : cases) {
    OldMessage m;
    // The spare byte is not part of the length passed on. It gives the empty cases a real pointer
    // with length 0, where data() of an empty vector may be null.
    auto* exact = new unsigned char[c.bytes.size() + 1];
    std::copy(c.bytes.begin(), c.bytes.end(), exact);
    bool ok = c.compact ? m.unflattenCompact(exact, uint32_t(c.bytes.size()))
                        : m.unflatten(exact, uint32_t(c.bytes.size()));
    delete[] exact;
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(m.size(), c.kept) << c.what;
  }
}

TEST(OldMessage, BufferTooSmallGivesMinusOne) {
  OldMessage m;
  m.setString("a", string("1"));
  m.setString("b", string("22"));
  unsigned char buf[6];
  // The first entry takes 5 bytes and would fit into 6, the second takes 6 more. A record that
  // fits only in part must give -1, not the count of what did fit.
  EXPECT_EQ(m.flatten(buf, sizeof buf), -1);
  EXPECT_EQ(m.flattenCompact(buf, 3), -1);
}

TEST(OldMessage, NestedMessagesAndVectors) {
  OldMessage inner;
  inner.setU32("x", 5);
  OldMessage outer;
  outer.setCompactMessage("in", inner);
  EXPECT_TRUE(outer.getCompactMessage("in") == inner);
  outer.setBytes("in", string("\x05", 1));  // damaged: a name longer than what follows
  OldMessage fallback;
  fallback.setBool("fallback", true);
  EXPECT_TRUE(outer.getCompactMessage("in", fallback) == fallback);

  OldMessage empty;
  outer.setCompactMessageVector("list", vector<OldMessage>{inner, empty, inner});
  // Skipping closes the gap, so positions shift: the third element written is the second one read.
  // Callers cannot rely on indexes if elements may be empty.
  auto list = outer.getCompactMessageVector("list");
  EXPECT_EQ(list.size(), 2u) << "an empty element fails to parse and is skipped";
  EXPECT_TRUE(list[0] == inner);
}

TEST(OldMessage, CopiesShareUntilWritten) {
  OldMessage a;
  a.setU32("n", 1);
  OldMessage b = a;
  EXPECT_TRUE(a.sharesBodyWith(b));
  // The write must give b a body of its own first; changing the shared one would also change a.
  b.setU32("n", 2);
  EXPECT_FALSE(a.sharesBodyWith(b));
  EXPECT_EQ(a.getU32("n"), 1u);
  EXPECT_EQ(b.getU32("n"), 2u);
}

// The limits come from the length fields: a name has one byte in both forms, so 255 is its
// maximum, and a u16 value ends at 65535. The compact form takes the longer values. The hidden
// entry is built from split literals because a hex escape would swallow the "a" of "admin", and
// with an explicit count because it contains a NUL.
TEST(OldMessage, EntriesAFormCannotHoldAreRefusedNotCut) {
  // A u16 length of 0xFFFF before a longer value made its tail read back as further entries: a
  // crafted value could set another name.
  std::string smuggled = std::string(0xFFFF, 'x') + std::string(
                                                        "\x05"
                                                        "admin"
                                                        "\x00\x01"
                                                        "1",
                                                        10);
  struct Case {
    char const* what;
    std::string name;
    std::string value;
    bool u16Refuses;
    bool compactRefuses;
  } const cases[] = {
      {"value of 65535 bytes", "v", std::string(0xFFFF, 'y'), false, false},
      {"value of 65536 bytes", "v", std::string(0x10000, 'y'), true, false},
      {"value hiding an entry", "note", smuggled, true, false},
      {"name of 255 bytes", std::string(255, 'n'), "1", false, false},
      {"name of 256 bytes", std::string(256, 'n'), "1", true, true},
  };
  for (auto const& c : cases) {
    OldMessage m;
    // Both strings are built with their lengths, since the hiding value has a NUL inside and would
    // end there as a C string.
    m.set(string(c.name.c_str(), unsigned(c.name.size())), string(c.value.data(), unsigned(c.value.size())));
    // The 16 extra bytes make sure that a negative result comes from the entry itself and not from
    // a short buffer.
    std::vector<unsigned char> u16(m.length() + 16), compact(m.compactLength() + 16);
    int n = m.flatten(u16.data(), uint32_t(u16.size()));
    int k = m.flattenCompact(compact.data(), uint32_t(compact.size()));
    EXPECT_EQ(n < 0, c.u16Refuses) << c.what;
    EXPECT_EQ(k < 0, c.compactRefuses) << c.what;
    // What is written reads back as exactly the one entry.
    if (n >= 0) {
      OldMessage back;
      EXPECT_TRUE(back.unflatten(u16.data(), uint32_t(n))) << c.what;
      EXPECT_TRUE(back == m) << c.what;
    }
    // The hiding value does get written here, so this also shows that its tail stays inside the
    // value and sets no second name.
    if (k >= 0) {
      OldMessage back;
      EXPECT_TRUE(back.unflattenCompact(compact.data(), uint32_t(k))) << c.what;
      EXPECT_TRUE(back == m) << c.what;
    }
  }
}
