// Output streams: inserters checked against snprintf over tables of flags, widths and fills, the
// one-insertion rules of width and adjustment, manipulators and the failure states.
#include "runtime/ConsoleBuf.h"
#include "runtime/Ostream.h"
#include "runtime/StringBuf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// The text is copied by its size, not as a C string, so a NUL inside the output still takes part
// in the comparison.
std::string text(ostringstream const& os) {
  string s = os.str();
  return std::string(s.data(), s.size());
}

// What snprintf makes of one conversion, padded to the width with fill on the chosen side.
// snprintf pads only with spaces, so the padding is added here around its unpadded text.
template <typename T>
std::string printfPadded(char const* conversion, T value, int width, bool left, char fill) {
  // The longest text the tests put here is 1e300 as "%.10f": 301 digits, the point and 10
  // decimals, 312 characters. Longer text would be cut by snprintf and the comparison would fail.
  char core[512];
  std::snprintf(core, sizeof core, conversion, value);
  std::string s = core;
  // Text as wide as the width or wider is kept whole; the check also keeps the unsigned
  // subtraction below from wrapping. "255" in width 5 with '*' becomes "255**" when left is set
  // and "**255" otherwise.
  if (static_cast<int>(s.size()) < width) {
    std::string pad(static_cast<size_t>(width) - s.size(), fill);
    s = left ? s + pad : pad + s;
  }
  return s;
}

struct IntFormat {
  unsigned base;  // ios::dec, ios::hex or ios::oct
  bool showbase;
  bool left;
  int width;
  char fill;
};

// Every combination, 3 * 2 * 2 * 5 * 2 = 120 formats. Width 24 pads even the longest integer text,
// ULLONG_MAX in octal with its prefix, which takes 23 characters.
std::vector<IntFormat> intFormats() {
  std::vector<IntFormat> formats;
  for (unsigned base : {ios::dec, ios::hex, ios::oct})
    for (bool showbase : {false, true})
      for (bool left : {false, true})
        for (int width : {0, 1, 5, 12, 24})
          for (char fill : {' ', '*'})
            formats.push_back({base, showbase, left, width, fill});
  return formats;
}

// Needs a fresh stream for each format: it sets showbase and left but does not clear them, and
// right adjustment is simply the default. It must also run just before the insertion under test,
// since one insertion uses up the width and the adjustment.
void apply(ostream& os, IntFormat const& f) {
  os.setf(f.base, ios::basefield);
  if (f.showbase)
    os.setf(ios::showbase);
  if (f.left)
    os.setf(ios::left, ios::adjustfield);
  os.width(f.width);
  os.fill(f.fill);
}

// The printf conversion for a format; "%#x" and "%#o" agree with the stream's prefixes except
// for zero, where printf writes no prefix and the stream writes "0x0" and "00".
template <typename T>
std::string expectedInteger(IntFormat const& f, T value, char const* d, char const* u, char const* x,
                            char const* o, char const* hx, char const* ho) {
  // Decimal output has no prefix, so showbase makes no difference here; only the signedness of T
  // picks the conversion.
  if (f.base == ios::dec)
    return printfPadded(std::is_signed_v<T> ? d : u, value, f.width, f.left, f.fill);
  using U = std::make_unsigned_t<T>;
  // Hex and octal show the bit pattern, so a negative value goes through the unsigned type of the
  // same size: int -255 becomes 0xffffff01 and prints as "ffffff01".
  U v = static_cast<U>(value);
  if (f.showbase && v == 0)
    return printfPadded("%s", f.base == ios::hex ? "0x0" : "00", f.width, f.left, f.fill);
  // 255 with showbase gives "0xff" or "0377". The prefix is part of the text that gets padded, so
  // the fill lands outside it: "*0xff" in width 5.
  char const* conv = f.base == ios::hex ? (f.showbase ? hx : x) : (f.showbase ? ho : o);
  return printfPadded(conv, v, f.width, f.left, f.fill);
}

}  // namespace

TEST(Ostream, IntInsertersMatchPrintf) {
  // INT_MIN is here because its magnitude does not fit in an int: an inserter that negates the
  // value as an int would overflow.
  for (int value : {0, 1, -1, 7, 8, 255, -255, 65535, 123456789, INT_MAX, INT_MIN}) {
    for (IntFormat const& f : intFormats()) {
      ostringstream os;
      apply(os, f);
      os << value;
      EXPECT_EQ(text(os), expectedInteger(f, value, "%d", "%u", "%x", "%o", "%#x", "%#o"))
          << "value " << value << " base " << f.base << " showbase " << f.showbase << " left " << f.left
          << " width " << f.width << " fill " << f.fill;
    }
  }
}

