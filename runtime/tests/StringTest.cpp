// string: block and capacity rules, editing, comparison and search. Random inputs are checked
// against std::string where the two agree; the table DifferencesFromStdString lists where they
// do not, on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/Alloc.h"
#include "runtime/String.h"

namespace {

// Checks string by giving it and an independent reference the same input and comparing the
// results. Texts start as std::string, are turned into string for the operation, and come back by
// length and bytes, so embedded NULs take part in the comparison. Tables hold the examples and the
// rules where the two types part, while seeded random rounds cover searches and edits. Allocation
// probes count the block traffic from the point where they are constructed, so their place among
// the declarations decides what a test measures.
std::string str(string const& s) {
  return std::string(s.data(), s.size());
}

// Passes the length along with the bytes; a conversion through the NUL-terminated form would cut
// the random texts at their first embedded NUL.
string ours(std::string const& s) {
  return string(s.data(), unsigned(s.size()));
}

// Our 32-bit npos and std's size_t npos, side by side.
unsigned narrow(size_t r) {
  // The other results are positions in short test texts, so the cast to 32 bits loses nothing.
  return r == std::string::npos ? string::npos : unsigned(r);
}

// The terminating NUL and the capacity invariant hold after every operation.
void expectSound(string const& s) {
  EXPECT_EQ(s.data()[s.size()], 0);
  if (!s.isShared()) {
    EXPECT_GE(s.capacity(), s.size());
  }
}

// Random byte strings over a small alphabet that includes NUL and bytes above 0x7F, so that
// matches are frequent and signedness shows.
struct Random {
  // The fixed seed gives each new Random the same sequence, so a case number in a failure message
  // leads back to the same input.
  std::mt19937 rng{20261214};
  std::string text(unsigned maxLength) {
    static char const alphabet[] = {'a', 'b', '\0', '\x80', '\xff'};
    // The + 1 lets the length reach maxLength itself; a maxLength of 0 gives the empty text.
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s)
      c = alphabet[rng() % sizeof alphabet];
    return s;
  }
  // n must not be zero, since it is the divisor. Callers add 1 or 3 to a size, pass a nonzero
  // constant, or check for an empty text first.
  unsigned below(unsigned n) { return unsigned(rng() % n); }
  // A position in [0, size + 2] or npos.
  unsigned position(size_t size) { return rng() % 8 == 0 ? string::npos : below(unsigned(size) + 3); }
};

TEST(String, DefaultIsTheSharedEmptyBlock) {
  // Stands outside the inner block so that the destructors of both strings have run before the
  // counts are read; releasing the shared block would show as a free.
  AllocProbe probe;
  {
    string a, b;
    EXPECT_TRUE(a.isShared());
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.c_str()[0], 0);
    // These four edits leave an empty string empty, and none of them may give it a block of its
    // own.
    a.clear();
    a.resize(0);
    a.erase(0, string::npos);
    a.append("", 0u);
    EXPECT_TRUE(a.isShared());
  }
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_EQ(probe.frees(), 0u);
}

