// Order keys of the convertor kinds that offer them, against the kinds' own compare: over every
// pair of a table of awkward values (signed bytes, embedded NULs, equal starts longer than a key,
// the ends of each number range), keys that differ order the values as compare does, and equal
// whole keys belong to values that tie.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/object/ValueConvertors.h"
#include "runtime/String.h"

namespace {

// Values of one stored type, each reached through an untyped pointer as a convertor takes it.
struct KeyCase {
  char const* kind;
  std::function<IConvertor*()> make;
  std::vector<void const*> values;
  // Pairs of values whose keys must differ: the keys decide those without asking compare.
  int decidedAtLeast;
};

std::vector<string>& texts() {
  static std::vector<string> values = [] {
    std::vector<std::string> raw = {"",
                                    "a",
                                    "A",
                                    "ab",
                                    std::string("ab\0", 3),
                                    std::string("ab\0c", 4),
                                    "ab\x01",
                                    "ab\x7f",
                                    "ab\x80",
                                    "ab\x80z",
                                    "ab\xff",
                                    "\x80",
                                    "\x80\x80",
                                    "\xff",
                                    "\xc3\xa9t\xc3\xa9",
                                    "host-1",
                                    "host-10",
                                    "host-9",
                                    "0123456789abcde",
                                    "0123456789abcde\x80",
                                    "0123456789abcdef",
                                    "0123456789abcdef\x80",
                                    "0123456789abcdefA",
                                    "0123456789abcdefB",
                                    "0123456789abcdeg",
                                    "0123456789abcdef0123456789abcdef0123456789"};
    std::vector<string> made;
    for (std::string const& r : raw)
      made.push_back(string(r.data(), unsigned(r.size())));
    return made;
  }();
  return values;
}

template <class T>
std::vector<void const*> pointers(std::vector<T> const& values) {
  std::vector<void const*> out;
  for (T const& v : values)
    out.push_back(&v);
  return out;
}

std::vector<KeyCase> keyCases() {
  static std::vector<uint32_t> const u32s = {0,          1,          2,          255,       256,
                                             0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  static std::vector<int32_t> const i32s = {INT32_MIN, INT32_MIN + 1, -256, -1, 0, 1, 255, INT32_MAX};
  static std::vector<uint64_t> const u64s = {
      0, 1, 0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000, UINT64_MAX};
  // IPv4 values stored in network order: 10.0.0.1, 1.0.0.10, 10.0.1.0, 192.168.0.1, 0.0.0.0, 255.255.255.255.
  static std::vector<uint32_t> const addresses = {0x0100000A, 0x0A000001, 0x0001000A,
                                                  0x0100A8C0, 0,          0xFFFFFFFF};
  std::vector<void const*> text = pointers(texts());
  return {
      {"text", [] { return newTextConvertor(0, 0xFFFFFFFF); }, text, 200},
      {"single line text", [] { return newSingleLineTextConvertor(); }, text, 200},
      {"email", [] { return newEmailConvertor(); }, text, 200},
      {"unsigned", [] { return newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF); }, pointers(u32s), 36},
      {"hexadecimal", [] { return newIntegerConvertor(16, 5, 100, 7); }, pointers(u32s), 36},
      {"signed", [] { return newIntRangeConvertor(INT32_MIN, INT32_MAX, 0); }, pointers(i32s), 28},
      {"64-bit", [] { return newU64Convertor(); }, pointers(u64s), 21},
      {"id", [] { return newIdConvertor(); }, pointers(u32s), 36},
      {"ip address", [] { return newIpAddressConvertor(true); }, pointers(addresses), 15},
  };
}

TEST(OrderKeyTest, KeysOrderAsTheKindsCompare) {
  for (KeyCase const& c : keyCases()) {
    ref_ptr<IConvertor> convertor = c.make();
    std::vector<OrderKey> keys;
    for (void const* value : c.values) {
      OrderKey key;
      ASSERT_TRUE(convertor->orderKey(value, &key)) << c.kind;
      keys.push_back(key);
    }
    int decided = 0;
    for (size_t i = 0; i < c.values.size(); ++i) {
      for (size_t j = 0; j < c.values.size(); ++j) {
        bool before = convertor->compare(c.values[i], c.values[j]);
        bool after = convertor->compare(c.values[j], c.values[i]);
        int order = OrderKey::order(keys[i], keys[j]);
        if (order != 0) {
          ++decided;
          EXPECT_EQ(before, order < 0) << c.kind << ": values " << i << " and " << j;
          EXPECT_EQ(after, order > 0) << c.kind << ": values " << i << " and " << j;
        } else if (keys[i].whole && keys[j].whole) {
          EXPECT_FALSE(before || after) << c.kind << ": equal whole keys of values " << i << " and " << j;
        }
      }
    }
    // Each unordered pair counts twice.
    EXPECT_GE(decided / 2, c.decidedAtLeast) << c.kind;
  }
}

// Which text keys stand for their whole value: short texts without a byte 0x80, whose flipped form
// would be the padding.
TEST(OrderKeyTest, TextKeysAreWholeOnlyForShortTextsWithoutByte80) {
  struct WholeCase {
    std::string text;
    bool whole;
  };
  std::vector<WholeCase> const cases = {{"", true},
                                        {"host-1", true},
                                        {std::string("a\0b", 3), true},
                                        {"0123456789abcde", true},
                                        {"0123456789abcdef", false},
                                        {"a\x80", false},
                                        {"\xc3\x80", false},
                                        {"\xc3\xa9", true}};
  ref_ptr<IConvertor> convertor = newTextConvertor(0, 0xFFFFFFFF);
  for (WholeCase const& c : cases) {
    string value(c.text.data(), unsigned(c.text.size()));
    OrderKey key;
    ASSERT_TRUE(convertor->orderKey(&value, &key));
    EXPECT_EQ(key.whole, c.whole) << c.text.size() << " bytes";
  }
}

// The key as its definition gives it, byte by byte: the first 16 bytes flipped in the top bit,
// zeros after, read big-endian; whole for texts under 16 bytes with no byte that flips to zero.
OrderKey keyByDefinition(std::string const& text) {
  unsigned char bytes[16] = {};
  bool whole = text.size() < 16;
  for (size_t i = 0; i < text.size() && i < 16; ++i) {
    bytes[i] = uint8_t(uint8_t(text[i]) ^ 0x80);
    whole = whole && bytes[i] != 0;
  }
  uint64_t high = 0, low = 0;
  for (int i = 0; i < 8; ++i) {
    high = high << 8 | bytes[i];
    low = low << 8 | bytes[8 + i];
  }
  return OrderKey{high, low, whole};
}

TEST(OrderKeyTest, TextKeysFollowTheirDefinitionForEveryLength) {
  std::mt19937 random(11);
  // Bytes drawn mostly from the ones that matter: 0x00, 0x7f, 0x80, 0xff and letters.
  unsigned char const picks[] = {0x00, 0x01, 0x7f, 0x80, 0x81, 0xfe, 0xff, 'a', 'Z', '-', '0'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(size_t(round % 21), '\0');
    for (char& c : text)
      c = char(random() % 3 ? picks[random() % sizeof picks] : uint8_t(random()));
    OrderKey want = keyByDefinition(text);
    OrderKey got = OrderKey::ofText(text.data(), text.size());
    ASSERT_EQ(got.high, want.high) << text.size() << " bytes, round " << round;
    ASSERT_EQ(got.low, want.low) << text.size() << " bytes, round " << round;
    ASSERT_EQ(got.whole, want.whole) << text.size() << " bytes, round " << round;
  }
}

TEST(OrderKeyTest, KindsWithoutKeysSayNone) {
  ref_ptr<IConvertor> real = newRealConvertor();
  double value = 1.5;
  OrderKey key{7, 8, true};
  EXPECT_FALSE(real->orderKey(&value, &key));
  EXPECT_EQ(key.high, 7u);
  EXPECT_EQ(key.low, 8u);
}

}  // namespace
