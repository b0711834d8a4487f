// Regular expressions: the grammar's tables, the state limits, and a differential check against
// Python's re on random patterns of the grammar both share.
#include <gtest/gtest.h>
#include <regex.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/Regex.h"

namespace {

bool search(char const* pattern, char const* text) {
  ref_ptr<RegExp> r = createRegExp(pattern);
  EXPECT_TRUE(r->isValid()) << pattern;
  return r->matches(text);
}

// Both search loops (the plain one and the RegExp one with its skips and tables) must agree.
bool plainSearch(char const* pattern, std::string const& text) {
  RegexProgram program;
  std::string p(pattern);
  EXPECT_EQ(regexCompile(program, p.data(), p.data() + p.size()), 0) << pattern;
  return regexMatch(program, text.data(), text.data() + text.size());
}

struct MatchCase {
  char const* pattern;
  char const* text;
  bool matches;
};

TEST(Regex, MatchTable) {
  MatchCase cases[] = {
      {"zorv.*\\.tmp", "zorv5a.2b.tmp", true},
      {"zorv.*\\.tmp", "old-zorv1.tmp.bak", true},
      {"zorv.*\\.tmp", "zorvtmp", false},
      {"^ab", "abc", true},
      {"^ab", "cab", false},
      {"ab$", "cab", true},
      {"ab$", "abc", false},
      {"a*", "", true},
      {"a*", "xyz", true},
      {"(ab|cd)+e", "xcdabe", true},
      {"(ab|cd)+e", "xcdab", false},
      {"[[:digit:]]+", "a1", true},
      {"[[:digit:]]+", "abc", false},
      {"[^a]", "b", true},
      {"[^a]", "aaa", false},
      {"", "anything", true},
      {"", "", true},
      {"()", "x", true},
      {"^$", "", true},
      {"^$", "a", false},
      {"^", "abc", true},
      {"$", "abc", true},
      {"a|b|c", "zzc", true},
      {"a|b|c", "zzz", false},
      {"x(a|b|c)y", "xcy", true},
      {"x(a|b|c)?y", "xy", true},
      {"[]a]", "]", true},
      {"[^]a]", "]", false},
      {"[a-]", "-", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[[:alpha:][:digit:]]", "_9", true},
      {"[[:punct:]]", "abc", false},
      {"[[:punct:]]", "a~", true},
      {"[[:xdigit:]][[:space:]]", "F\t", true},
      {"\\d", "d", true},
      {"\\d", "1", false},
      {"a\\*", "a*", true},
      {"a\\*", "aa", false},
      {"\xc3\xa9+", "caf\xc3\xa9", true},
      // Empty paths through nested quantifiers and empty alternatives are followed in full.
      {"^(b*c)+$", "cc", true},
      {"^(b*c)+$", "cbc", true},
      {"^(b*c)+$", "cb", false},
      {"^a*b*$", "ba", false},
      {"^(a|)b$", "b", true},
      {"^(|a)b$", "ab", true},
      {"^(a?b?)*c$", "babac", true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(search(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
    EXPECT_EQ(plainSearch(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

// Runs of plain bytes that a match must begin with or contain let the search refuse or skip
// texts early; the answers stay those of the plain search.
TEST(Regex, PlainRunsInThePattern) {
  MatchCase cases[] = {
      {"^abc", "ab", false},
      {"^abc", "abc", true},
      {"^abc", "xabc", false},
      {"^abc$", "abcabc", false},
      {"^abc+$", "abccc", true},
      {"^(ab)+c", "ababc", true},
      {"^a|^b", "b", true},
      {"^ab|cd", "xcd", true},
      {"172\\.(1[6-9]|2[0-9])\\.", "10.0.0.1 172.1.2.3 172.20.1.1", true},
      {"172\\.(1[6-9]|2[0-9])\\.", "10.0.0.1 172.1.2.3 172.30.1.1", false},
      {"aab", "aaab", true},
      {"aab", "abaab", true},
      {"aab", "aaba", true},
      {"aab", "aaxb", false},
      {"x*timeout", "time timeou timeout", true},
      {"x*timeout", "time timeou timeou", false},
      {"[0-9a-f][0-9a-f]:fe:", "00:1b:fe:", true},
      {"[0-9a-f][0-9a-f]:fe:", "00:1b:fe", false},
      {"[0-9a-f][0-9a-f]:fe:", "zz:fe:", false},
      {"a.*down$", "a down up", false},
      {"a.*down$", "a up down", true},
      {"(core|edge)-sw", "edge-rt core-sw", true},
      {"(ab)+x", "abababx", true},
      {"(ab)+x", "abax", false},
      {"ab(cd)?ef", "abef", true},
      {"ab(cd)?ef", "abcdef", true},
      {"ab(cd)?ef", "abcef", false},
      {"a(b|c)d", "acd", true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(search(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
    EXPECT_EQ(plainSearch(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

// Where this grammar and the usual one part ways.
TEST(Regex, NegatedBracketAcceptsNul) {
  EXPECT_TRUE(createRegExp("a[^a]b")->matches(string("a\0b", 3)));
  EXPECT_TRUE(plainSearch("a[^a]b", std::string("a\0b", 3)));
  EXPECT_FALSE(createRegExp("a[^a]b")->matches(string("aab", 3)));
}

TEST(Regex, WhereTheGrammarDiffersFromTheUsualOne) {
  MatchCase cases[] = {
      // A second quantifier is an ordinary byte.
      {"a**", "aaa", false},
      {"a**", "*", true},
      {"a*+", "+", true},
      {"a?*", "a", false},
      {"a?*", "*", true},
      // A quantifier with nothing before it is an ordinary byte.
      {"*a", "*a", true},
      {"*a", "a", false},
      {"(+)", "+", true},
      {"x|?", "?", true},
      // "\" quotes any byte: no shorthand classes.
      {"\\w", "w", true},
      {"\\w", "a", false},
      {"\\n", "n", true},
      // "{" is an ordinary byte.
      {"a{2}", "aa", false},
      {"a{2}", "a{2}", true},
      // "^" is passed only as a start state of the whole pattern.
      {"a^b", "ab", false},
      {"^*a", "ba", true},
      // Backslashes in brackets are ordinary bytes.
      {"[\\n]", "\\", true},
      {"[\\n]", "n", true},
  };
  for (auto const& c : cases)
    EXPECT_EQ(search(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
}

TEST(Regex, RepeatedAnchorsAgreeWithPosixExtended) {
  char const* patterns[] = {"^^a",    "a$$",    "^(^a)",   "(a$)$", "^^$$",  "^$",      "x^a",   "a$b",
                            "(^|x)a", "a($|x)", "^(^|b)a", "(^^)a", "a($$)", "(^a|b)c", "^a|b$$"};
  char const* texts[] = {"", "a", "ba", "ab", "xa", "aa", "bc", "ac", "b"};
  for (char const* pattern : patterns) {
    regex_t reference;
    ASSERT_EQ(regcomp(&reference, pattern, REG_EXTENDED | REG_NOSUB), 0) << pattern;
    for (char const* text : texts) {
      bool expected = regexec(&reference, text, 0, nullptr, 0) == 0;
      EXPECT_EQ(search(pattern, text), expected) << pattern << " on \"" << text << '"';
      EXPECT_EQ(plainSearch(pattern, text), expected) << pattern << " on \"" << text << '"';
    }
    regfree(&reference);
  }
}

TEST(Regex, InvalidPatterns) {
  char const* invalid[] = {
      "(a",    "[a",  "a)", ")",    "(a))", "[[:digit:]", "[[:digit]]", "[[:nope:]]", "[[.a.]]", "[[=a=]]",
      "[z-a]", "a\\", "\\", "((a)", "[",    "[^",         "[]",         "[^]",        "(a|b",    "a|b)",
  };
  for (char const* p : invalid) {
    RegexProgram program;
    EXPECT_EQ(regexCompile(program, p, p + std::strlen(p)), -1) << p;
    EXPECT_FALSE(createRegExp(p)->isValid()) << p;
    EXPECT_FALSE(createRegExp(p)->matches("a")) << p;
  }
}

TEST(Regex, StateLimits) {
  // Named, so that a text put before them is joined by copy: g++ 12 -O3 warned of an overlapping
  // memcpy in the insert a text before a temporary string takes.
  std::string const a61(61, 'a'), a62(62, 'a'), a63(63, 'a');
  struct Case {
    std::string pattern;
    bool valid;
  } cases[] = {
      {std::string(63, 'a'), true},
      {std::string(64, 'a'), false},
      {std::string(62, 'a') + "$", true},
      {std::string(63, 'a') + "$", false},
      {"^" + a62, true},
      // One reserved state per open group.
      {"(" + a62 + ")", true},
      {"(" + a63 + ")", false},
      {"((" + a61 + "))", true},
      {"((" + a62 + "))", false},
      {std::string(61, 'a') + "(b)", true},
      {std::string(62, 'a') + "(b)", false},
      {std::string(62, 'a') + "()", true},
      {std::string(63, 'a') + "()", false},
      {std::string(31, 'a') + "|" + std::string(32, 'b'), true},
      {std::string(31, 'a') + "|" + std::string(33, 'b'), false},
      {std::string(63, '.'), true},
      {std::string(64, '.'), false},
      {std::string(63, 'a') + "\\", false},
      {std::string(62, 'a') + "\\", false},
      {std::string(62, 'a') + "\\.", true},
  };
  for (auto const& c : cases) {
    RegexProgram program;
    int r = regexCompile(program, c.pattern.data(), c.pattern.data() + c.pattern.size());
    EXPECT_EQ(r == 0, c.valid) << c.pattern;
  }
  EXPECT_TRUE(
      createRegExp(string(std::string(63, 'a').c_str()))->matches(string(std::string(63, 'a').c_str())));
  EXPECT_FALSE(
      createRegExp(string(std::string(63, 'a').c_str()))->matches(string(std::string(62, 'a').c_str())));
}

// Random patterns of the shared grammar: bytes from a small alphabet, ".", brackets, escaped
// punctuation, groups with non-empty alternatives, one quantifier, "^" first and "$" last.
// Texts are joined onto a named string, never put before a temporary one: there g++ 12 -O3 warned
// of an overlapping memcpy.
struct Generator {
  std::mt19937 random;
  explicit Generator(unsigned seed) : random(seed) {}
  unsigned pick(unsigned n) { return random() % n; }

  std::string atom(int depth) {
    switch (pick(depth < 2 ? 9 : 7)) {
      case 0:
      case 1:
      case 2:
        return std::string(1, "abc"[pick(3)]);
      case 3:
        return ".";
      case 4: {
        // Python spells the classes as ranges; python() translates.
        static char const* const brackets[] = {"[ab]",         "[^a]",   "[a-b]", "[[:digit:]]",
                                               "[^[:alpha:]]", "[b-c1]", "[.]"};
        return brackets[pick(7)];
      }
      case 5:
        return pick(2) ? "\\." : "1";
      case 6:
        return "b";
      default: {
        std::string group = "(";
        group += alternatives(depth + 1);
        group += ')';
        return group;
      }
    }
  }
  std::string sequence(int depth) {
    std::string s;
    if (depth > 0 && pick(12) == 0)
      return s;  // an empty alternative
    unsigned n = 1 + pick(3);
    for (unsigned i = 0; i < n; ++i) {
      s += atom(depth);
      unsigned q = pick(6);
      if (q < 3)
        s += "?*+"[q];
    }
    return s;
  }
  std::string alternatives(int depth) {
    std::string s = sequence(depth);
    while (pick(4) == 0) {
      s += '|';
      s += sequence(depth);
    }
    return s;
  }
  std::string pattern() {
    std::string s = alternatives(0);
    if (pick(5) == 0)
      s = "^" + s;
    if (pick(5) == 0)
      s += "$";
    if (s.front() == '^' && s.find('|') != std::string::npos) {
      std::string const body = s.substr(1);
      s = "^(" + body + ")";
    }
    if (s.back() == '$' && s.find('|') != std::string::npos) {
      std::string const body = s.substr(0, s.size() - 1);
      s = "(" + body + ")$";
    }
    return s;
  }
  static std::string python(std::string p) {
    for (auto [from, to] :
         {std::pair<char const*, char const*>{"[[:digit:]]", "[0-9]"}, {"[^[:alpha:]]", "[^A-Za-z]"}})
      for (size_t at; (at = p.find(from)) != std::string::npos;)
        p.replace(at, std::strlen(from), to);
    return p;
  }
  std::string text(unsigned longest = 8) {
    std::string t;
    unsigned n = pick(longest + 1);
    for (unsigned i = 0; i < n; ++i)
      t += "abc.1x"[pick(6)];
    return t;
  }
};

TEST(Regex, AgreesWithPythonOnRandomPatterns) {
  Generator gen(5);
  struct Case {
    std::string pattern;
    std::vector<std::string> texts;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 1500; ++i) {
    Case c;
    c.pattern = gen.pattern();
    for (int k = 0; k < 12; ++k)
      c.texts.push_back(gen.text());
    cases.push_back(c);
  }
  char path[] = "/tmp/regextestXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  for (auto const& c : cases) {
    std::fprintf(f, "%s", Generator::python(c.pattern).c_str());
    for (auto const& t : c.texts)
      std::fprintf(f, "\t%s", t.c_str());
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  std::string command = std::string(
                            "python3 -c \"import re,sys\n"
                            "for l in open(sys.argv[1]):\n"
                            " p,*ts=l.rstrip('\\n').split('\\t')\n"
                            " r=re.compile(p.encode(), re.S)\n"
                            " print(''.join('1' if r.search(t.encode()) else '0' for t in ts))\" ") +
                        path;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256];
  size_t i = 0;
  int mismatches = 0;
  while (std::fgets(line, sizeof line, p) && i < cases.size()) {
    Case const& c = cases[i++];
    ref_ptr<RegExp> r = createRegExp(string(c.pattern.c_str()));
    ASSERT_TRUE(r->isValid()) << c.pattern;
    for (size_t k = 0; k < c.texts.size(); ++k) {
      bool expected = line[k] == '1';
      bool got = r->matches(string(c.texts[k].c_str()));
      EXPECT_EQ(got, plainSearch(c.pattern.c_str(), c.texts[k]));
      if (got != expected && ++mismatches <= 20)
        ADD_FAILURE() << "pattern " << c.pattern << " text '" << c.texts[k] << "' python " << expected;
    }
  }
  int status = pclose(p);
  std::remove(path);
  if (i == 0 && status != 0)
    GTEST_SKIP() << "python3 not available";
  EXPECT_EQ(i, cases.size());
  EXPECT_EQ(mismatches, 0);
}

// The search with its skips and refusals against the plain one, on texts long enough for a
// match to start late, to fail half way several times, or to need a run found far away.
TEST(Regex, SearchAgreesWithThePlainOneOnLongTexts) {
  Generator gen(11);
  for (int i = 0; i < 2000; ++i) {
    std::string pattern = gen.pattern();
    ref_ptr<RegExp> r = createRegExp(string(pattern.c_str()));
    ASSERT_TRUE(r->isValid()) << pattern;
    for (int k = 0; k < 6; ++k) {
      std::string text = gen.text(120);
      EXPECT_EQ(r->matches(string(text.c_str())), plainSearch(pattern.c_str(), text))
          << "pattern " << pattern << " text '" << text << "'";
    }
  }
}

}  // namespace