TEST(String, CapacitiesFollowTheBlockSizes) {
  struct Case {
    char const* name;
    string (*make)();
    unsigned capacity;
  };
  // Construction from n bytes takes a block of (n + 12) & ~7 bytes, and the capacity is that less
  // 5. For 12 bytes this is 24 and 19; for an empty text it is 8 and 3.
  Case cases[] = {
      {"from an empty text", [] { return string(""); }, 3},
      {"copy of an empty string",
       [] {
         string none;
         return string(none);
       },
       3},
      {"from 4 bytes", [] { return string("abcd"); }, 11},  // (4 + 12) & ~7 = 16
      {"from 10 bytes", [] { return string("abcdefghij"); }, 11},
      {"from 12 bytes", [] { return string("abcdefghijkl"); }, 19},
      {"reserve(1) on empty",
       [] {
         string s;
         // The construction formula would give 8 bytes and capacity 3 here. Growing from the
         // shared block gives 24 bytes instead, hence 19.
         s.reserve(1);
         return s;
       },
       19},
      {"reserve(20)",
       [] {
         string s;
         // (20 + 12) & ~7 is 32, and less 5 that is 27.
         s.reserve(20);
         return s;
       },
       27},
      {"reserve(5) at 19",
       [] {
         string s;
         s.reserve(1);
         // Five bytes already fit in 19, so the second call changes nothing.
         s.reserve(5);
         return s;
       },
       19},
      {"reserve below the length",
       [] {
         string s("abcdefghijkl");
         // A request below the length neither shrinks the block nor cuts the text.
         s.reserve(2);
         return s;
       },
       19},
      {"assign to the shared block",
       [] {
         string s;
         // Assigning an empty text ends at 19, while constructing from one ends at 3: the
         // assignment takes its block by the growth rule.
         s.assign("");
         return s;
       },
       19},
      {"clear keeps the block",
       [] {
         string s("abcdefghijkl");
         s.clear();
         return s;
       },
       19},
      {"erase keeps the block",
       [] {
         string s(40, 'x');
         s.erase(1, 39);
         return s;
       },
       43},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The capacity has to survive the return by value. A copy would size its block by the length,
    // so the empty string with 27 reserved would arrive with 3.
    string s = c.make();
    EXPECT_EQ(s.capacity(), c.capacity);
    // The block begins four bytes before the text. Those four and the terminating NUL are the 5
    // bytes by which it exceeds the capacity.
    EXPECT_EQ(sizeOfAllocatedMem(s.data() - 4), c.capacity + 5);
    expectSound(s);
  }
}

TEST(String, ByteWiseGrowthReallocatesEveryEightBytes) {
  string s;
  AllocProbe probe;
  std::vector<unsigned> capacities;
  for (int i = 0; i < 64; ++i) {
    s.push_back('x');
    // Records a capacity when it differs from the last one, so the list holds the growth steps and
    // not 64 entries.
    if (capacities.empty() || capacities.back() != s.capacity())
      capacities.push_back(s.capacity());
  }
  // The first byte brings 19, and the 20th, 28th and so on bring 8 more. The 60th brings 67, which
  // holds the remaining bytes up to 64.
  EXPECT_EQ(capacities, (std::vector<unsigned>{19, 27, 35, 43, 51, 59, 67}));
  // A step may be a new block or a resized one, so the two counts are added; seven steps match the
  // seven capacities.
  EXPECT_EQ(probe.allocs() + probe.reallocs(), 7u);
  EXPECT_EQ(probe.live(), 1);
}

