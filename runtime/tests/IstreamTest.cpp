// Input streams: number extraction checked against strtol, strtoul and strtod, word, line and
// byte reads, and the state each leaves; string buffers and string streams.
#include "runtime/Istream.h"
#include "runtime/StringBuf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Streams are run over short texts, and both the value and the state flags are checked, because a
// failed extraction can still store a value. For numbers, numberWord rebuilds the bytes the stream
// should take and the C library converts them, so the limit given to it has to agree with the
// stream's own for that type: 16 for int, 24 for 64-bit integers, 64 for double and 32 for float.
// The later tests turn to the string buffer itself: how its put area grows, how the open mode
// treats the initial text, and how reads follow writes.
string s(char const* text) {
  return string(text);
}

// Copies by length, so a zero byte inside the text would still take part in the comparison.
std::string std_(string const& v) {
  return std::string(v.data(), v.size());
}

// The word the stream reads for a number: white space skipped, then up to limit - 1 bytes that
// are not white space.
std::string numberWord(char const* input, unsigned limit) {
  // The cast matters because isspace is undefined for a negative char.
  while (*input && std::isspace(static_cast<unsigned char>(*input)))
    ++input;
  std::string w;
  // The limit counts a terminator: 16 yields at most 15 bytes.
  while (*input && !std::isspace(static_cast<unsigned char>(*input)) && w.size() < limit - 1)
    w += *input++;
  return w;
}

}  // namespace

TEST(Istream, IntExtractionMatchesStrtol) {
  char const* inputs[] = {"0",    "12",   "-12",         "+7",           "2147483647", "-2147483648", "007",
                          "12ab", "  42", "abc",         "0x1f",         "ff",         "777",         "1e3",
                          "-0",   "8",    "99999999999", "-99999999999", "\t\n 5 rest"};
  for (unsigned base : {ios::dec, ios::hex, ios::oct}) {
    int numericBase = base == ios::hex ? 16 : base == ios::oct ? 8 : 10;
    for (char const* input : inputs) {
      istringstream in(s(input));
      in.setf(base, ios::basefield);
      // A value none of the inputs produces, so an extraction that stored nothing would be
      // noticed: "abc" in decimal must store 0 as well as fail.
      int value = -777;
      in >> value;

      std::string word = numberWord(input, 16);
      char* end = nullptr;
      // strtol sets errno on a range error but does not reset it on success.
      errno = 0;
      long long expected = std::strtol(word.c_str(), &end, numericBase);
      // Where long has 64 bits, 99999999999 converts without ERANGE, so the int limits are tested
      // too; the expected value then becomes INT_MAX, or INT_MIN for the negative one.
      bool range = errno != ERANGE && expected >= INT_MIN && expected <= INT_MAX;
      if (!range)
        expected = expected < 0 ? INT_MIN : INT_MAX;
      // The number has to use up the whole word. "12ab" in decimal stores 12 and fails, while in
      // hexadecimal all four characters are digits and it succeeds.
      bool fail = *end != 0 || end == word.c_str() || !range;
      EXPECT_EQ(value, expected) << input << " base " << numericBase;
      EXPECT_EQ(in.fail(), fail) << input << " base " << numericBase;
    }
  }
}

