// The find text test: byte for byte when case sensitive, else by Unicode's simple case folding,
// whose table is checked code point by code point against Python's own case folding; ASCII texts
// against the standard library's lowering and search.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "client/object/CaseFold.h"
#include "client/object/FindSettings.h"

namespace {

bool findsIn(char const* what, char const* text, bool caseSensitive) {
  ref_ptr<FindSettings> s = new FindSettings;
  s->what = what;
  s->caseSensitive = caseSensitive;
  return findMatches(*s, text);
}

TEST(FindMatchTest, CaseFoldingFindsLettersOfEveryScript) {
  struct Case {
    char const* what;
    char const* text;
    bool ignoringCase;
    bool caseSensitive;
  } cases[] = {
      {"", "anything", true, true},
      {"", "", true, true},
      {"GW", "edge-gw", true, false},
      {"gw", "edge-gw", true, true},
      {"edge-gw-2", "edge-gw", false, false},
      {"ÄRGER", "ärger-lab", true, false},
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true, false},
      {"ПРИВЕТ", "привет мир", true, false},
      {"ǅ", "ǆ", true, false},
      {"ẞ", "ß", true, false},
      {"K", "k", true, false},  // the Kelvin sign
      {"İ", "i", false, false},
      // A cell of fewer bytes than the search text still matches when folding makes it longer.
      {"ⱥ", "Ⱥ", true, false},
      {"xⱥ", "XȺ", true, false},
      {"xⱥy", "XȺ", false, false},
      {"\xff", "a\xff", true, true},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(findsIn(c.what, c.text, false), c.ignoringCase) << c.what << " in " << c.text;
    EXPECT_EQ(findsIn(c.what, c.text, true), c.caseSensitive)
        << c.what << " in " << c.text << ", case sensitive";
  }
}

// Every ASCII byte, NUL included, at every place of a text that spans more than two words of
// eight bytes, searched for with its capital and small form and with the byte after it: the
// answer is the standard library's search over texts lowered by std::tolower in the C locale.
TEST(FindMatchTest, AsciiTextsFoldAtEveryPlace) {
  auto lowered = [](std::string s) {
    for (char& c : s)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  int checked = 0;
  for (int c = 0; c < 128; ++c) {
    for (size_t place = 0; place + 1 < 19; ++place) {
      std::string text(19, '.');
      text[place] = char(c);
      text[place + 1] = 'Q';
      std::string const upper(1, char(std::toupper(c)));
      std::string const lower(1, char(std::tolower(c)));
      for (std::string const& what : {upper, lower, upper + "q", lower + "Q", upper + ".."}) {
        ref_ptr<FindSettings> s = new FindSettings;
        s->what = string(what.data(), unsigned(what.size()));
        bool expected = lowered(text).find(lowered(what)) != std::string::npos;
        ASSERT_EQ(findMatches(*s, string(text.data(), unsigned(text.size()))), expected)
            << "byte " << c << " at " << place << ", searching for byte " << int(what[0]) << " and "
            << what.size() - 1 << " more";
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 128 * 18 * 5);
}

TEST(FindMatchTest, TheFoldingTableAgreesWithPython) {
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string command = python +
                        " -B -c '"
                        "import sys\n"
                        "for c in range(0x110000):\n"
                        "    s = chr(c); f = s.casefold()\n"
                        "    if len(f) != 1:\n"
                        "        f = s.lower() if len(s.lower()) == 1 else s\n"
                        "    if f != s: print(c, ord(f))\n'";
  std::map<uint32_t, uint32_t> expected;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_TRUE(p);
  unsigned from, to;
  while (std::fscanf(p, "%u %u", &from, &to) == 2)
    expected[from] = to;
  pclose(p);
  ASSERT_GT(expected.size(), 1000u);
  int wrong = 0;
  for (uint32_t c = 0; c < 0x110000; ++c) {
    auto it = expected.find(c);
    uint32_t want = it == expected.end() ? c : it->second;
    if (foldCodePoint(c) != want && ++wrong < 10)
      ADD_FAILURE() << std::hex << c << " folds to " << foldCodePoint(c) << ", Python says " << want;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