// Past a small size a growing string takes half its size again: a text built a byte or a
// piece at a time costs a number of new blocks logarithmic in its length, not one per 8 bytes.
TEST(String, GrowthByAppendsIsGeometricPastASmallSize) {
  struct Case {
    char const* name;
    void (*grow)(string&, unsigned);
  };
  Case const cases[] = {
      {"push_back", [](string& s, unsigned i) { s.push_back(char('a' + i % 26)); }},
      {"append of 3", [](string& s, unsigned) { s.append("xyz", 3); }},
      {"append of n bytes", [](string& s, unsigned) { s.append(2, '-'); }},
      {"insert at the end", [](string& s, unsigned) { s.insert(s.size(), 1, '+'); }},
      {"replace at the end", [](string& s, unsigned) { s.replace(s.size(), 0, "ab"); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    string s, other;
    AllocProbe probe;
    unsigned steps = 0;
    // Runs to a mebibyte, long enough for growth by a fixed amount to exceed the limit on block
    // requests by far.
    while (s.size() < (1u << 20)) {
      c.grow(s, steps++);
      // A second string growing in turn keeps the first from growing in place.
      other.push_back('o');
    }
    // Exact steps would be over 100,000 for each string.
    EXPECT_LT(probe.allocs() + probe.reallocs(), 200u);
    EXPECT_GE(s.capacity(), s.size());
    // Growth must not overshoot either: the spare room is at most half the length plus 16 bytes
    // for rounding and the small sizes.
    EXPECT_LE(s.capacity(), s.size() + s.size() / 2 + 16);
    EXPECT_EQ(sizeOfAllocatedMem(s.data() - 4), s.capacity() + 5u);
  }
  // reserve still asks for exactly what it is given.
  string r(300, 'r');
  // (1000 + 12) & ~7 is 1008, so the capacity is 1003.
  r.reserve(1000);
  EXPECT_EQ(r.capacity(), 1003u);
}

TEST(String, CopyAlwaysMakesANewBlock) {
  string a("abc");
  string b(a);
  EXPECT_NE(a.data(), b.data());
  // Writing through one string must leave the other's text alone, which two strings sharing a
  // block would not do.
  b[0] = 'X';
  EXPECT_EQ(str(a), "abc");
  string c;
  c = a;
  EXPECT_NE(c.data(), a.data());
  string& self = c;
  // Counts the self-assignment by itself. It must not allocate, and the text has to survive, which
  // releasing the target's block before looking at the source would prevent.
  AllocProbe probe;
  c = self;
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_EQ(str(c), "abc");
}

TEST(String, MoveLeavesTheSourceOnTheSharedBlock) {
  string a("hello");
  // Kept before the move, to show that the new string took over this very block and did not copy
  // the bytes.
  char const* bytes = a.data();
  string b(std::move(a));
  EXPECT_TRUE(a.isShared());
  EXPECT_EQ(b.data(), bytes);
  string c("old");
  // Constructed after the target has its text, so the one free counted is that of the block
  // holding "old".
  AllocProbe probe;
  c = std::move(b);
  EXPECT_EQ(probe.frees(), 1u);  // the target's old block goes first
  EXPECT_EQ(str(c), "hello");
  EXPECT_TRUE(b.isShared());
  // One side is on the shared block and the other owns its block; the swap must exchange the two
  // states, not just the text.
  c.swap(b);
  EXPECT_TRUE(c.isShared());
  EXPECT_EQ(str(b), "hello");
}

TEST(String, EditingExamples) {
  string s("abc");
  s.pop_back();
  EXPECT_EQ(str(s), "ab");
  EXPECT_EQ(s.c_str()[2], 0);
  EXPECT_EQ(str(string("hello").substr(2, string::npos)), "llo");
  string h("hello");
  h.erase(1, string::npos);
  EXPECT_EQ(str(h), "h");
  string hi("hi");
  hi.replace(0, 1, "HH");
  EXPECT_EQ(str(hi), "HHi");
  // The explicit length keeps the NUL and the b behind it. Against "a" the first byte is equal and
  // the longer string orders last, hence 1.
  string nul("a\0b", 3);
  EXPECT_EQ(nul.size(), 3u);
  EXPECT_EQ(nul.find('b'), 2u);
  EXPECT_EQ(nul.compare(string("a")), 1);
}

TEST(String, ComparisonExamples) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // Expected values follow signed bytes: 0xE9 is -23 and comes before 'e', which is 101, and 0x7F
  // is 127 and comes after 0x80, which is -128.
  Case cases[] = {
      {"b", "abc", 1},
      {"ab", "abc", -1},
      {"\xE9", "e", -1},
      {"abc", "abc", 0},
      {"", "", 0},
      {"", "a", -1},
      {"\x7f", "\x80", 1},
      {std::string("a\0", 2), "a", 1},
      {"abcdefghij\x80", "abcdefghij\x01", -1},  // past the eight-byte step
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    string a = ours(c.a), b = ours(c.b);
    EXPECT_EQ(a.compare(b), c.expected);
    EXPECT_EQ(b.compare(a), -c.expected);
    // The view form and the operators have to agree with compare, or sorting and equality tests
    // would contradict each other.
    EXPECT_EQ(a.compare(string_view(b)), c.expected);
    EXPECT_EQ(a < b, c.expected < 0);
    EXPECT_EQ(a == b, c.expected == 0);
    EXPECT_EQ(a != b, c.expected != 0);
  }
  EXPECT_EQ(string("hello").compare(1, 3, "ell"), 0);
  EXPECT_EQ(string("hello").compare(1, string::npos, "ello"), 0);
  // The count cuts the range to "el", a prefix of "ell", so it orders first.
  EXPECT_EQ(string("hello").compare(1, 2, "ell"), -1);
}

// The word-at-a-time path: one differing byte pair at every position of words and 32-byte steps,
// later bytes differing the other way (only the first difference may decide), embedded NULs and
// high bytes in the equal stretch, and prefixes at the step boundaries.
TEST(String, ComparisonOrdersTheFirstDifferingByteSigned) {
  struct Pair {
    unsigned char x, y;
    int expected;  // x vs y as signed char
  } pairs[] = {{0x7F, 0x80, 1}, {0x80, 0x7F, -1}, {0x00, 0xFF, 1}, {0xFF, 0x00, -1},
               {0x01, 0x00, 1}, {0x80, 0xFF, -1}, {0x00, 0x80, 1}, {'a', 'b', -1}};
  // The lengths sit on and beside multiples of 8 and 32, where a word or a step ends and the
  // remaining bytes are handled.
  for (unsigned length : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 40u, 64u, 65u, 1024u}) {
    std::string base;
    for (unsigned i = 0; i < length; ++i)
      base += char(i % 5 == 0 ? 0 : i % 5 == 1 ? 0x80 : 'a' + int(i % 26));
    // Tries each position up to 72, then moves on by 37 to keep the 1024-byte case short while
    // still meeting different offsets within a word.
    for (unsigned pos = 0; pos < length; pos += pos < 72 ? 1 : 37) {
      for (Pair pair : pairs) {
        std::string a = base, b = base;
        a[pos] = char(pair.x);
        b[pos] = char(pair.y);
        if (pos + 1 < length) {  // a later difference ordered the other way
          // With -1 expected, a gets 127 and b gets -128 here, so a comparison that let this byte
          // decide would answer 1.
          a[pos + 1] = char(pair.expected < 0 ? 0x7F : 0x80);
          b[pos + 1] = char(pair.expected < 0 ? 0x80 : 0x7F);
        }
        SCOPED_TRACE(testing::Message() << "length " << length << " pos " << pos << " x " << int(pair.x));
        EXPECT_EQ(ours(a).compare(ours(b)), pair.expected);
        EXPECT_EQ(ours(b).compare(ours(a)), -pair.expected);
      }
    }
    // Prefixes: the shorter string orders first, whatever the next byte of the longer one is.
    for (char next : {char(0), char(0x80), char(0x7F)}) {
      SCOPED_TRACE(testing::Message() << "prefix of length " << length << " next " << int(next));
      EXPECT_EQ(ours(base).compare(ours(base + next)), -1);
      EXPECT_EQ(ours(base + next).compare(ours(base)), 1);
      EXPECT_EQ(ours(base).compare(ours(base)), 0);
    }
  }
}

