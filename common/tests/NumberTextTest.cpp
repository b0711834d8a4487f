// Number texts: the documented examples, malformed inputs, and "%G"-based texts against
// Python's % formatting.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>

#include "PythonReference.h"
#include "TextValues.h"
#include "common/convert/text/NumberRead.h"
#include "common/convert/text/NumberText.h"

namespace {

using testing_text::str;

// The limit is 32 bits even where unsigned long is wider, so 4294967296 is clamped on every
// platform. A minus wraps instead: -1 gives the same 0xFFFFFFFF as a clamped overflow, so the
// value alone cannot tell the two apart.
TEST(NumberText, ReadsLikeThirtyTwoBitStrtoul) {
  struct Case {
    char const* text;
    int base;
    uint32_t value;
    // Counts the characters read, blanks and sign included: " 12x" stops at 3. It is 0 when no
    // digit was found, as for "-". "0x" stops at 1 because only its zero is a number, and "09" in
    // base 0 stops there because the leading zero selects octal.
    unsigned end;
  } const cases[] = {
      {"12", 10, 12, 2},
      {" 12x", 10, 12, 3},
      {"", 10, 0, 0},
      {"x", 10, 0, 0},
      {"-1", 10, 0xFFFFFFFF, 2},
      {"4294967295", 10, 0xFFFFFFFF, 10},
      {"4294967296", 10, 0xFFFFFFFF, 10},
      {"99999999999999999999", 10, 0xFFFFFFFF, 20},
      {"0x1f", 0, 31, 4},
      {"0x1f", 16, 31, 4},
      {"0x", 16, 0, 1},
      {"017", 0, 15, 3},
      {"09", 0, 0, 1},
      {"101", 2, 5, 3},
      {"+7", 10, 7, 2},
      {"-", 10, 0, 0},
      {"z", 36, 35, 1},
      {"5", 1, 0, 0},
  };
  for (auto const& c : cases) {
    NumberRead r = readUnsigned(c.text, c.base);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.end, c.end) << c.text;
  }
  // Signed reads clamp at both ends of the 32-bit range, one step beyond each being tried here.
  EXPECT_EQ(int32_t(readSigned("-2147483649", 10).value), INT32_MIN);
  EXPECT_EQ(int32_t(readSigned("2147483648", 10).value), INT32_MAX);
  EXPECT_EQ(int32_t(readSigned("-5", 10).value), -5);
  // Counted: the digits after the given length are not read.
  EXPECT_EQ(readUnsigned(string_view("123", 2), 10).value, 12u);
}

TEST(NumberText, FormatsUnsignedInEachBase) {
  EXPECT_EQ(str(formatUnsigned(0, 2)), "");
  EXPECT_EQ(str(formatUnsigned(5, 2)), "101");
  // The longest text there is: one digit for each of the 32 bits.
  EXPECT_EQ(str(formatUnsigned(0xFFFFFFFF, 2)), std::string(32, '1'));
  EXPECT_EQ(str(formatUnsigned(255, 16)), "ff");
  EXPECT_EQ(str(formatUnsigned(8, 8)), "10");
  EXPECT_EQ(str(formatUnsigned(4294967295u, 10)), "4294967295");
  EXPECT_EQ(str(formatUnsigned(0, 10)), "0");
  EXPECT_EQ(str(formatUnsigned(1500, 10)), "1500");
  EXPECT_EQ(str(intToString(-3)), "-3");
}

TEST(NumberText, ScaledAndRealExamples) {
  EXPECT_EQ(str(formatScaled(1500, 3)), "1.5 K");
  EXPECT_EQ(str(formatScaled(0.25, 3)), "250 m");
  EXPECT_EQ(str(formatScaled(42, 3)), "42");
  EXPECT_EQ(str(formatScaled(-0.001, 2)), "-1 m");
  EXPECT_EQ(str(formatScaled(2000000, 3)), "2 M");
  // DBL_MAX gives an empty text, here and in formatReal, instead of a number.
  EXPECT_EQ(str(formatScaled(DBL_MAX, 3)), "");
  EXPECT_EQ(str(formatScaled(0, 3)), "0");
  EXPECT_EQ(str(formatReal(DBL_MAX)), "");
}

