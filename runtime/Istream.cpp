// istream: unformatted reads, word and number extraction; iostream.
#include "runtime/Istream.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Reads bytes, lines, words and numbers from the attached buffer and records failures in the
// shared ios state. Once init() has run, a zero state_ implies an attached buffer, so reads test
// the state before they touch buffer_. Formatted reads skip white space and collect one word;
// numbers then pass that word to a C conversion function. The end of input goes through hitEnd(),
// which tells a buffer error from a plain end. Errors stay set until clear() or a new buffer
// resets them.
istream::~istream() = default;

iostream::~iostream() = default;

void istream::hitEnd(unsigned bits) {
  if (buffer_ && buffer_->error())
    bits |= badbit;
  setstate(bits);
}

int istream::get() {
  count_ = 0;
  if (state_ != 0) {
    setstate(failbit);
    return streambuf::eof;
  }
  int c = buffer_->sbumpc();
  if (c == streambuf::eof)
    hitEnd(eofbit | failbit);
  else
    count_ = 1;
  return c;
}

istream& istream::get(char& c) {
  int b = get();
  // At the end of input c keeps its previous value, so callers must test the stream and not c.
  if (b != streambuf::eof)
    c = static_cast<char>(b);
  return *this;
}

bool istream::beginLineRead(char* buffer, unsigned n) {
  count_ = 0;
  // Zero is refused before the terminator is written, which also keeps n - 1 in the callers from
  // wrapping to a huge count.
  if (n == 0) {
    setstate(failbit);
    return false;
  }
  // Written before the state test, so a read on a failed stream yields an empty string instead of
  // stale text.
  buffer[0] = 0;
  if (state_ != 0) {
    setstate(failbit);
    return false;
  }
  return true;
}

istream& istream::get(char* buffer, unsigned n, char delimiter) {
  if (!beginLineRead(buffer, n))
    return *this;
  unsigned stored = 0;
  // A full buffer ends the loop without failbit: n = 4 on "abcdef" stores "abc" and leaves 'd'
  // next. Because the delimiter is left unread, a caller reading line by line must take it
  // separately, or the next get() stops on it at once with nothing stored.
  while (stored < n - 1) {
    int c = buffer_->sgetc();
    if (c == streambuf::eof) {
      hitEnd(eofbit | failbit);
      break;
    }
    // A delimiter above 0x7F can be negative as a char; the cast lets it match the byte value held
    // in c.
    if (c == static_cast<unsigned char>(delimiter))
      break;
    buffer[stored++] = static_cast<char>(c);
    buffer_->sbumpc();
  }
  buffer[stored] = 0;
  count_ = stored;
  return *this;
}