// Signed comparison, against an independent lexicographic compare over signed bytes.
TEST(String, ComparisonMatchesSignedLexicographicOrder) {
  Random r;
  for (int i = 0; i < 3000; ++i) {
    // One time in four b is a plus up to two bytes, which yields equal strings and prefixes of
    // some length; independent draws seldom give those.
    std::string a = r.text(20), b = r.rng() % 4 ? r.text(20) : a + r.text(2);
    // Copied to signed char because std::string itself orders bytes as unsigned and cannot serve
    // as the reference.
    std::vector<signed char> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    int expected = sa == sb                                                                   ? 0
                   : std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end()) ? -1
                                                                                              : 1;
    ASSERT_EQ(ours(a).compare(ours(b)), expected) << i;
  }
}

TEST(String, SearchExamples) {
  string hello("hello");
  // An empty needle matches where the search starts, up to and including the end: 5 is found in
  // "hello" and 6 is not.
  EXPECT_EQ(hello.find("", 3), 3u);
  EXPECT_EQ(hello.find("", 5), 5u);
  EXPECT_EQ(hello.find("", 6), string::npos);
  EXPECT_EQ(hello.find("lo"), 3u);
  EXPECT_EQ(hello.rfind('l'), 3u);
  EXPECT_EQ(hello.rfind('l', 2), 2u);
  // The position limits where a match may start. Only 0 and 1 are tried, and the first l is at 2.
  EXPECT_EQ(hello.rfind("l", 1), string::npos);
  EXPECT_EQ(hello.rfind("hellos"), string::npos);
  EXPECT_EQ(string("  x").find_first_not_of(' '), 2u);
  EXPECT_EQ(string("   ").find_first_not_of(' '), string::npos);
  // No byte belongs to an empty set, so the first byte looked at qualifies, while the
  // find_first_of below can have no match.
  EXPECT_EQ(hello.find_first_not_of("", 2), 2u);
  EXPECT_EQ(hello.find_first_of("", 0), string::npos);
  EXPECT_EQ(hello.find_last_of("", string::npos), string::npos);
  EXPECT_EQ(string().rfind('x'), string::npos);
  EXPECT_EQ(string().find_last_not_of("x"), string::npos);
}

