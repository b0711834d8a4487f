// The crash path's number formatting against printf's, for the values and widths at the edges.
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/SignalSafeFormat.h"

namespace {

// Writes past the answered length would show as changed guard bytes.
template <class Format>
std::string formatted(Format format) {
  // The eight extra bytes keep a small overrun inside the array, where the guard check can see it.
  char out[formatRoom + 8];
  std::memset(out, '#', sizeof out);
  unsigned n = format(out);
  EXPECT_LE(n, formatRoom - 1);
  EXPECT_EQ(out[n], '\0');
  EXPECT_EQ(std::strlen(out), n);
  // Starts after the NUL at out[n], so leftovers between the text and formatRoom are reported as
  // well as writes beyond it.
  for (unsigned i = n + 1; i < sizeof out; ++i)
    EXPECT_EQ(out[i], '#') << "byte " << i << " written";
  return std::string(out, n);
}

TEST(SignalSafeFormat, NumbersAreWrittenAsPrintfWritesThem) {
  const int64_t values[] = {0,         1,          -1,
                            7,         -7,         9,
                            10,        -10,        15,
                            16,        99,         100,
                            255,       256,        4095,
                            65535,     65536,      INT32_MAX,
                            INT32_MIN, UINT32_MAX, -int64_t(UINT32_MAX),
                            999999999, 1000000000, INT64_MAX - 1,
                            INT64_MAX, INT64_MIN,  INT64_MIN + 1};
  const unsigned widths[] = {0, 1, 2, 3, 8, 16, 19, 20, 21, 22, 40, maxFormatWidth};
  for (int64_t v : values) {
    for (unsigned w : widths) {
      SCOPED_TRACE("value " + std::to_string(v) + " width " + std::to_string(w));
      char want[128];
      // printf counts the sign in the width: -7 at width 3 is "-07". Width 0 adds no padding.
      std::snprintf(want, sizeof want, "%0*" PRId64, int(w), v);
      EXPECT_EQ(formatted([&](char* out) { return formatSigned(out, v, w); }), want);
      // Negative values serve again as large unsigned ones: -1 becomes 18446744073709551615, the
      // longest decimal text, and sixteen f digits in hex.
      auto u = uint64_t(v);
      std::snprintf(want, sizeof want, "%0*" PRIu64, int(w), u);
      EXPECT_EQ(formatted([&](char* out) { return formatUnsigned(out, u, w); }), want);
      std::snprintf(want, sizeof want, "%0*" PRIx64, int(w), u);
      EXPECT_EQ(formatted([&](char* out) { return formatHex(out, u, w); }), want);
    }
  }
}

TEST(SignalSafeFormat, WidthsPastTheBoundCountAsTheBound) {
  for (unsigned w : {maxFormatWidth + 1, 100u, UINT_MAX}) {
    // The two hex digits leave maxFormatWidth - 2 columns for zeros, even when the width asked for
    // is UINT_MAX.
    EXPECT_EQ(formatted([&](char* out) { return formatHex(out, 0xAB, w); }),
              std::string(maxFormatWidth - 2, '0') + "ab");
    // The sign and the one digit take two columns, so the number of zeros is again the bound less
    // 2.
    EXPECT_EQ(formatted([&](char* out) { return formatSigned(out, -5, w); }),
              "-" + std::string(maxFormatWidth - 2, '0') + "5");
  }
}

TEST(SignalSafeFormat, TextIsCutToTheRoomWithItsEnd) {
  struct Case {
    const char* text;
    unsigned room;
    const char* want;
  };
  // The room includes the NUL: "abc" in 3 bytes keeps "ab", and 4 is the first room that holds it
  // whole. Room 1 leaves just the NUL.
  const Case cases[] = {
      {"", 1, ""}, {"abc", 1, ""}, {"abc", 2, "a"}, {"abc", 3, "ab"}, {"abc", 4, "abc"}, {"abc", 32, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.room));
    char out[40];
    std::memset(out, '#', sizeof out);
    unsigned n = copyText(out, c.room, c.text);
    EXPECT_EQ(n, std::strlen(c.want));
    EXPECT_STREQ(out, c.want);
    // The first byte past the room must keep its guard value. The largest room is 32, so this
    // index stays inside the 40 bytes.
    EXPECT_EQ(out[c.room], '#');
  }
}

}  // namespace