TEST(Ostream, UnsignedInsertersMatchPrintf) {
  // The last two values lie above INT_MAX and would come out negative in decimal if the inserter
  // went through int.
  for (unsigned value : {0u, 1u, 8u, 255u, 0x80000000u, UINT_MAX}) {
    for (IntFormat const& f : intFormats()) {
      ostringstream os;
      apply(os, f);
      os << value;
      EXPECT_EQ(text(os), expectedInteger(f, value, "%d", "%u", "%x", "%o", "%#x", "%#o")) << value;
    }
  }
}

TEST(Ostream, LongLongInsertersMatchPrintf) {
  for (long long value : {0ll, -1ll, 1ll << 40, -(1ll << 40), LLONG_MAX, LLONG_MIN}) {
    for (IntFormat const& f : intFormats()) {
      ostringstream os;
      apply(os, f);
      os << value;
      EXPECT_EQ(text(os), expectedInteger(f, value, "%lld", "%llu", "%llx", "%llo", "%#llx", "%#llo"))
          << value;
    }
  }
  // 1ull << 63 has the same bits as LLONG_MIN above, but must print without a minus sign in
  // decimal.
  for (unsigned long long value : {0ull, 1ull << 63, ULLONG_MAX}) {
    for (IntFormat const& f : intFormats()) {
      ostringstream os;
      apply(os, f);
      os << value;
      EXPECT_EQ(text(os), expectedInteger(f, value, "%lld", "%llu", "%llx", "%llo", "%#llx", "%#llo"))
          << value;
    }
  }
}

TEST(Ostream, DoubleInsertersMatchPrintf) {
  // 2.5 and -2.5 with precision 0 are exact ties, so the stream has to round them as printf does.
  // In fixed notation 1e40 and 1e300 have more digits than the widest width, so no padding may
  // appear.
  for (double value : {0.0, 2.5, -2.5, 1.0 / 3, 1e-7, 123456.789, -9.999999e20, 1e40, 1e300}) {
    for (int precision : {0, 2, 6, 10}) {
      for (bool scientific : {false, true}) {
        for (int width : {0, 12, 40}) {
          ostringstream os;
          if (scientific)
            os.setf(ios::scientific);
          os.precision(precision);
          os.width(width);
          os.fill('.');
          os << value;
          char conversion[16];
          // Builds the conversion for this case: precision 2 and scientific give "%.2e".
          std::snprintf(conversion, sizeof conversion, "%%.%d%c", precision, scientific ? 'e' : 'f');
          EXPECT_EQ(text(os), printfPadded(conversion, value, width, false, '.'))
              << value << " precision " << precision << " scientific " << scientific;
        }
      }
    }
  }
}

TEST(Ostream, EdgeCases) {
  struct Case {
    char const* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything: each row
    // works on the stream it is given alone.
    void (*write)(ostream&);
    char const* expected;
  };
  Case const cases[] = {
      {"int", [](ostream& os) { os << 255; }, "255"},
      {"hex", [](ostream& os) { os << hex << 255; }, "ff"},
      {"showbase", [](ostream& os) { os << hex << showbase << 255; }, "0xff"},
      {"back to dec", [](ostream& os) { os << hex << 255 << ' ' << dec << 255; }, "ff 255"},
      {"int -1 hex", [](ostream& os) { os << hex << -1; }, "ffffffff"},
      {"long long -1 hex", [](ostream& os) { os << hex << -1ll; }, "ffffffffffffffff"},
      {"bool", [](ostream& os) { os << true << false; }, "10"},
      {"boolalpha",
       [](ostream& os) {
         os.setf(ios::boolalpha);
         os << true << false;
       },
       "truefalse"},
      {"double", [](ostream& os) { os << 2.5; }, "2.500000"},
      {"scientific",
       [](ostream& os) {
         os.setf(ios::scientific);
         os << 2.5;
       },
       "2.500000e+00"},
      {"fill right",
       [](ostream& os) {
         os.width(5);
         os.fill('*');
         os << "ab";
       },
       "***ab"},
      {"fill left",
       [](ostream& os) {
         os.width(5);
         os.fill('*');
         // Without a mask setf only adds the bit. That is enough here because a fresh stream has
         // no other adjustment bit set.
         os.setf(ios::left);
         os << "ab";
       },
       "ab***"},
      {"width once",
       [](ostream& os) {
         os.width(5);
         os.fill('*');
         os << "ab"
            << "cd";
       },
       "***abcd"},
      {"left once",
       [](ostream& os) {
         // The first insertion gives "a***". It also uses up the left adjustment, so the second is
         // padded on the other side, "***b".
         os.fill('*');
         os.setf(ios::left, ios::adjustfield);
         os.width(4);
         os << "a";
         os.width(4);
         os << "b";
       },
       "a******b"},
      {"char padded",
       [](ostream& os) {
         os.width(3);
         os << 'x';
       },
       "  x"},
      {"string",
       [](ostream& os) {
         os.width(4);
         os << string("ab");
       },
       "  ab"},
      {"string_view",
       [](ostream& os) {
         os.width(3);
         // The view covers two of the three characters, so width 3 leaves room for one space.
         os << string_view("xyz", 2);
       },
       " xy"},
      {"short and unsigned char",
       [](ostream& os) { os << static_cast<short>(-3) << static_cast<unsigned char>(65); }, "-365"},
      {"size_t", [](ostream& os) { os << static_cast<unsigned long>(1) << static_cast<long>(-2); }, "1-2"},
  };
  for (Case const& c : cases) {
    // A new stream for each row keeps flags, fill and width from leaking into the next.
    ostringstream os;
    c.write(os);
    EXPECT_STREQ(text(os).c_str(), c.expected) << c.name;
  }
}