// Every search form on random byte strings, against std::string.
TEST(String, SearchesMatchStdString) {
  Random r;
  for (int i = 0; i < 4000; ++i) {
    std::string hay = r.text(12), needle = r.text(i % 5 == 0 ? 0 : 4);
    // In about a third of the cases the needle is cut from the text, so that it does occur there.
    // The cut has at most three bytes and may be empty.
    if (r.rng() % 3 == 0 && !hay.empty()) {
      unsigned at = r.below(unsigned(hay.size()));
      needle = hay.substr(at, r.below(4));
    }
    unsigned pos = r.position(hay.size());
    // Widening our npos would give 4294967295, an ordinary position to std::string, so it is
    // translated by name.
    size_t spos = pos == string::npos ? std::string::npos : pos;
    // Taken from the needle so that the single-byte searches often succeed too; an empty needle
    // has no byte to take.
    char c = needle.empty() ? 'a' : needle[0];
    string h = ours(hay), n = ours(needle);
    SCOPED_TRACE(testing::Message() << "case " << i << " pos " << pos);
    ASSERT_EQ(h.find(n, pos), narrow(hay.find(needle, spos)));
    // The needle may hold NULs, which this form must treat as ordinary bytes because the length is
    // given.
    ASSERT_EQ(h.find(needle.data(), pos, unsigned(needle.size())), narrow(hay.find(needle, spos)));
    ASSERT_EQ(h.find(c, pos), narrow(hay.find(c, spos)));
    ASSERT_EQ(h.rfind(c, pos), narrow(hay.rfind(c, spos)));
    ASSERT_EQ(h.rfind(n, pos), narrow(hay.rfind(needle, spos)));
    ASSERT_EQ(h.find_first_of(n, pos), narrow(hay.find_first_of(needle, spos)));
    ASSERT_EQ(h.find_last_of(n, pos), narrow(hay.find_last_of(needle, spos)));
    ASSERT_EQ(h.find_first_not_of(n, pos), narrow(hay.find_first_not_of(needle, spos)));
    ASSERT_EQ(h.find_last_not_of(n, pos), narrow(hay.find_last_not_of(needle, spos)));
    ASSERT_EQ(h.find_first_not_of(c, pos), narrow(hay.find_first_not_of(c, spos)));
    ASSERT_EQ(h.find_last_not_of(c, pos), narrow(hay.find_last_not_of(c, spos)));
  }
}

TEST(String, NulTerminatedSearchFormsStopAtTheNul) {
  // The calls below give no length, so the needle or set ends at the literal's NUL. Counting it as
  // a member would go unnoticed in most of them, but the match of "bc" at 1 would fail.
  string s("abcabc");
  EXPECT_EQ(s.find("bc"), 1u);
  EXPECT_EQ(s.find("bc", 2), 4u);
  EXPECT_EQ(s.rfind("ab"), 3u);
  EXPECT_EQ(s.find_first_of("cx"), 2u);
  EXPECT_EQ(s.find_last_of("ax"), 3u);
  EXPECT_EQ(s.find_first_not_of("ab"), 2u);
  EXPECT_EQ(s.find_last_not_of("bc"), 3u);
}