TEST(NumberText, GFormattedTextsMatchPython) {
  // The fixed seed makes the engine give the same sequence on every run, so a failure can be
  // repeated.
  std::mt19937 rng(21);
  // The fixed values sit at zero, at both signs and around changes of form: 999.5 and 1000 lie at
  // a unit step, and 999999.9 rounds up to 1E+06 in the six digits of "%G".
  std::vector<double> values = {0,         1,    -1,  999,      999.5, 1000,  1e-7,
                                123456789, 1e15, 0.1, 999999.9, 1e12,  2.5e-3};
  for (int i = 0; i < 300; ++i) {
    double mantissa = std::uniform_real_distribution<double>(-10, 10)(rng);
    int exponent = std::uniform_int_distribution<int>(-8, 14)(rng);
    values.push_back(mantissa * std::pow(10.0, exponent));
  }
  std::vector<std::string> requests;
  for (double v : values) {
    char text[64];
    // Seventeen significant digits are enough to give back the same double, so Python and the code
    // below format the same value.
    std::snprintf(text, sizeof text, "%.17g", v);
    requests.push_back(std::string("G ") + text);
    // The last number runs through 0 to 9 with the count of requests, so that formatScaled is
    // tried with different second arguments.
    requests.push_back(std::string("scaled ") + text + " " + std::to_string(int(requests.size()) % 10));
    if (v >= 0)
      requests.push_back(std::string("bitrate ") + text);
  }
  std::vector<std::string> answers = askPython(requests);
  // This must stop the test, since the loop indexes answers by request and would read past its end
  // if Python gave fewer.
  ASSERT_EQ(answers.size(), requests.size()) << "python3 did not answer";
  for (size_t i = 0; i < requests.size(); ++i) {
    // The value starts after the first space, and strtod stops at the next one, so the second
    // number of a scaled request is not taken in. That one is found from the last space.
    double v = std::strtod(requests[i].c_str() + requests[i].find(' ') + 1, nullptr);
    std::string got;
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    if (requests[i].rfind("G ", 0) == 0)
      got = str(formatReal(v));
    else if (requests[i].rfind("scaled ", 0) == 0)
      got = str(formatScaled(v, std::atoi(requests[i].c_str() + requests[i].rfind(' ') + 1)));
    else
      got = str(formatBitrate(v));
    EXPECT_EQ(got, answers[i]) << requests[i];
  }
}

TEST(NumberText, FixedPoint) {
  EXPECT_EQ(str(formatFixedPoint(12345, 100)), "123.45");
  EXPECT_EQ(str(formatFixedPoint(uint32_t(-5), 100)), "-0.05");
  EXPECT_EQ(str(formatFixedPoint(uint32_t(-1234), 100)), "-12.34");
  EXPECT_EQ(str(formatFixedPoint(15, 10)), "1.5");
  // The remainder is padded to as many digits as the divisor has zeros: 1500 by 1000 leaves 500
  // and shows all three.
  EXPECT_EQ(str(formatFixedPoint(1500, 1000)), "1.500");
  EXPECT_EQ(str(formatFixedPoint(3, 2)), "1.0.500000");
  EXPECT_EQ(str(formatFixedPoint(7, 0)), "7.0.000000");  // a zero divisor does not divide by zero

  // Digits beyond the divisor's places are cut, not rounded: 1.239 by 100 gives 123. With a
  // divisor of 1 there is no place for a decimal, so 1.5 is refused. 21474837 is refused because
  // times 100 it is 2147483700, above the signed maximum 2147483647.
  struct Case {
    char const* text;
    uint32_t divisor;
    bool ok;
    int32_t value;
  } const cases[] = {
      {"1.239", 100, true, 123}, {"1.23x", 100, true, 123},      {"1.2", 100, true, 120},
      {"-0.5", 100, true, -50},  {"-0.5", 10, true, -5},         {"", 100, true, 0},
      {"7", 100, true, 700},     {"-1.5", 10, true, -15},        {"1.", 100, true, 100},
      {"1,5", 100, false, 0},    {"1.5", 1, false, 0},           {"1.x", 100, false, 0},
      {"abc", 100, false, 0},    {"99999999999", 100, false, 0}, {"21474837", 100, false, 0},
  };
  for (auto const& c : cases) {
    // The marker shows that a refused text leaves the output untouched.
    uint32_t v = 0xDEADBEEF;
    bool ok = parseFixedPoint(c.text, c.divisor, v);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(int32_t(v), c.ok ? c.value : int32_t(0xDEADBEEF)) << c.text;
  }
}

