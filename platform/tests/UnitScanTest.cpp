// The UTF-16 scans that read many units per step, against the plain loop, at every start and
// length around a block of eight and at every alignment of the text: a terminator or line end in
// the first block, the last block, the tail past the last whole block, or none; line ends past
// the terminator are not the text's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/UnitScan.h"

namespace {

TEST(UnitScan, LengthOfATerminatedTextAtEveryAlignment) {
  // Room in front so that the text can start at each of the eight 2-byte offsets of a block.
  std::vector<char16_t> buffer(64 + 8, u'x');
  for (int offset = 0; offset < 8; ++offset) {
    for (int length = 0; length < 40; ++length) {
      std::fill(buffer.begin(), buffer.end(), u'x');
      char16_t* text = buffer.data() + offset;
      text[length] = 0;
      text[length + 1] = 0;  // a second zero after the first must not be the one found
      EXPECT_EQ(platform::unitLength(text), std::size_t(length))
          << "offset " << offset << ", length " << length;
    }
  }
  // Units whose high or low byte is zero are not the terminator.
  std::u16string mixed = u"\x0100\x0001\xff00\x00ff a\x0100\x0100\x0100\x0100\x0100\x0100\x0100";
  EXPECT_EQ(platform::unitLength(mixed.c_str()), mixed.size());
}

TEST(UnitScan, LengthAndLineEndsOfATerminatedText) {
  // At every alignment and length, with CRs and LFs scattered before the terminator and after it
  // (where they are not part of the text), and neighbours that are not line ends.
  std::vector<char16_t> buffer(96 + 8);
  std::vector<int> found{99};  // emptied first
  std::uint32_t seed = 11;
  for (int offset = 0; offset < 8; ++offset) {
    for (int length = 0; length < 70; ++length) {
      for (std::size_t i = 0; i < buffer.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t r = seed >> 8;
        buffer[i] = r % 5 == 0 ? u'\r' : r % 5 == 1 ? u'\n' : r % 5 == 2 ? char16_t(0x0D0A) : u'x';
      }
      char16_t* text = buffer.data() + offset;
      text[length] = 0;
      std::vector<int> expected;
      for (int i = 0; i < length; ++i)
        if (text[i] == u'\r' || text[i] == u'\n')
          expected.push_back(i);
      EXPECT_EQ(platform::unitLength(text, &found), std::size_t(length))
          << "offset " << offset << ", length " << length;
      EXPECT_EQ(found, expected) << "offset " << offset << ", length " << length;
    }
  }
}

TEST(UnitScan, LineEndsFoundWhereTheyStand) {
  struct Case {
    const char* name;
    char16_t unit;  // placed at `at`
  } const cases[] = {{"CR", u'\r'}, {"LF", u'\n'}};
  for (const Case& c : cases) {
    for (int from = 0; from < 9; ++from) {
      for (int to = from; to < 30; ++to) {
        for (int at = -1; at < 30; ++at) {
          // Neighbours of CR and LF (tab, VT, FF, 0x0D0D-like units) must not match.
          std::u16string text(32, u'\t');
          for (std::size_t i = 0; i < text.size(); i += 3)
            text[i] = i % 2 ? char16_t(0x0D0A) : char16_t(0x0B);
          if (at >= 0)
            text[std::size_t(at)] = c.unit;
          int expected = at >= from && at < to ? at : to;
          EXPECT_EQ(platform::findLineEnd(text.data(), from, to), expected)
              << c.name << " at " << at << " in [" << from << ", " << to << ")";
        }
      }
    }
  }
  // The first of several.
  std::u16string two = u"abcdefghij\nklmnop\rq";
  EXPECT_EQ(platform::findLineEnd(two.data(), 0, int(two.size())), 10);
  EXPECT_EQ(platform::findLineEnd(two.data(), 11, int(two.size())), 17);
}

}  // namespace
