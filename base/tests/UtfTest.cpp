// UTF-8 and UTF-16: round trips, surrogates, and ill-formed UTF-8 in a table and against Python's
// decoder, through the runtime helpers and the platform's "W" calls, which share one codec.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "platform/WinBase.h"

namespace {

std::u16string toU16(string const& s) {
  int n = utf8ToUtf16(s, nullptr);
  if (n < 0)
    return u"<none>";
  std::u16string out(size_t(n), u'\0');
  EXPECT_EQ(utf8ToUtf16(s, out.data()), n);
  EXPECT_EQ(out.back(), 0);
  out.pop_back();
  return out;
}

// The same bytes through the platform's conversion (sized first, then converted).
std::u16string platformToU16(std::string const& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n), n);
  }
  return out;
}

// One U+FFFD per maximal ill-formed subpart: the longest start of a sequence that could still
// have become well-formed is replaced as a whole; the byte that breaks it starts afresh.
TEST(Utf, IllFormedUtf8Table) {
  struct Case {
    char const* name;
    std::string utf8;
    std::u16string utf16;
  };
  Case const cases[] = {
      {"truncated three-byte sequence inside text", "a\xE2\x82z", u"a\uFFFDz"},
      {"lone continuation bytes, one each", "\x80\xBF", u"\uFFFD\uFFFD"},
      {"never-used leads C0 C1 F5..FF", "\xC0\xAF\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong three-byte form: E0 80 is no prefix", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate: ED A0 is no prefix", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF: F4 90 is no prefix", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated four-byte sequence at the end", "\xF0\x9F\x98", u"\uFFFD"},
      {"truncated two-byte sequence before ASCII",
       "\xC3"
       "A",
       u"\uFFFDA"},
      {"truncated sequence before a new lead", "\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toU16(string(c.utf8.data(), unsigned(c.utf8.size()))), c.utf16);
    EXPECT_EQ(platformToU16(c.utf8), c.utf16);
    WString w(string(c.utf8.data(), unsigned(c.utf8.size())));
    EXPECT_EQ(std::u16string(w.c_str(), w.length()), c.utf16);
  }
}

TEST(Utf, EmptyTexts) {
  EXPECT_EQ(utf8ToUtf16(string(), nullptr), -1);
  EXPECT_TRUE(utf16ToUtf8(nullptr, -1).empty());
  EXPECT_TRUE(utf16ToUtf8(u"", -1).empty());
  EXPECT_TRUE(utf16ToUtf8(u"abc", 0).empty());
  WString w{string()};
  EXPECT_EQ(w.length(), 0u);
  EXPECT_EQ(w.c_str()[0], 0);
}

TEST(Utf, RoundTripsEveryPlane) {
  std::u16string text = u"a\u00e9\u20ac\U0001F600z";
  string utf8 = utf16ToUtf8(text.c_str(), -1);
  EXPECT_EQ(std::string(utf8.c_str()), std::string("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"));
  EXPECT_EQ(toU16(utf8), text);
  WString w(utf8);
  EXPECT_EQ(w.length(), text.size());
  EXPECT_EQ(std::u16string(w.c_str()), text);
  // A length stops the conversion even before a terminator.
  EXPECT_EQ(utf16ToUtf8(text.c_str(), 2), "a\xc3\xa9");
}

// Short texts are held inline and long ones on the heap: both sides of the bound, in ASCII and
// in wider characters, come out whole and terminated.
TEST(Utf, WideCopiesOnBothSidesOfTheInlineBound) {
  for (std::size_t bytes : {62u, 63u, 64u, 65u, 300u}) {
    for (std::string unit :
         {std::string("x"), std::string("\xe2\x82\xac"), std::string("\xf0\x9f\x98\x80")}) {
      std::string text;
      while (text.size() + unit.size() <= bytes)
        text += unit;
      text.append(bytes - text.size(), 'z');
      SCOPED_TRACE(std::to_string(bytes) + " bytes of " + std::to_string(unit.size()) + "-byte characters");
      string utf8(text.data(), unsigned(text.size()));
      WString w(utf8);
      EXPECT_EQ(std::u16string(w.c_str()), toU16(utf8));
      EXPECT_EQ(w.length(), toU16(utf8).size());
    }
  }
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
  char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0};
  EXPECT_EQ(utf16ToUtf8(lone, -1),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd\xef\xbf\xbd");
  // A high surrogate whose partner lies past the length is alone.
  char16_t pair[] = {0xD83D, 0xDE00, 0};
  EXPECT_EQ(utf16ToUtf8(pair, 1), "\xef\xbf\xbd");
}

TEST(Utf, EmbeddedNulIsConverted) {
  string s("a\0b", 3);
  EXPECT_EQ(toU16(s), std::u16string(u"a\0b", 3));
}

// Python's "replace" decoder substitutes one U+FFFD per maximal ill-formed subpart, the same
// rule as ours; random byte soups are decoded by both and compared.
TEST(Utf, IllFormedUtf8MatchesPython) {
  std::mt19937 random(77);
  std::vector<std::string> inputs;
  unsigned char const interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1,
                                       0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0xA0, 0x8F, 0x90};
  for (int i = 0; i < 400; ++i) {
    std::string s;
    int n = 1 + int(random() % 9);
    for (int k = 0; k < n; ++k)
      s.push_back(char(interesting[random() % sizeof interesting]));
    inputs.push_back(s);
  }
  char path[] = "/tmp/utftestXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  for (auto const& s : inputs) {
    for (unsigned char c : s)
      std::fprintf(f, "%02x", c);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  std::string command = std::string(
                            "python3 -c \"import sys\nfor l in open(sys.argv[1]):\n"
                            " b=bytes.fromhex(l.strip())\n"
                            " print(b.decode('utf-8','replace').encode('utf-16-le').hex())\" ") +
                        path;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[4096];
  size_t i = 0;
  while (std::fgets(line, sizeof line, p)) {
    ASSERT_LT(i, inputs.size());
    std::string hex(line);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
      hex.pop_back();
    std::u16string expected;
    for (size_t k = 0; k + 4 <= hex.size(); k += 4) {
      unsigned lo = std::stoul(hex.substr(k, 2), nullptr, 16),
               hi = std::stoul(hex.substr(k + 2, 2), nullptr, 16);
      expected.push_back(char16_t(hi << 8 | lo));
    }
    string in(inputs[i].data(), unsigned(inputs[i].size()));
    EXPECT_EQ(toU16(in), expected) << "input #" << i;
    EXPECT_EQ(platformToU16(inputs[i]), expected) << "input #" << i;
    ++i;
  }
  int status = pclose(p);
  std::remove(path);
  if (i == 0 && status != 0)
    GTEST_SKIP() << "python3 not available";
  EXPECT_EQ(i, inputs.size());
}

}  // namespace