TEST(NumberText, Metric) {
  EXPECT_EQ(str(formatMetricNumber(999)), "999");
  EXPECT_EQ(str(formatMetricNumber(2000)), "2k");
  // A suffix is used only when nothing is lost: 2500 is no whole number of thousands and stays
  // plain, and 3500000 is no whole number of millions, so it falls back to thousands.
  EXPECT_EQ(str(formatMetricNumber(2500)), "2500");
  EXPECT_EQ(str(formatMetricNumber(3000000)), "3M");
  EXPECT_EQ(str(formatMetricNumber(3500000)), "3500k");
  // One suffix letter in either case may follow the digits directly. The product must fit in 32
  // bits: 4294967K is 4294967000 and fits, 4294968K is 4294968000 and does not.
  struct Case {
    char const* text;
    bool ok;
    uint32_t value;
  } const cases[] = {
      {"5K", true, 5000},    {"5k", true, 5000},
      {"2m", true, 2000000}, {"7", true, 7},
      {"5KB", false, 0},     {"5X", false, 0},
      {"5 K", false, 0},     {"4294968K", false, 0},
      {"5000M", false, 0},   {"4294967K", true, 4294967000u},
  };
  for (auto const& c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(parseMetricNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(NumberText, U64LikeAtoi) {
  // A zero result could also mean that no number was read, so the text decides: "0" and "000" are
  // accepted, "abc" and even " 0" are refused. A minus wraps, which makes -1 the largest value.
  struct Case {
    char const* text;
    bool ok;
    uint64_t value;
  } const cases[] = {
      {"000", true, 0},         {"0", true, 0},
      {"", false, 0},           {"abc", false, 0},
      {"12ab", true, 12},       {" 42", true, 42},
      {" 0", false, 0},         {"18446744073709551615", true, UINT64_MAX},
      {"-1", true, UINT64_MAX},
  };
  for (auto const& c : cases) {
    uint64_t v = 77;
    EXPECT_EQ(parseU64(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 77u) << c.text;
  }
}

TEST(NumberText, SizesAndGroups) {
  // The unit changes at 5000 and 5000000, not at 1024 and its square, so 4999 stays in bytes and
  // 4999999 in kB. A null b32 marks a value that does not fit the 32-bit function: cast,
  // 5000000000 would become 705032704.
  struct Case {
    uint64_t v;
    char const* b32;
    char const* b64;
  } const cases[] = {
      {0, "0 B", "0 B"},
      {4999, "4999 B", "4999 B"},
      {5000, "4.9 kB", "4.9 kB"},
      {4999999, "4882.9 kB", "4882.9 kB"},
      {5000000, "4.7 MB", "4.7 MB"},
      {4294967295u, "4095.0 MB", "4095.0 MB"},
      {5000000000ull, nullptr, "4.6 GB"},
  };
  for (auto const& c : cases) {
    if (c.b32) {
      EXPECT_EQ(str(formatByteSize(uint32_t(c.v))), c.b32) << c.v;
    }
    EXPECT_EQ(str(formatByteSize64(c.v)), c.b64) << c.v;
  }
  EXPECT_EQ(str(formatBitrate(999)), "999 bps");
  EXPECT_EQ(str(formatBitrate(1500)), "1.5 kbps");
  EXPECT_EQ(str(formatBitrate(1000000000)), "1 Gbps");
  EXPECT_EQ(str(formatGroupedDecimal(999)), "999");
  EXPECT_EQ(str(formatGroupedDecimal(1000)), "1 000");
  EXPECT_EQ(str(formatGroupedDecimal(12345678)), "12 345 678");
  // The 64-bit form is expected to keep 5000 together in front of two groups of three.
  EXPECT_EQ(str(formatGroupedDecimal64(5000000000ull)), "5000 000 000");
  EXPECT_EQ(str(formatGroupedDecimal64(1234)), "1 234");
}

TEST(NumberText, Ranges) {
  EXPECT_EQ(str(formatRange(80, 80, 10)), "80");
  EXPECT_EQ(str(formatRange(80, 90, 10)), "80-90");
  EXPECT_EQ(str(formatRange(255, 4095, 16)), "ff-fff");
  // Both ends must be whole numbers with nothing after them, and a leading hyphen is a missing
  // first end, not a sign. The order is not checked here: 90-80 comes back as it stands.
  struct Case {
    char const* text;
    int base;
    bool ok;
    uint32_t first, last;
  } const cases[] = {
      {"80", 10, true, 80, 80},       {"1-65535", 10, true, 1, 65535}, {"90-80", 10, true, 90, 80},
      {"ff-100", 16, true, 255, 256}, {"80-", 10, false, 0, 0},        {"-", 10, false, 0, 0},
      {"", 10, false, 0, 0},          {"-5", 10, false, 0, 0},         {"8x-9", 10, false, 0, 0},
      {"8-9x", 10, false, 0, 0},      {"8 ", 10, false, 0, 0},
  };
  for (auto const& c : cases) {
    // Both ends start at 7 to show that a refusal changes neither, even in "8-9x", where the first
    // end is good.
    uint32_t f = 7, l = 7;
    EXPECT_EQ(parseRange(c.text, c.base, f, l), c.ok) << c.text;
    EXPECT_EQ(f, c.ok ? c.first : 7u) << c.text;
    EXPECT_EQ(l, c.ok ? c.last : 7u) << c.text;
  }
}

TEST(NumberText, NumberLists) {
  // An empty element reads as zero, so "1,,2" has three elements and the empty text has one. That
  // is why the empty text passes with a minimum of 0 and fails with a minimum of 1. Blanks may
  // stand around a number, but only a comma separates.
  struct Case {
    char const* text;
    uint32_t min, max, minCount, maxCount;
    bool ok;
    std::vector<uint32_t> values;
  } const cases[] = {
      {"1, 2,3", 0, 100, 1, 10, true, {1, 2, 3}},
      {"", 0, 100, 1, 10, true, {0}},
      {"", 1, 100, 1, 10, false, {}},
      {"1,,2", 0, 100, 1, 10, true, {1, 0, 2}},
      {"1;2", 0, 100, 1, 10, false, {}},
      {"1,2,3", 0, 100, 1, 2, false, {}},
      {"1 ,2 ", 0, 100, 2, 2, true, {1, 2}},
      {"101", 0, 100, 1, 10, false, {}},
  };
  for (auto const& c : cases) {
    vector<uint32_t> out;
    EXPECT_EQ(parseNumberList(c.text, 10, c.min, c.max, c.minCount, c.maxCount, out), c.ok) << c.text;
    if (c.ok) {
      // The sizes must agree before the loop, which indexes the expected values by the length of
      // the result.
      ASSERT_EQ(out.size(), c.values.size()) << c.text;
      for (unsigned i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], c.values[i]) << c.text;
    }
  }
  vector<uint32_t> ints;
  EXPECT_TRUE(parseIntList("-5, 3", 10, -10, 10, 1, 5, ints));
  ASSERT_EQ(ints.size(), 2u);
  // The list holds unsigned words, so a negative element has to be cast back before it is
  // compared.
  EXPECT_EQ(int32_t(ints[0]), -5);
  vector<uint32_t> refused;
  EXPECT_FALSE(parseIntList("-11", 10, -10, 10, 1, 5, refused));
}

}  // namespace

namespace {

// The clamped value 0xFFFFFFFF lies inside the widest range, so a range check alone would accept
// 4294967296. The parsers have to go by the overflow flag, which stays false for the limits
// themselves, 4294967295 and -2147483648.
TEST(NumberText, OverflowsAreRefusedNotClamped) {
  uint32_t f = 0, l = 0;
  EXPECT_FALSE(parseRange("4294967296", 10, f, l));
  EXPECT_FALSE(parseRange("1-4294967296", 10, f, l));
  vector<uint32_t> out;
  EXPECT_FALSE(parseNumberList("1,4294967296", 10, 0, 0xFFFFFFFF, 0, 10, out));
  EXPECT_TRUE(readUnsigned("4294967296", 10).overflow);
  EXPECT_FALSE(readUnsigned("4294967295", 10).overflow);
  EXPECT_TRUE(readSigned("-2147483649", 10).overflow);
  EXPECT_FALSE(readSigned("-2147483648", 10).overflow);
}

}  // namespace