TEST(Istream, UnsignedAndLongLongExtractionMatchStrtoul) {
  char const* inputs[] = {"0",  "4294967295",           "4294967296",          "-1",
                          "-5", "18446744073709551615", "9223372036854775807", "-9223372036854775808",
                          "12x"};
  for (char const* input : inputs) {
    {
      istringstream in(s(input));
      unsigned long long value = 0;
      in >> value;
      std::string word = numberWord(input, 24);
      char* end = nullptr;
      errno = 0;
      unsigned long long expected = std::strtoull(word.c_str(), &end, 10);
      // A minus sign is no error here: strtoull wraps "-1" to the largest value without ERANGE,
      // and the stream must do the same.
      bool fail = *end != 0 || errno == ERANGE;
      EXPECT_EQ(value, expected) << input;
      EXPECT_EQ(in.fail(), fail) << input;
    }
    {
      istringstream in(s(input));
      long long value = 0;
      in >> value;
      std::string word = numberWord(input, 24);
      char* end = nullptr;
      errno = 0;
      // 18446744073709551615, which the unsigned pass accepts, is beyond LLONG_MAX, so here it
      // saturates and fails; -9223372036854775808 just fits.
      long long expected = std::strtoll(word.c_str(), &end, 10);
      bool fail = *end != 0 || errno == ERANGE;
      EXPECT_EQ(value, expected) << input;
      EXPECT_EQ(in.fail(), fail) << input;
    }
  }
  // unsigned behaves as a 32-bit strtoul: negatives wrap, larger magnitudes saturate and fail.
  struct Case {
    char const* input;
    unsigned value;
    bool fail;
  } const cases[] = {
      {"4294967295", 4294967295u, false},
      {"4294967296", 4294967295u, true},
      {"-1", 4294967295u, false},
      {"-5", 4294967291u, false},
      {"ffffffff", 0, true},
  };
  // "-5" wraps to 2^32 - 5 = 4294967291. "ffffffff" has no decimal digit to start with, so it
  // stores 0 and fails.
  for (Case const& c : cases) {
    istringstream in(s(c.input));
    unsigned value = 0;
    in >> value;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(in.fail(), c.fail) << c.input;
  }
}

TEST(Istream, FloatingExtractionMatchesStrtod) {
  char const* inputs[] = {"2.5",  "-1e10", "1e-300", "3.14159abc", "inf",
                          "-0.0", "0x1p3", ".5",     "1e400",      "123456789012345678901234567890"};
  for (char const* input : inputs) {
    istringstream in(s(input));
    double value = 0;
    in >> value;
    std::string word = numberWord(input, 64);
    char* end = nullptr;
    double expected = std::strtod(word.c_str(), &end);
    // Compared as bytes because == would accept 0.0 for "-0.0".
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << input;
    // Unlike the integer tests, range errors are left out: "1e400" is consumed whole, gives
    // infinity and must not fail.
    EXPECT_EQ(in.fail(), *end != 0) << input;

    istringstream fin(s(input));
    float f = 0;
    fin >> f;
    // Converted straight to float, since going through double could round twice and differ in the
    // last bit.
    float fexpected = std::strtof(numberWord(input, 32).c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&f, &fexpected, sizeof f), 0) << input;
  }
}

TEST(Istream, NumberWordLimitsLeaveTheRestInTheStream) {
  // 32-bit integers read at most 15 bytes; what is beyond stays for the next extraction.
  istringstream in(s("000000000000001234"));
  int a = 0, b = 0;
  in >> a;
  // Fourteen zeros and the 1 fill the 15 bytes, leaving 234 for b.
  EXPECT_EQ(a, 1);
  EXPECT_TRUE(in.good());
  in >> b;
  EXPECT_EQ(b, 234);

  // A stream width w reads w bytes, and the width stays as it was.
  istringstream w(s("12345"));
  w.width(3);
  w >> a;
  EXPECT_EQ(a, 123);
  EXPECT_EQ(w.width(), 3);
  // Zero restores the default limit; it does not mean reading no bytes.
  w.width(0);
  w >> b;
  EXPECT_EQ(b, 45);

  // 64-bit values have room for all their digits.
  istringstream big(s("18446744073709551615 -9223372036854775808"));
  unsigned long long u = 0;
  long long l = 0;
  // Both words are 20 bytes long, so the 15-byte limit of the 32-bit types would cut them.
  big >> u >> l;
  EXPECT_EQ(u, ULLONG_MAX);
  EXPECT_EQ(l, LLONG_MIN);
  EXPECT_FALSE(big.fail());
}

