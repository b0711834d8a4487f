// Formatting, log-safe outside text, error texts, number lists, rounding, addresses and points.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "base/LogText.h"
#include "base/Text.h"
#include "runtime/StringBuf.h"

namespace {

TEST(FormatString, KeepsTheFirst1023Characters) {
  std::string big(2000, 'x');
  // Index 1022 is the last of the 1023 kept, so 'y' must survive while 'z' is the first character
  // cut.
  big[1022] = 'y';
  big[1023] = 'z';
  string s = formatString("%s", big.c_str());
  ASSERT_EQ(s.size(), 1023u);
  EXPECT_EQ(s[1022], 'y');
  EXPECT_EQ(formatString("%d-%s", 42, "a"), "42-a");
  EXPECT_EQ(formatString("%s", ""), "");
}

TEST(ErrnoText, NamesTheCallTheTextAndTheNumber) {
  // The wording of strerror varies with the C library and locale, so the expected text is built at
  // run time.
  std::string expected =
      std::string("open failed: ") + std::strerror(ENOENT) + "(" + std::to_string(ENOENT) + ")";
  EXPECT_EQ(std::string(errnoText("open", ENOENT).c_str()), expected);
}

TEST(MakeU32Vector, StopsAtTheEndMark) {
  // 0xFFFFFFFF ends the list and is not stored, so on its own it gives an empty vector.
  EXPECT_TRUE(makeU32Vector(0xFFFFFFFFu).empty());
  vector<uint32_t> v = makeU32Vector(2u, 5u, 0xFFFFFFFFu);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 2u);
  EXPECT_EQ(v[1], 5u);
  // Only the exact mark ends the list: zero and 0xFFFFFFFE, one below the mark, are ordinary
  // values.
  EXPECT_EQ(makeU32Vector(0u, 0xFFFFFFFEu, 0xFFFFFFFFu).size(), 2u);
}

TEST(RoundToInt, HalvesGoAwayFromZero) {
  // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it rounds up to 1.0, so a
  // plain floor(x + 0.5) would give 1 here, and -2 for -2.5.
  struct Case {
    double in;
    int out;
  } cases[] = {{2.5, 3},
               {-2.5, -3},
               {2.4999, 2},
               {-0.5, -1},
               {0.5, 1},
               {0.49999999999999994, 0},
               {1e9 + 0.5, 1000000001},
               {-7.0, -7}};
  for (auto const& c : cases)
    EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
}

TEST(InetToString, MatchesInetNtoa) {
  uint32_t addresses[] = {0, 0xFFFFFFFFu, htonl(0x7F000001), htonl(0x0A000102), 0x12345678};
  for (uint32_t a : addresses) {
    in_addr in;
    in.s_addr = a;
    EXPECT_EQ(std::string(inetToString(a).c_str()), std::string(inet_ntoa(in)));
  }
}

TEST(NameWithNumber, IsCutTo80CharactersAndKeepsEarlierResults) {
  string a = nameWithNumber("timer", 7);
  // Made before the first result is checked, so a buffer shared between calls would show up as a
  // changed `a`.
  string b = nameWithNumber("other", 4294967295u);
  EXPECT_EQ(a, "timer-7");
  EXPECT_EQ(b, "other-4294967295");
  std::string longName(100, 'n');
  // Uncut, this would be 102 characters: the name, the dash and one digit.
  EXPECT_EQ(nameWithNumber(longName.c_str(), 1).size(), 80u);
}

TEST(PointOutput, WritesXCommaY) {
  stringbuf buffer;
  ostream os(&buffer);
  os << Point{-3, 12};
  EXPECT_EQ(buffer.str(), "-3,12");
}

TEST(LogSafe, EscapesControlBytesAndKeepsTheRest) {
  // Some literals below are split because a hex escape swallows every hex digit after it: \x9b
  // followed directly by 2 would be read as one number.
  struct Case {
    std::string in;
    char const* out;
  } const cases[] = {
      {"plain name.png", "plain name.png"},
      {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"\x1b]52;c;aGk=\x1b\\", "\\x1B]52;c;aGk=\\x1B\\"},
      {"a\r\nb\tc\x7f", "a\\x0D\\x0Ab\\x09c\\x7F"},
      {std::string("n\0ul", 4), "n\\x00ul"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      // C1 controls written in UTF-8 act as ESC [, OSC and ST on a terminal.
      {"a\xc2\x9b"
       "2Jb",
       "a\\xC2\\x9B2Jb"},
      {"\xc2\x9d"
       "0;owned\xc2\x9c",
       "\\xC2\\x9D0;owned\\xC2\\x9C"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xC2\\x80\\xC2\\x9F\xc2\xa0"},
      // Bytes outside well-formed UTF-8: a lone 0x9B is CSI to an 8-bit terminal.
      {"\x9b"
       "2J \xc2",
       "\\x9B2J \\xC2"},
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},
      {"", ""},
  };
  for (Case const& c : cases) {
    // The explicit length carries the zero byte inside "n\0ul" through; a plain C string would end
    // after the n.
    string in(c.in.data(), unsigned(c.in.size()));
    EXPECT_EQ(std::string(logSafe(in).c_str()), c.out) << c.in;
  }
  // Every byte alone: only printable ASCII passes as it is (from 0x80 up a single byte is not
  // well-formed UTF-8).
  for (int b = 0; b < 256; ++b) {
    char one = char(b);
    std::string got = logSafe(string(&one, 1)).c_str();
    char want[8];
    if (b < 0x20 || b >= 0x7F)
      std::snprintf(want, sizeof want, "\\x%02X", b);
    else
      std::snprintf(want, sizeof want, "%c", one);
    EXPECT_EQ(got, std::string(want)) << b;
  }
}

}  // namespace