TEST(Ostream, CountedStringsKeepNulBytes) {
  ostringstream os;
  // The lengths are passed explicitly because a C string would end at the first NUL; 3 and 2 bytes
  // make the 5 expected.
  os << string("a\0b", 3) << string_view("c\0", 2);
  EXPECT_EQ(text(os), std::string("a\0bc\0", 5));
}

TEST(Ostream, PointerIsHexWithPrefixAndKeepsFlags) {
  int x = 0;
  ostringstream os;
  // The 10 after the pointer shows that hex and the prefix were set for the pointer alone;
  // otherwise it would print as "0xa".
  os << &x << ' ' << 10;
  char expected[64];
  std::snprintf(expected, sizeof expected, "%p 10", static_cast<void*>(&x));
  EXPECT_EQ(text(os), expected);

  // Null is compared with a literal, since the text of "%p" for null differs between C libraries;
  // glibc writes "(nil)".
  ostringstream null;
  null << static_cast<void const*>(nullptr);
  EXPECT_EQ(text(null), "0x0");
}

TEST(Ostream, StreamWithoutBufferIsBadAndIgnoresOutput) {
  ostream os(nullptr);
  EXPECT_EQ(os.rdstate(), ios::badbit);
  os << "ignored" << 5;
  // Unformatted output is ignored too, and each call still returns the stream, so the chain runs
  // to its end.
  os.put('x').write("abc", 3).flush();
  EXPECT_EQ(os.rdstate(), ios::badbit);
  EXPECT_EQ(os.tellp(), -1);
  // clear keeps bad while no buffer is attached.
  os.clear();
  EXPECT_EQ(os.rdstate(), ios::badbit);
}

TEST(Ostream, FailedStateSuppressesOutputUntilCleared) {
  ostringstream os;
  os.setstate(ios::failbit);
  os.width(6);
  os << "lost";
  EXPECT_EQ(text(os), "");
  // The width was not used up by the suppressed insertion.
  EXPECT_EQ(os.width(), 6);
  os.clear();
  os << "kept";
  EXPECT_EQ(text(os), "  kept");
}

TEST(Ostream, RdbufSwapsBufferAndResetsState) {
  ostringstream a, b;
  // os only borrows the buffers of a and b. It is declared after them and so destroyed before
  // them.
  ostream os(a.rdbuf());
  os << "one";
  os.setstate(ios::failbit);
  // The call answers with the buffer it replaces and drops the failbit set above, so "two" is
  // written.
  EXPECT_EQ(os.rdbuf(b.rdbuf()), a.rdbuf());
  EXPECT_TRUE(os.good());
  os << "two";
  EXPECT_EQ(text(a), "one");
  EXPECT_EQ(text(b), "two");
  os.rdbuf(nullptr);
  EXPECT_EQ(os.rdstate(), ios::badbit);
}

namespace {

// A buffer that takes a fixed number of bytes in all, then refuses everything.
class LimitedBuf : public streambuf {
 public:
  explicit LimitedBuf(unsigned room) : room_(room) {}
  // Takes what still fits and returns that count; a count below n is how the stream learns that
  // bytes were refused.
  unsigned xsputn(char const* bytes, unsigned n) override {
    unsigned take = n < room_ ? n : room_;
    taken.append(bytes, take);
    room_ -= take;
    return take;
  }
  int overflow(int c) override {
    if (room_ == 0)
      return eof;
    --room_;
    taken.push_back(static_cast<char>(c));
    return c;
  }
  // Fails on request without touching the bytes taken, so a failed flush can be told from a failed
  // write.
  int sync() override { return failSync ? -1 : 0; }
  std::string taken;
  bool failSync = false;