TEST(Istream, EdgeCases) {
  istringstream twelve(s("12ab"));
  int v = 0;
  twelve >> v;
  EXPECT_EQ(v, 12);
  // The word ran to the end of the text, so end of file is set as well.
  EXPECT_EQ(twelve.rdstate(), ios::failbit | ios::eofbit);
  // Here a space ends the word before the text runs out, so only the trailing "ab" is reported.
  istringstream followed(s("12ab next"));
  followed >> v;
  EXPECT_EQ(followed.rdstate(), ios::failbit);

  istringstream words(s("  abcdefgh next"));
  char word[16];
  // For a char array the width includes the terminator, so 5 stores four characters, whereas a
  // width of 3 on a number took three digits.
  words.width(5);
  words >> word;
  EXPECT_STREQ(word, "abcd");
  words.width(0);
  words >> word;
  EXPECT_STREQ(word, "efgh");

  istringstream lines(s("one\ntwo"));
  string line;
  lines.getline(line);
  EXPECT_EQ(line, "one");
  EXPECT_TRUE(lines.good());
  // The last line has no line feed: its text is still delivered, yet fail is set along with end of
  // file.
  lines.getline(line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(lines.rdstate(), ios::eofbit | ios::failbit);

  istringstream shorts(s("-3 70000"));
  short a = 0;
  unsigned short b = 0;
  shorts >> a >> b;
  EXPECT_EQ(a, -3);
  // The value is reduced modulo 65536, giving 4464, rather than saturated as the wider types are.
  EXPECT_EQ(b, static_cast<unsigned short>(70000));
}

TEST(Istream, WordsAndCharacters) {
  istringstream in(s(" \t alpha  beta\ngamma "));
  string a, b, c, d;
  in >> a >> b >> c;
  EXPECT_EQ(a, "alpha");
  EXPECT_EQ(b, "beta");
  EXPECT_EQ(c, "gamma");
  // The space after "gamma" keeps the stream good; the next extraction skips it, finds no word and
  // fails. A word that itself touches the end, as "end" does below, sets only eofbit.
  EXPECT_TRUE(in.good());
  in >> d;
  EXPECT_EQ(d, "");
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);

  istringstream last(s("end"));
  last >> a;
  EXPECT_EQ(a, "end");
  EXPECT_EQ(last.rdstate(), ios::eofbit);

  istringstream chars(s("  xy"));
  // z starts with a known value to show that a failed extraction leaves the character alone.
  char x = 0, y = 0, z = 'z';
  chars >> x >> y >> z;
  EXPECT_EQ(x, 'x');
  EXPECT_EQ(y, 'y');
  EXPECT_EQ(z, 'z');
  EXPECT_TRUE(chars.eof() && chars.fail());
}

TEST(Istream, GetAndGetlineIntoBuffers) {
  char buf[8];
  istringstream in(s("abc\ndefghijklm\nxy"));
  in.get(buf, sizeof buf);
  EXPECT_STREQ(buf, "abc");
  // get leaves the delimiter in the stream, while getline below removes it.
  EXPECT_EQ(in.peek(), '\n');
  EXPECT_EQ(in.get(), '\n');

  // Seven bytes fit; the eighth is not the delimiter, so it stays and fail is set.
  in.getline(buf, sizeof buf);
  EXPECT_STREQ(buf, "defghij");
  EXPECT_EQ(in.rdstate(), ios::failbit);
  in.clear();
  in.getline(buf, sizeof buf);
  EXPECT_STREQ(buf, "klm");
  // Three characters plus the line feed that was removed but not stored.
  EXPECT_EQ(in.gcount(), 4u);
  in.getline(buf, sizeof buf);
  EXPECT_STREQ(buf, "xy");
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);

  istringstream zero(s("abc"));
  // A size of zero has no room even for the terminator, so the call fails.
  zero.get(buf, 0);
  EXPECT_EQ(zero.rdstate(), ios::failbit);

  // Exactly n - 1 bytes followed by the delimiter is a complete line.
  istringstream exact(s("1234567\nz"));
  exact.getline(buf, sizeof buf);
  EXPECT_STREQ(buf, "1234567");
  EXPECT_TRUE(exact.good());
  EXPECT_EQ(exact.get(), 'z');
}

