// The flat form byte for byte: golden records, size rules, field order, and malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/Message.h"

using namespace ob;

namespace {

// Characters that are not hex digits are skipped, so the spaces in the records are layout alone:
// "4D 32" gives the digits 4D32 and the bytes 0x4D and 0x32. Digits are taken in pairs, and a
// single one left at the end is dropped.
std::vector<unsigned char> hexBytes(char const* hex) {
  std::vector<unsigned char> out;
  std::string digits;
  for (char const* p = hex; *p; ++p)
    if (std::isxdigit(static_cast<unsigned char>(*p)))
      digits += *p;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<unsigned char> toStd(bytes const& b) {
  return std::vector<unsigned char>(b.begin(), b.end());
}

bool parseStd(message& m, std::vector<unsigned char> const& in, ParseMode mode = ParseMode::Normal) {
  return m.parse(in.data(), uint32_t(in.size()), mode);
}

}  // namespace

TEST(MessageWire, SmallRecordIsWrittenByteForByte) {
  message m;
  m.set<String>(STD_NAME, string("ab"));
  m.set<U32>(SYS_TYPE, 1);
  m.setPath2(SYS_TO, 13, 4);
  // After the mark 4D 32, each field starts with its key, low byte first. 01 00 FF 88 is the u32
  // array SYS_TO with the count 02 00 and the parts 13 and 4; 03 00 FF 09 is SYS_TYPE in the
  // one-byte form; 10 00 FE 21 is the name, of length 2.
  EXPECT_EQ(toStd(m.flatten()),
            hexBytes("4D 32 01 00 FF 88 02 00 0D 00 00 00 04 00 00 00 03 00 FF 09 01 10 00 FE 21 02 61 62"));
}

TEST(MessageWire, LoginRequestFollowsSlotOrderOfU32Fields) {
  // The login request as the messenger sends it: user and password fields 1 and 3, command 7,
  // then the request bookkeeping. u32 fields leave in slot order (key mod 11).
  message m;
  m.setPath2(SYS_TO, 13, 4);
  m.set<String>(1, string("admin"));
  m.set<String>(3, string("secret"));
  m.set<U32>(7, 11);
  m.set<U32>(SYS_REQID, 1);
  m.set<U32>(SYS_TYPE, TYPE_REQUEST);
  m.set<Bool>(SYS_REPLYEXP, true);
  m.set<U32>(SYS_CMD, 1);
  // The whole key counts for the slot, kind included: 0x08000007, 0x08FF0003, 0x08FF0006 and
  // 0x08FF0007 leave 3, 6, 9 and 10 when divided by 11, which is their order here. The bool 05 00
  // FF 01 has no payload, its value being bit 24 of the key.
  EXPECT_EQ(toStd(m.flatten()), hexBytes("4D 32 01 00 FF 88 02 00 0D 00 00 00 04 00 00 00 05 00 FF 01"
                                         " 07 00 00 09 0B 03 00 FF 09 01 06 00 FF 09 01 07 00 FF 09 01"
                                         " 03 00 00 21 06 73 65 63 72 65 74 01 00 00 21 05 61 64 6D 69 6E"));
}

TEST(MessageWire, PathsLeadTheArraysWhateverTheOrderTheyWereSetIn) {
  message m;
  m.set<U32Array>(0x100001, vector<uint32_t>{7});
  m.setPath1(SYS_FROM, 1001);
  m.set<StringArray>(0x100002, vector<string>{string("x")});
  m.setPath2(SYS_TO, 13, 4);
  auto flat = toStd(m.flatten());
  ASSERT_GE(flat.size(), 18u);
  // SYS_TO follows the 2-byte mark. Its key, count and two parts take 4 + 2 + 8 = 14 bytes, so
  // SYS_FROM starts at 16, though it was set before SYS_TO.
  EXPECT_EQ(hexBytes("01 00 FF 88"), std::vector<unsigned char>(flat.begin() + 2, flat.begin() + 6));
  EXPECT_EQ(hexBytes("02 00 FF 88"), std::vector<unsigned char>(flat.begin() + 16, flat.begin() + 20));
  EXPECT_EQ(toStd(m.flatten()), flat) << "flattening twice gives the same bytes";
}

TEST(MessageWire, ShortAndLongForms) {
  struct Case {
    char const* what;
    void (*fill)(message&);
    // Written as mark plus field. The key takes 4 bytes, then a u32 or a string length takes 1
    // byte up to 255. At 256 the u32 needs 4 bytes, 4 + 4 = 8, and the string length 2. An array's
    // count takes 2.
    uint32_t size;
  } const cases[] = {
      {"empty", [](message&) {}, 2},
      {"u32 255", [](message& m) { m.set<U32>(0x100001, 255); }, 2 + 5},
      {"u32 256", [](message& m) { m.set<U32>(0x100001, 256); }, 2 + 8},
      {"string 255", [](message& m) { m.set<String>(0x100001, string(255, 'x')); }, 2 + 4 + 1 + 255},
      {"string 256", [](message& m) { m.set<String>(0x100001, string(256, 'x')); }, 2 + 4 + 2 + 256},
      {"bool true", [](message& m) { m.set<Bool>(0x100001, true); }, 2 + 4},
      {"u64", [](message& m) { m.set<U64>(0x100001, 1); }, 2 + 12},
      {"addr6", [](message& m) { m.set<Addr6>(0x100001, addr6()); }, 2 + 20},
      {"u32 array of 3",
       [](message& m) {
         m.set<U32Array>(0x100001, vector<uint32_t>{1, 2, 3});
       },
       2 + 6 + 12},
  };
  for (auto const& c : cases) {
    message m;
    c.fill(m);
    bytes flat = m.flatten();
    EXPECT_EQ(flat.size(), c.size) << c.what;
    EXPECT_LE(flat.size(), m.flattenedSize()) << c.what;
    message back;
    EXPECT_TRUE(back.parse(flat.data(), flat.size())) << c.what;
    EXPECT_TRUE(back == m) << c.what;
  }
}

TEST(MessageWire, TooSmallBufferIsNeverOverrun) {
  message m;
  m.set<String>(STD_NAME, string("hello world"));
  unsigned char buf[32];
  std::memset(buf, 0xAA, sizeof buf);
  // Goes in as the room in buf and comes back as the size the message needs. That is 2 + 4 + 1 +
  // 11 = 18 bytes here, so 8 do not suffice and the bytes from 8 on must keep their 0xAA.
  uint32_t length = 8;
  m.flattenInto(buf, length);
  EXPECT_EQ(length, m.flatten().size());
  for (size_t i = 8; i < sizeof buf; ++i)
    EXPECT_EQ(buf[i], 0xAA) << "byte " << i;
}

TEST(MessageWire, ParseAcceptsWhatTheWireFormAllows) {
  struct Case {
    char const* what;
    char const* hex;
    ParseMode mode;
  } const cases[] = {
      {"zero bytes", "", ParseMode::Normal},
      {"mark alone", "4D 32", ParseMode::Normal},
      {"bool array element 2 is true", "4D 32 01 00 10 80 01 00 02", ParseMode::Normal},
      {"bit 24 on u64 is ignored", "4D 32 01 00 10 11 01 00 00 00 00 00 00 00", ParseMode::Normal},
      {"bit 24 on an array is ignored", "4D 32 01 00 10 89 01 00 05 00 00 00", ParseMode::Normal},
      {"without the mark", "01 00 10 09 05", ParseMode::NoMark},
      {"repeated key: last wins", "4D 32 01 00 10 09 05 01 00 10 09 06", ParseMode::Normal},
  };
  for (auto const& c : cases) {
    message m;
    EXPECT_TRUE(parseStd(m, hexBytes(c.hex), c.mode)) << c.what;
  }
  message m;
  ASSERT_TRUE(parseStd(m, hexBytes("4D 32 01 00 10 80 01 00 02")));
  // The element byte is 02, so true is not limited to the byte 01.
  ASSERT_EQ(m.get<BoolArray>(0x100001).size(), 1u);
  EXPECT_TRUE(m.get<BoolArray>(0x100001)[0]);
  ASSERT_TRUE(parseStd(m, hexBytes("4D 32 01 00 10 09 05 01 00 10 09 06")));
  EXPECT_EQ(m.get<U32>(0x100001), 6u);
}

TEST(MessageWire, MalformedInputIsRefusedWithoutReadingPastTheEnd) {
  struct Case {
    char const* what;
    char const* hex;
  } const cases[] = {
      {"one byte", "4D"},
      {"wrong mark", "4D 33"},
      {"one stray byte", "4D 32 01"},
      {"three stray bytes", "4D 32 01 00 10"},
      {"truncated u32", "4D 32 01 00 10 08 05 00"},
      {"truncated short u32", "4D 32 01 00 10 09"},
      {"string length past the end", "4D 32 01 00 10 21 05 61 62"},
      {"long string length past the end", "4D 32 01 00 10 20 FF FF 61"},
      {"array count past the end", "4D 32 01 00 10 88 03 00 01 00 00 00"},
      {"string array element past the end", "4D 32 01 00 10 A0 01 00 09 00 61"},
      {"kind 0x38", "4D 32 01 00 10 38"},
      {"kind 0x78", "4D 32 01 00 10 78"},
      {"array kind 0xB8", "4D 32 01 00 10 B8 00 00"},
      {"array kind 0xF8", "4D 32 01 00 10 F8 00 00"},
      {"truncated addr6", "4D 32 01 00 10 18 00 00 00 00"},
  };
  for (auto const& c : cases) {
    // Exact-size heap copies let AddressSanitizer catch a read of even one byte too many.
    auto in = hexBytes(c.hex);
    // A vector may own more memory than its size, which could hide a short overread. At least one
    // byte is allocated, whatever the input's size.
    auto* exact = new unsigned char[in.size() ? in.size() : 1];
    std::copy(in.begin(), in.end(), exact);
    message m;
    EXPECT_FALSE(m.parse(exact, uint32_t(in.size()))) << c.what;
    delete[] exact;
  }
}

TEST(MessageWire, FieldsBeforeTheFaultStay) {
  message m;
  EXPECT_FALSE(parseStd(m, hexBytes("4D 32 01 00 10 09 05 01 00 10 38")));
  // The second field's key has kind 0x38 and parsing stops there, with the 5 read before it left
  // in m. A caller must not take false to mean that the message is empty.
  EXPECT_EQ(m.get<U32>(0x100001), 5u);
}

TEST(MessageWire, RawTailKeepsMarkedFieldsUnparsed) {
  // Field 0x100001 (u32 5, short) carries the raw-tail mark; field 0x100002 does not.
  auto in = hexBytes("4D 32 01 00 10 0B 05 02 00 10 09 07");
  message m;
  ASSERT_TRUE(parseStd(m, in, ParseMode::KeepRawTail));
  EXPECT_FALSE(m.has<U32>(0x100001));
  EXPECT_EQ(m.get<U32>(0x100002), 7u);
  ASSERT_NE(m.rawTail(), nullptr);
  // The tail holds the whole field, key included. The 0x0B there is kind 0x08 with bit 24 for the
  // short form and bit 25 for the mark.
  EXPECT_EQ(toStd(*m.rawTail()), hexBytes("01 00 10 0B 05"));
  // A normal parse reads it as a field, under its key with bit 25, and drops the tail.
  ASSERT_TRUE(parseStd(m, in));
  EXPECT_EQ(m.get<U32>(0x2100001), 5u);
  EXPECT_EQ(m.rawTail(), nullptr);
  // A marked field whose payload runs past the end fails when kept raw too.
  message n;
  // 0x23 is a short string with the mark; it claims 9 bytes and one follows. Finding where a kept
  // field ends takes the same length check as reading it.
  EXPECT_FALSE(parseStd(n, hexBytes("4D 32 01 00 10 23 09 61"), ParseMode::KeepRawTail));
}