 private:
  unsigned room_;
};

}  // namespace

TEST(Ostream, FailingBufferSetsBad) {
  // Four of six bytes fit: xsputn returns 4, and the short count must turn the stream bad.
  LimitedBuf buf(4);
  ostream os(&buf);
  os << "abcdef";
  EXPECT_EQ(buf.taken, "abcd");
  EXPECT_TRUE(os.bad());

  LimitedBuf one(0);
  ostream put(&one);
  put.put('x');
  EXPECT_TRUE(put.bad());

  // With room for 100 bytes both characters get through, so only the failing sync behind endl can
  // set bad.
  LimitedBuf syncing(100);
  syncing.failSync = true;
  ostream flushed(&syncing);
  flushed << "x" << endl;
  EXPECT_EQ(syncing.taken, "x\n");
  EXPECT_TRUE(flushed.bad());
}

TEST(Ostream, CopiesEverythingFromAStreambuf) {
  std::string big;
  for (int i = 0; i < 10000; ++i)
    big += static_cast<char>('a' + i % 26);
  istringstream in(string(big.data(), static_cast<unsigned>(big.size())));
  ostringstream out;
  // Inserting a streambuf reads it to its end; 10000 bytes make the copy a long one.
  out << in.rdbuf();
  EXPECT_EQ(text(out), big);
}

TEST(Ostream, UserWordsGrowZeroedAndKeepValues) {
  int first = ios::xalloc();
  int second = ios::xalloc();
  EXPECT_EQ(second, first + 1);
  ostringstream os;
  os.iword(first) = 42;
  // An index 11 past the first has not been used before: it must read as zero, and reaching it
  // must not lose the 42 stored earlier.
  EXPECT_EQ(os.iword(second + 10), 0);
  EXPECT_EQ(os.iword(first), 42);
}

TEST(Ostream, SetfWithMaskAndPreviousValues) {
  ostringstream os;
  EXPECT_EQ(os.flags(), ios::dec);
  // The mask clears the old base first; without it the flags would hold dec and hex together. Each
  // setter here returns the value it replaces, which also checks the defaults.
  EXPECT_EQ(os.setf(ios::hex, ios::basefield), ios::dec);
  EXPECT_EQ(os.flags(), ios::hex);
  EXPECT_EQ(os.precision(3), 6);
  EXPECT_EQ(os.width(7), 0);
  EXPECT_EQ(os.fill('#'), ' ');
}

TEST(ConsoleBuf, KeepsTextUntilFlushOrFullArea) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    consolebuf buf(fds[1]);
    ostream os(&buf);
    os << "pending";
    char scratch[512];
    // Nothing reached the descriptor yet.
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    // The pipe is empty but its write end is open, so the non-blocking read answers -1; a blocking
    // one would hang the test.
    EXPECT_EQ(read(fds[0], scratch, sizeof scratch), -1);
    os << endl;
    EXPECT_EQ(read(fds[0], scratch, sizeof scratch), 8);
    EXPECT_EQ(std::string(scratch, 8), "pending\n");

    // The area holds 255 bytes; the 256th write sends all 256 at once.
    std::string block(255, 'x');
    // endl left the area empty, so these 255 bytes just fill it and nothing is sent yet.
    os << block.c_str();
    EXPECT_EQ(read(fds[0], scratch, sizeof scratch), -1);
    os << 'y';
    EXPECT_EQ(read(fds[0], scratch, sizeof scratch), 256);
    EXPECT_EQ(os.tellp(), -1);
    // The console has no position: tellp answers -1, and seekp sets failbit but not badbit.
    os.seekp(0);
    EXPECT_EQ(os.rdstate(), ios::failbit);
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(ConsoleBuf, UnwritableHandleTurnsStreamBadOnFlush) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  // A descriptor number that is closed: the write fails.
  consolebuf buf(fds[1]);
  ostream os(&buf);
  // The text only goes into the area, so the stream stays good until endl makes the buffer write
  // to the closed descriptor.
  os << "text";
  EXPECT_TRUE(os.good());
  os << endl;
  EXPECT_TRUE(os.bad());
  os << "dropped";
  close(fds[0]);
}