TEST(Istream, ReadIgnorePutbackSeek) {
  istringstream in(s("0123456789"));
  char buf[16];
  in.read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // putback steps back to '3' and unget to '2', which get then takes again. The byte before the
  // position is now '2', so putting back 'x' does not match and sets badbit.
  in.putback('3');
  EXPECT_TRUE(in.good());
  in.unget();
  EXPECT_EQ(in.get(), '2');
  in.putback('x');
  EXPECT_TRUE(in.bad());

  istringstream skip(s("aaa;bbb"));
  skip.ignore(100, ';');
  EXPECT_EQ(skip.get(), 'b');
  // Running out of text while ignoring sets eofbit without failbit.
  skip.ignore(100);
  EXPECT_EQ(skip.rdstate(), ios::eofbit);

  istringstream some(s("abcdef"));
  EXPECT_EQ(some.readsome(buf, 4), 4u);
  // readsome delivers what is left, two bytes of the ten asked for, and then nothing; read treats
  // a shortfall as a failure.
  EXPECT_EQ(some.readsome(buf, 10), 2u);
  EXPECT_EQ(some.readsome(buf, 10), 0u);
  some.read(buf, 1);
  EXPECT_EQ(some.rdstate(), ios::eofbit | ios::failbit);
  EXPECT_EQ(some.peek(), -1);

  // String buffers cannot seek.
  istringstream seeking(s("abc"));
  EXPECT_EQ(seeking.tellg(), -1);
  seeking.seekg(1);
  EXPECT_EQ(seeking.rdstate(), ios::failbit);
}

TEST(Istream, HexManipulatorReadsHex) {
  istringstream in(s("ff 10"));
  int a = 0, b = 0;
  in >> hex >> a >> dec >> b;
  EXPECT_EQ(a, 255);
  EXPECT_EQ(b, 10);
}

namespace {

class SpanProbe : public stringbuf {
 public:
  using stringbuf::stringbuf;
  // Measures the whole put area, used and unused, through pointers that are protected in the
  // buffer.
  long putSpan() const { return epptr() - pbase(); }
};

}  // namespace

TEST(StringBuf, FirstWriteGrowsToTwentyBytes) {
  SpanProbe buf(string(), ios::out);
  EXPECT_EQ(buf.putSpan(), 0);
  EXPECT_EQ(buf.sputc('x'), 'x');
  EXPECT_EQ(buf.putSpan(), 20);
  EXPECT_EQ(buf.str(), "x");
  // One byte is already stored, so the last of these twenty is the 21st and no longer fits in 20.
  for (int i = 0; i < 20; ++i)
    buf.sputc('y');
  // Grown by its own length: 40 bytes.
  EXPECT_EQ(buf.putSpan(), 40);
  EXPECT_EQ(buf.str().size(), 21u);
}

TEST(StringBuf, OutputModesAndStr) {
  ostringstream over(s("abcdef"));
  // Without app, writing starts at the front and the old text does not show through: the result is
  // "XY", not "XYcdef".
  over << "XY";
  EXPECT_EQ(over.str(), "XY");

  ostringstream append(s("abc"), ios::out | ios::app);
  append << "def" << 12;
  EXPECT_EQ(append.str(), "abcdef12");

  istringstream in(s("held"));
  EXPECT_EQ(in.str(), "held");
  in.str(s("other"));
  string w;
  in >> w;
  EXPECT_EQ(w, "other");

  // An input-only buffer refuses writes.
  stringbuf input(s("abc"), ios::in);
  EXPECT_EQ(input.sputc('x'), -1);
}

TEST(StringBuf, ReadsBackWhatWasWritten) {
  stringbuf buf;
  iostream io(&buf);
  io << 42 << ' ' << "word" << ' ' << 2.5;
  int n = 0;
  string w;
  double d = 0;
  io >> n >> w >> d;
  EXPECT_EQ(n, 42);
  EXPECT_EQ(w, "word");
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(io.eof());
  // Reading 2.5 ran into the end of the text, so the state is cleared before the stream is used
  // again; the new text is then read from where the last extraction stopped.
  io.clear();
  io << " more";
  io >> w;
  EXPECT_EQ(w, "more");
}

TEST(StringBuf, LongTextsRoundTrip) {
  std::string expected;
  ostringstream os;
  for (int i = 0; i < 5000; ++i) {
    os << i << '\n';
    expected += std::to_string(i) + "\n";
  }
  EXPECT_EQ(std_(os.str()), expected);
  istringstream in(os.str());
  string line;
  int count = 0;
  // Each number is followed by a line feed, so the 5000th line still leaves the stream good and
  // only the call after it ends the loop.
  while (in.getline(line).good()) {
    EXPECT_EQ(std_(line), std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 5000);
}