// A random sequence of edits applied to string and std::string, compared after each step.
TEST(String, EditsMatchStdString) {
  Random r;
  for (int round = 0; round < 200; ++round) {
    string s;
    std::string expected;
    for (int step = 0; step < 40; ++step) {
      std::string src = r.text(10);
      string o = ours(src);
      // Stays within 0 to the current size, because std::string throws for a position past the
      // end. That difference has its own test.
      unsigned pos = r.below(unsigned(expected.size()) + 1);
      // One time in five the count is npos, meaning up to the end; otherwise it is 0 to 5 and may
      // still run past the end.
      unsigned n = r.rng() % 5 == 0 ? string::npos : r.below(6);
      size_t sn = n == string::npos ? std::string::npos : n;
      unsigned op = r.below(16);
      switch (op) {
        case 0:
          s.append(o);
          expected.append(src);
          break;
        case 1:
          s.append(src.data(), unsigned(src.size()));
          expected.append(src);
          break;
        case 2: {
          // The source offset may equal the source's size, which appends nothing; a larger one
          // would make std::string throw.
          unsigned sp = r.below(unsigned(src.size()) + 1);
          s.append(o, sp, n);
          expected.append(src, sp, sn);
          break;
        }
        case 3:
          // As a number of bytes to write, npos would ask for about 4 GB, so a small count stands
          // in for it on both sides.
          s.append(n == string::npos ? 3 : n, 'z');
          expected.append(sn == std::string::npos ? 3 : sn, 'z');
          break;
        case 4:
          s.insert(pos, o);
          expected.insert(pos, src);
          break;
        case 5:
          s.insert(pos, n == string::npos ? 2 : n, 'q');
          expected.insert(pos, sn == std::string::npos ? 2 : sn, 'q');
          break;
        case 6: {
          unsigned sp = r.below(unsigned(src.size()) + 1);
          s.insert(pos, o, sp, n);
          expected.insert(pos, src, sp, sn);
          break;
        }
        case 7:
          s.erase(pos, n);
          expected.erase(pos, sn);
          break;
        case 8:
          s.replace(pos, n, o);
          expected.replace(pos, sn, src);
          break;
        case 9:
          s.replace(pos, n, 3, 'r');
          expected.replace(pos, sn, 3, 'r');
          break;
        case 10: {
          unsigned sp = r.below(unsigned(src.size()) + 1);
          unsigned sl = r.below(6);
          s.replace(pos, n, o, sp, sl);
          expected.replace(pos, sn, src, sp, sl);
          break;
        }
        case 11: {
          unsigned len = r.below(30);
          // The new length may lie on either side of the old one, so this both cuts the text and
          // fills it up with w.
          s.resize(len, 'w');
          expected.resize(len, 'w');
          break;
        }
        case 12:
          s.push_back('p');
          expected.push_back('p');
          break;
        case 13:
          // pop_back on an empty std::string is undefined, so the step is skipped for both.
          if (!expected.empty()) {
            s.pop_back();
            expected.pop_back();
          }
          break;
        case 14:
          // The piece is a temporary built from the string that is then assigned to, so s must
          // take the new bytes and let go of its old block.
          s = s.substr(pos, n);
          expected = expected.substr(pos, sn);
          break;
        case 15: {
          unsigned sp = r.below(unsigned(src.size()) + 1);
          s.assign(o, sp, n);
          expected.assign(src, sp, sn);
          break;
        }
      }
      // Comparing after each step stops at the edit that went wrong, before later edits hide it.
      ASSERT_EQ(str(s), expected) << "round " << round << " step " << step << " op " << op;
      expectSound(s);
    }
  }
}

TEST(String, IteratorFormsMatchPositionForms) {
  string s("hello world");
  // The form with one iterator removes one byte, here the space. Iterators are taken anew for each
  // call, since an edit may move the text to another block.
  s.erase(s.begin() + 5);
  EXPECT_EQ(str(s), "helloworld");
  s.erase(s.begin(), s.begin() + 5);
  EXPECT_EQ(str(s), "world");
  s.insert(s.begin(), 2u, '>');
  EXPECT_EQ(str(s), ">>world");
  char const tail[] = "!?";
  s.insert(s.end(), tail, tail + 2);
  EXPECT_EQ(str(s), ">>world!?");
  s.replace(s.begin(), s.begin() + 2, "<<<");
  EXPECT_EQ(str(s), "<<<world!?");
  // The last two bytes, "!?", become a single full stop, so this replacement shortens the text.
  s.replace(s.end() - 2, s.end(), 1u, '.');
  EXPECT_EQ(str(s), "<<<world.");
  s.replace(s.begin(), s.begin() + 3, string("W"));
  EXPECT_EQ(str(s), "Wworld.");
}