istream& istream::getline(char* buffer, unsigned n, char delimiter) {
  if (!beginLineRead(buffer, n))
    return *this;
  unsigned stored = 0;
  unsigned taken = 0;
  for (;;) {
    int c = buffer_->sgetc();
    if (c == streambuf::eof) {
      hitEnd(eofbit | failbit);
      break;
    }
    if (c == static_cast<unsigned char>(delimiter)) {
      buffer_->sbumpc();
      ++taken;
      break;
    }
    // Tested after the delimiter, so a line that exactly fills the buffer succeeds: with n = 4,
    // "abc" plus the delimiter stores 3 bytes and counts 4. With "abcd" the 'd' stays unread and
    // failbit is set.
    if (stored == n - 1) {
      // The line does not fit: the byte stays for the next read.
      setstate(failbit);
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    ++taken;
    buffer_->sbumpc();
  }
  buffer[stored] = 0;
  count_ = taken;
  return *this;
}

istream& istream::read(char* buffer, unsigned n) {
  count_ = 0;
  if (state_ != 0) {
    setstate(failbit);
    return *this;
  }
  count_ = buffer_->sgetn(buffer, n);
  // A short read keeps what arrived: asking for 10 bytes with 4 left gives a count of 4, with
  // eofbit and failbit set.
  if (count_ < n)
    hitEnd(eofbit | failbit);
  return *this;
}

unsigned istream::readsome(char* buffer, unsigned n) {
  count_ = 0;
  if (state_ != 0)
    return 0;
  int avail = buffer_->in_avail();
  // Must come before the casts below, where a negative count would turn into a huge unsigned one.
  if (avail <= 0)
    return 0;
  unsigned want = static_cast<unsigned>(avail) < n ? static_cast<unsigned>(avail) : n;
  count_ = buffer_->sgetn(buffer, want);
  return count_;
}

int istream::peek() {
  if (state_ != 0)
    return streambuf::eof;
  return buffer_->sgetc();
}

istream& istream::ignore(unsigned n, int delimiter) {
  if (state_ != 0)
    return *this;
  for (unsigned i = 0; i < n; ++i) {
    int c = buffer_->sbumpc();
    if (c == streambuf::eof) {
      hitEnd(eofbit);
      break;
    }
    // The end has been handled above, so the default delimiter, eof, matches no byte here and only
    // n or the end stops the loop. A matching delimiter is consumed.
    if (c == delimiter)
      break;
  }
  return *this;
}

istream& istream::putback(char c) {
  // An earlier end of file also counts as a failed state, so clear() is needed before a byte can
  // be put back.
  if (state_ != 0)
    setstate(failbit);
  else if (buffer_->sputbackc(c) == streambuf::eof)
    setstate(badbit);
  return *this;
}

istream& istream::unget() {
  if (state_ != 0)
    setstate(failbit);
  else if (buffer_->sungetc() == streambuf::eof)
    setstate(badbit);
  return *this;
}

int istream::sync() {
  if (state_ != 0)
    return -1;
  int r = buffer_->pubsync();
  if (r != 0)
    setstate(badbit);
  return r;
}

istream& istream::seekg(long long position) {
  // The state is tested first, so a stream that has reached its end does not move until clear() is
  // called; seeking does not drop eofbit.
  if (state_ == 0 && buffer_->seekpos(position, seekIn) == -1)
    setstate(failbit);
  return *this;
}

istream& istream::seekg(long long offset, int origin) {
  if (state_ == 0 && buffer_->seekoff(offset, origin, seekIn) == -1)
    setstate(failbit);
  return *this;
}

long long istream::tellg() {
  if (state_ != 0)
    return -1;
  return buffer_->seekoff(0, cur, seekIn);
}

bool istream::skipWhite() {
  if (state_ != 0) {
    setstate(failbit);
    return false;
  }
  for (;;) {
    // Peeks first and consumes only white space, so the first byte of the word is still there for
    // the caller.
    int c = buffer_->sgetc();
    if (c == streambuf::eof) {
      hitEnd(eofbit | failbit);
      return false;
    }
    if (!std::isspace(c))
      return true;
    buffer_->sbumpc();
  }
}

istream& istream::operator>>(char* word) {
  // A positive width() limits the word to width() - 1 bytes plus the terminator; otherwise the
  // array must hold the whole word. The width is not reset afterwards, and a failed read leaves an
  // empty string.
  unsigned stored = extractWord([&](unsigned at, char c) { word[at] = c; });
  word[stored] = 0;
  return *this;
}

istream& istream::operator>>(char& c) {
  if (skipWhite())
    get(c);
  return *this;
}

bool istream::readNumberWord(char* area, int limit) {
  int saved = width_;
  // extractWord() stores one byte less than the width, hence the + 1: with limit 16, a user width
  // of 5 becomes 6 and reads 5 bytes, while 20 or no width reads at most 15. The user's width is
  // put back after the read.
  width_ = (saved != 0 && saved + 1 <= limit) ? saved + 1 : limit;
  *this >> area;
  width_ = saved;
  return area[0] != 0;
}

template <typename T, typename Convert>
istream& istream::extractNumber(T& value, int limit, Convert convert) {
  char area[64];
  // When no word is found, value stays untouched.
  if (!readNumberWord(area, limit))
    return *this;
  char* end = nullptr;
  // The conversion functions set errno on a range error but do not clear it on success, so an old
  // ERANGE would otherwise be taken for a new one.
  errno = 0;
  bool inRange = true;
  value = convert(area, &end, inRange);
  // The whole word must convert. "12x" stores 12 but sets failbit, and all three bytes are already
  // consumed.
  if (*end != 0 || end == area || !inRange)
    setstate(failbit);
  return *this;
}

namespace {

int numberBase(unsigned flags) {
  // oct wins when both bits are set. Base 10 takes no prefix, so "0x1F" stops at the 'x' and fails
  // unless hex is set.
  if (flags & ios::oct)
    return 8;
  if (flags & ios::hex)
    return 16;
  return 10;
}

// Word limits: the longest text of a 32-bit value in any base fits in 15 bytes; 64-bit values
// need up to 23 (22 octal digits and a sign), so they get a wider word.
constexpr int limit32 = 16;
constexpr int limit64 = 24;
constexpr int limitFloat = 32;
// No limit may exceed the 64-byte area in extractNumber().
constexpr int limitDouble = 64;

}  // namespace

istream& istream::operator>>(int& value) {
  int base = numberBase(flags_);
  return extractNumber(value, limit32, [base](char const* s, char** end, bool& ok) {
    long long v = std::strtoll(s, end, base);
    // A 32-bit long: values outside its range saturate, and the stream fails.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) {
      ok = false;
      // On ERANGE strtoll returns its own extreme, so the sign of v still picks the right end:
      // "3000000000" gives INT_MAX.
      return (v < 0) ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(v);
  });
}

istream& istream::operator>>(unsigned& value) {
  int base = numberBase(flags_);
  return extractNumber(value, limit32, [base](char const* s, char** end, bool& ok) {
    unsigned long long v = std::strtoull(s, end, base);
    // As a 32-bit strtoul: "-n" wraps to 2^32 - n, a magnitude past 32 bits saturates.
    char const* p = s;
    while (std::isspace(static_cast<unsigned char>(*p)))
      ++p;
    bool negative = *p == '-';
    // strtoull negates in 64 bits, so "-1" arrives as 2^64 - 1. Negating it again gives magnitude
    // 1, which fits, and the narrowing cast yields 4294967295; "-5000000000" has a magnitude
    // beyond 32 bits and fails.
    unsigned long long magnitude = negative ? 0ull - v : v;
    if (errno == ERANGE || magnitude > UINT_MAX) {
      ok = false;
      return static_cast<unsigned>(UINT_MAX);
    }
    return static_cast<unsigned>(v);
  });
}

istream& istream::operator>>(short& value) {
  // Starts from the current value because a read that finds no word leaves v alone, and the
  // caller's value must survive that.
  int v = value;
  *this >> v;
  value = static_cast<short>(v);
  return *this;
}

istream& istream::operator>>(unsigned short& value) {
  int v = value;
  *this >> v;
  value = static_cast<unsigned short>(v);
  return *this;
}

istream& istream::operator>>(long long& value) {
  int base = numberBase(flags_);
  return extractNumber(value, limit64, [base](char const* s, char** end, bool& ok) {
    long long v = std::strtoll(s, end, base);
    if (errno == ERANGE)
      ok = false;
    return v;
  });
}

istream& istream::operator>>(unsigned long long& value) {
  int base = numberBase(flags_);
  return extractNumber(value, limit64, [base](char const* s, char** end, bool& ok) {
    unsigned long long v = std::strtoull(s, end, base);
    if (errno == ERANGE)
      ok = false;
    return v;
  });
}

istream& istream::operator>>(long& value) {
  long long v = value;
  *this >> v;
  value = static_cast<long>(v);
  return *this;
}

istream& istream::operator>>(unsigned long& value) {
  unsigned long long v = value;
  *this >> v;
  value = static_cast<unsigned long>(v);
  return *this;
}

istream& istream::operator>>(float& value) {
  return extractNumber(value, limitFloat,
                       [](char const* s, char** end, bool&) { return std::strtof(s, end); });
}

istream& istream::operator>>(double& value) {
  return extractNumber(value, limitDouble,
                       [](char const* s, char** end, bool&) { return std::strtod(s, end); });
}

istream& istream::operator>>(long double& value) {
  return extractNumber(value, limitDouble,
                       [](char const* s, char** end, bool&) { return std::strtold(s, end); });
}

istream& istream::getline(string& line, char delimiter) {
  line.clear();
  count_ = 0;
  if (state_ != 0) {
    setstate(failbit);
    return *this;
  }
  for (;;) {
    // Take the bytes up to the delimiter straight from the get area where possible.
    char* p = buffer_->gptr();
    char* e = buffer_->egptr();
    if (p < e) {
      // The search covers only bytes already buffered. For "ab" plus the delimiter, "ab" is
      // appended, then the delimiter is skipped but counted, giving 3.
      char* hit = static_cast<char*>(std::memchr(p, delimiter, static_cast<size_t>(e - p)));
      char* stop = hit ? hit : e;
      line.append(p, stop);
      count_ += static_cast<unsigned>(stop - p);
      buffer_->gbump(static_cast<int>(stop - p));
      if (hit) {
        buffer_->gbump(1);
        ++count_;
        return *this;
      }
      continue;
    }
    // The get area is used up, so one byte is taken through the buffer; if that refills the area,
    // the next round goes back to the block search.
    int c = buffer_->sbumpc();
    if (c == streambuf::eof) {
      hitEnd(eofbit | failbit);
      return *this;
    }
    ++count_;
    if (c == static_cast<unsigned char>(delimiter))
      return *this;
    line.push_back(static_cast<char>(c));
  }
}

istream& istream::operator>>(string& word) {
  // Cleared before reading, so a failed extraction leaves an empty string, not the old word.
  word.clear();
  extractWord([&](unsigned, char c) { word.push_back(c); });
  return *this;
}
