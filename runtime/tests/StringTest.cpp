// string: block and capacity rules, editing, comparison and search, checked against the rules
// of the type and, where they agree, against std::string.
#include <gtest/gtest.h>

#include <string>

#include "runtime/Alloc.h"
#include "runtime/String.h"

namespace {

std::string str(string const& s) {
  return std::string(s.data(), s.size());
}

TEST(String, DefaultIsTheSharedEmptyBlock) {
  AllocProbe probe;
  string a, b;
  EXPECT_TRUE(a.isShared());
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.c_str()[0], 0);
  a.clear();
  a.resize(0);
  EXPECT_TRUE(a.isShared());
  EXPECT_EQ(probe.allocs(), 0u);
}

TEST(String, CapacitiesFollowTheBlockSizes) {
  string empty("");
  EXPECT_FALSE(empty.isShared());
  EXPECT_EQ(empty.capacity(), 3u);
  string none;
  string copy(none);
  EXPECT_EQ(copy.capacity(), 3u);

  string s;
  s.reserve(1);
  EXPECT_EQ(s.capacity(), 19u);
  s.reserve(5);
  EXPECT_EQ(s.capacity(), 19u);
  s.reserve(20);
  EXPECT_EQ(s.capacity(), 27u);
  string t("abcdefghij");  // (10 + 12) & ~7 = 16 bytes
  EXPECT_EQ(t.capacity(), 11u);
}

TEST(String, ByteWiseGrowthReallocatesEveryEightBytes) {
  string s;
  AllocProbe probe;
  for (int i = 0; i < 64; ++i)
    s.push_back('x');
  // 19, 27, 35, 43, 51, 59, 67: seven blocks for 64 bytes.
  EXPECT_EQ(probe.allocs(), 7u);
  EXPECT_EQ(s.capacity(), 67u);
}

TEST(String, MoveLeavesTheSourceOnTheSharedBlock) {
  string a("hello");
  char const* bytes = a.data();
  string b(std::move(a));
  EXPECT_TRUE(a.isShared());
  EXPECT_EQ(b.data(), bytes);
  string c("old");
  AllocProbe probe;
  c = std::move(b);
  EXPECT_EQ(probe.frees(), 1u);
  EXPECT_EQ(str(c), "hello");
  EXPECT_TRUE(b.isShared());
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
}

TEST(String, ComparisonIsSignedBytes) {
  EXPECT_EQ(string("b").compare(string("abc")), 1);
  EXPECT_EQ(string("ab").compare(string("abc")), -1);
  EXPECT_EQ(string("\xE9").compare(string("e")), -1);
  EXPECT_EQ(string("abc").compare("abc"), 0);
}

TEST(String, SearchExamples) {
  string hello("hello");
  EXPECT_EQ(hello.find("", 3), 3u);
  EXPECT_EQ(hello.find("", 6), string::npos);
  EXPECT_EQ(hello.find("lo"), 3u);
  EXPECT_EQ(hello.rfind('l'), 3u);
  EXPECT_EQ(string("  x").find_first_not_of(' '), 2u);
}

TEST(String, ToString) {
  EXPECT_EQ(str(to_string(-5)), "-5");
  EXPECT_EQ(str(to_string(0)), "0");
  EXPECT_EQ(str(to_string(~0ull)), "18446744073709551615");
}

TEST(String, SplitString) {
  auto pieces = splitString(string("a,,b"), ',');
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(str(pieces[0]), "a");
  EXPECT_EQ(str(pieces[1]), "");
  EXPECT_EQ(str(pieces[2]), "b");
}

}  // namespace