// Sources inside the string itself: growing would release them, so they are copied first.
TEST(String, SourcesInsideTheStringAreSafe) {
  struct Case {
    char const* name;
    void (*edit)(string&);
    void (*reference)(std::string&);
  };
  // The references copy the source before editing. Inserting six bytes from offset 4 at position 1
  // must give "0456789123456789abcdef", although the insertion itself moves the bytes it reads. In
  // the last row the whole text is replaced by itself, so its reference does nothing.
  Case cases[] = {
      {"append itself", [](string& s) { s.append(s); }, [](std::string& s) { s.append(std::string(s)); }},
      {"append a tail", [](string& s) { s.append(s.data() + 3, 5u); },
       [](std::string& s) { s.append(s.substr(3, 5)); }},
      {"insert itself", [](string& s) { s.insert(2, s); },
       [](std::string& s) { s.insert(2, std::string(s)); }},
      {"insert its tail", [](string& s) { s.insert(1, s.data() + 4, 6u); },
       [](std::string& s) { s.insert(1, s.substr(4, 6)); }},
      {"replace by itself", [](string& s) { s.replace(1, 2, s); },
       [](std::string& s) { s.replace(1, 2, std::string(s)); }},
      {"replace by its tail", [](string& s) { s.replace(0, 1, s.data() + 2, 7u); },
       [](std::string& s) { s.replace(0, 1, s.substr(2, 7)); }},
      {"assign its tail", [](string& s) { s.assign(s.data() + 3, 4u); },
       [](std::string& s) { s = s.substr(3, 4); }},
      {"replaceAll with itself", [](string& s) { s.replaceAll(s, s); }, [](std::string&) {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = "0123456789abcdef";  // 16 bytes: capacity 19, so most edits grow
    string s = ours(expected);
    c.edit(s);
    c.reference(expected);
    EXPECT_EQ(str(s), expected);
    expectSound(s);
  }
}

TEST(String, ReplaceAllTable) {
  struct Case {
    char const *text, *from, *to, *expected;
  };
  // Matches are taken from the left and do not overlap: "aaa" with "aa" to "b" is "ba". Inserted
  // text is not searched again, so "a" to "aa" comes to an end, and an empty pattern changes
  // nothing.
  Case cases[] = {
      {"aXa", "a", "aa", "aaXaa"},     {"aXa", "", "zz", "aXa"}, {"aaa", "aa", "b", "ba"},
      {"abcabc", "abc", "", ""},       {"xx", "xxx", "y", "xx"}, {"", "a", "b", ""},
      {"a.b.c", ".", "::", "a::b::c"}, {"aaaa", "a", "", ""},    {"abab", "ab", "ba", "baba"},
  };
  for (Case const& c : cases) {
    string s(c.text);
    s.replaceAll(string(c.from), string(c.to));
    EXPECT_EQ(str(s), c.expected) << c.text << " / " << c.from << " -> " << c.to;
  }
}

TEST(String, SplitStringTable) {
  struct Case {
    char const* text;
    std::vector<std::string> pieces;
  };
  // There is one piece more than there are commas, so a comma at either end yields an empty piece
  // and an empty text yields one.
  Case cases[] = {
      {"a,,b", {"a", "", "b"}}, {",", {"", ""}},  {"", {""}},        {"a,b", {"a", "b"}},
      {"a,", {"a", ""}},        {"abc", {"abc"}}, {",a", {"", "a"}},
  };
  for (Case const& c : cases) {
    vector<string> pieces = splitString(string(c.text), ',');
    // Turned into standard types so that the whole list is compared at once and a failure prints
    // both sides.
    std::vector<std::string> got;
    for (string const& p : pieces)
      got.push_back(str(p));
    EXPECT_EQ(got, c.pieces) << '"' << c.text << '"';
  }
}

// The format must name exactly the type of the value, as snprintf cannot check it. The 32 bytes
// hold the longest 64-bit decimal, 20 characters, and its NUL.
template <class T>
std::string printed(char const* format, T value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

TEST(String, ToStringMatchesSnprintf) {
  EXPECT_EQ(str(to_string(-5)), "-5");
  EXPECT_EQ(str(to_string(0)), "0");
  EXPECT_EQ(str(to_string(~0ull)), "18446744073709551615");
  std::mt19937_64 rng(7);
  std::vector<uint64_t> values = {
      0,    1, 9, 10, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000,
      ~0ull};
  // Shifting by 0 to 63 bits spreads the values over short and long numbers; plain 64-bit draws
  // would nearly all have 19 or 20 digits.
  for (int i = 0; i < 2000; ++i)
    values.push_back(rng() >> (rng() % 64));
  for (uint64_t v : values) {
    // The cast keeps the low 32 bits, so 0x80000000 tests the smallest int, whose magnitude does
    // not fit in an int.
    ASSERT_EQ(str(to_string(int(v))), printed("%d", int(v)));
    ASSERT_EQ(str(to_string(unsigned(v))), printed("%u", unsigned(v)));
    ASSERT_EQ(str(to_string(long(v))), printed("%ld", long(v)));
    // The negation is done on the unsigned value, where it wraps without overflow: 1 becomes -1
    // after the cast.
    ASSERT_EQ(str(to_string(long(-v))), printed("%ld", long(-v)));
    ASSERT_EQ(str(to_string((unsigned long)v)), printed("%lu", (unsigned long)v));
    ASSERT_EQ(str(to_string((long long)v)), printed("%lld", (long long)v));
    ASSERT_EQ(str(to_string((unsigned long long)v)), printed("%llu", (unsigned long long)v));
  }
}

TEST(String, ConcatenationAndViews) {
  string a("ab");
  EXPECT_EQ(str(a + string("cd")), "abcd");
  EXPECT_EQ(str(a + "cd"), "abcd");
  EXPECT_EQ(str("cd" + a), "cdab");
  EXPECT_EQ(str(a + 'c'), "abc");
  EXPECT_EQ(str(string("x") + "y" + 'z'), "xyz");
  string_view v = a;
  EXPECT_EQ(v.size(), 2u);
  // The view refers to the string's own bytes, so it is good only while that string keeps its
  // block.
  EXPECT_EQ(v.data(), a.data());
  EXPECT_EQ(str(string(string_view("abc", 2))), "ab");
  char buffer[4] = {'-', '-', '-', '-'};
  // The arguments are count, then position. Two bytes remain from 3, so 2 is returned, and the
  // dashes behind them show that no NUL is written.
  EXPECT_EQ(string("hello").copy(buffer, 3, 3), 2u);
  EXPECT_EQ(std::string(buffer, 4), "lo--");
}

// Where string deliberately differs from std::string; each line is a documented rule.
TEST(String, DifferencesFromStdString) {
  // Bytes compare as signed values: 0x80-0xFF order before 0x00-0x7F.
  EXPECT_EQ(string("\xE9").compare(string("e")), -1);
  // std::string compares the same bytes as 233 and 101 and so gives the opposite order.
  EXPECT_GT(std::string("\xE9").compare("e"), 0);
  // npos is 32 bits wide.
  EXPECT_EQ(string::npos, 0xFFFFFFFFu);
  // Widened to 64 bits our npos is 4294967295, so results of the two types cannot be compared
  // directly.
  EXPECT_NE(size_t(string::npos), std::string::npos);
  // Capacities are exact block sizes less 5, and small strings grow in exact steps: 64 appends
  // of one byte end at capacity 67 (std::string doubles).
  string s;
  for (int i = 0; i < 64; ++i)
    s.push_back('x');
  EXPECT_EQ(s.capacity(), 67u);
  // An empty text still gets a block of its own (capacity 3); a default string gets none.
  EXPECT_EQ(string("").capacity(), 3u);
  EXPECT_EQ(string().capacity(), 0u);
  // Positions past the end are taken as the end (std::string throws out_of_range).
  EXPECT_EQ(str(string("hello").substr(9)), "");
  string h("hello");
  // 99 is taken as 5, which makes this an append. In the same way the erase below removes nothing
  // and the replace adds its text at the end.
  h.insert(99, "!");
  EXPECT_EQ(str(h), "hello!");
  h.erase(99, 1);
  h.replace(99, 1, "?");
  EXPECT_EQ(str(h), "hello!?");
  // compare of a range is exactly -1, 0 or 1 (std::string answers any sign).
  EXPECT_EQ(string("a").compare(string("z")), -1);
}

}  // namespace
