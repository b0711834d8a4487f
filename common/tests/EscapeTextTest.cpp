// The escaped and hex text forms: tables of texts both ways, and the refusals.
#include <gtest/gtest.h>

#include "common/object/EscapeText.h"

namespace {

// The length is given by hand because the first table row starts with a zero byte, where a scan
// for the terminator would find an empty text.
string bytes(char const* s, unsigned n) {
  return string(s, n);
}

TEST(EscapeText, CStringEscapesControlBytesBackslashAndEveryHighByte) {
  struct Case {
    string raw;
    char const* escaped;
  } cases[] = {
      {bytes("\0\a\b\t\n\v\f\r\\", 9), "\\0\\a\\b\\t\\n\\v\\f\\r\\\\"},
      {string("\t\xc3\xa9"), "\\t\\xc3\\xa9"},
      {string(" ~\x7f\x1b"), " ~\\x7f\\x1b"},
      {string("plain text"), "plain text"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(escapeCString(c.raw), c.escaped);
    string back;
    ASSERT_TRUE(unescapeCString(string(c.escaped), back)) << c.escaped;
    EXPECT_EQ(back, c.raw) << c.escaped;
  }
}

TEST(EscapeText, CStringReadsOctalAndKeepsDigitsAfterZero) {
  string out;
  // Octal \101 is 65 and \277 is 191, but \0 is complete by itself, so \012 gives a zero byte and
  // the digits 1 and 2: five bytes in all.
  ASSERT_TRUE(unescapeCString("\\101\\277\\012", out));
  EXPECT_EQ(out, bytes("A\xbf\0"
                       "12",
                       5));
  ASSERT_TRUE(unescapeCString("\\x4A\\x4a", out));
  EXPECT_EQ(out, "JJ");
}

TEST(EscapeText, CStringRefusals) {
  // Refused are unknown letters, a backslash with nothing after it, \x without two hex digits, and
  // octal forms short of three octal digits, as \18, which breaks off at the 8.
  char const* bad[] = {"\\q", "end\\", "\\x4", "\\xg0", "\\1", "\\18", "\\28x", "\\3", "\\e"};
  for (char const* text : bad) {
    string out;
    EXPECT_FALSE(unescapeCString(text, out)) << text;
  }
}

TEST(EscapeText, XmlTextEscapesAndUndoesOnlyBackslashForms) {
  EXPECT_EQ(escapeXmlText("<a & b>\\\n\xc3"), "&lt;a &amp; b&gt;\\\\\\0a\\c3");
  string out;
  // Entities stay as they are, so this does not invert escapeXmlText for a text that held markup
  // bytes.
  ASSERT_TRUE(unescapeXmlText("&lt;\\\\\\0a\\C3", out));
  EXPECT_EQ(out, "&lt;\\\n\xc3");
  EXPECT_FALSE(unescapeXmlText("\\", out));
  EXPECT_FALSE(unescapeXmlText("\\n", out));
  EXPECT_FALSE(unescapeXmlText("\\0", out));
}

TEST(EscapeText, HexFormatsUpperCaseAndParsesPairs) {
  vector<uint8_t> b = {0x00, 0xAB, 0x7f};
  EXPECT_EQ(formatHex(b), "00AB7F");
  // The old contents must go: parsing replaces the vector and does not append to it.
  vector<uint8_t> out = {1, 2};
  ASSERT_TRUE(parseHex("00ab7F", out));
  EXPECT_EQ(out, b);
  ASSERT_TRUE(parseHex("", out));
  EXPECT_TRUE(out.empty());
  for (char const* text : {"0", "0g", "123", " 1", "x1"}) {
    EXPECT_FALSE(parseHex(text, out)) << text;
  }
}

}  // namespace
