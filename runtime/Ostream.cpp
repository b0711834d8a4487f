// ostream: unformatted output, the inserters and the manipulators.
#include "runtime/Ostream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

ostream::~ostream() = default;

ostream& ostream::put(char c) {
  if (state_ == 0 && buffer_->sputc(c) == streambuf::eof)
    setstate(badbit);
  return *this;
}

// The buffer may take only part of the bytes, so the loop offers the rest again. An answer of 0
// counts as failure and has to end the loop, which would otherwise spin on the same bytes.
ostream& ostream::write(char const* bytes, unsigned n) {
  if (state_ != 0)
    return *this;
  while (n > 0) {
    unsigned taken = buffer_->sputn(bytes, n);
    if (taken == 0) {
      setstate(badbit);
      break;
    }
    bytes += taken;
    n -= taken;
  }
  return *this;
}

// A stream without a buffer flushes to nothing and keeps its state.
ostream& ostream::flush() {
  if (state_ == 0 && buffer_ && buffer_->pubsync() == -1)
    setstate(badbit);
  return *this;
}

// A LineWriteBuf answers -1 to every seek, so seeking on such a stream sets failbit, and every
// later insertion then writes nothing.
ostream& ostream::seekp(long long position) {
  if ((state_ & (badbit | failbit)) == 0 && buffer_->seekpos(position, seekOut) == -1)
    setstate(failbit);
  return *this;
}

ostream& ostream::seekp(long long offset, int origin) {
  if ((state_ & (badbit | failbit)) == 0 && buffer_->seekoff(offset, origin, seekOut) == -1)
    setstate(failbit);
  return *this;
}

// Asks by a move of zero from the current position; a -1 from the buffer is passed on without
// touching the state.
long long ostream::tellp() {
  if ((state_ & (badbit | failbit)) != 0)
    return -1;
  return buffer_->seekoff(0, cur, seekOut);
}

void ostream::writePadded(char const* bytes, unsigned n) {
  unsigned oldFlags = flags_;
  int w = width_;
  flags_ = (flags_ & ~adjustfield) | right;
  width_ = 0;
  // The sign is tested first, since a negative width cast to unsigned would become a huge one.
  // Text longer than the width goes out whole, never cut.
  if (w <= 0 || n >= static_cast<unsigned>(w)) {
    write(bytes, n);
    return;
  }
  unsigned pad = static_cast<unsigned>(w) - n;
  char fills[64];
  std::memset(fills, fill_, sizeof fills);
  bool after = (oldFlags & left) != 0;
  if (after)
    write(bytes, n);
  // A pad of 150 goes out as 64, 64 and 22. If a write fails, the later ones do nothing, but pad
  // still shrinks and the loop ends.
  while (pad > 0) {
    unsigned chunk = pad < sizeof fills ? pad : static_cast<unsigned>(sizeof fills);
    write(fills, chunk);
    pad -= chunk;
  }
  if (!after)
    write(bytes, n);
}

// Digits are produced backwards into a local area; the prefix ("-", "0" or "0x") goes in front of
// them so that prefix and digits are padded as one text.
void ostream::writeInteger(unsigned long long magnitude, bool negative) {
  // Room for the longest case: 64 bits in octal take 22 digits, plus the prefix.
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  unsigned long long v = magnitude;
  if (flags_ & oct) {
    // The do loop runs once even for 0, which therefore prints a digit.
    do {
      *--p = static_cast<char>('0' + (v & 7));
      v >>= 3;
    } while (v);
    if (flags_ & showbase)
      *--p = '0';
  } else if (flags_ & hex) {
    static char const digits[] = "0123456789abcdef";
    do {
      *--p = digits[v & 15];
      v >>= 4;
    } while (v);
    // Written backwards, so the x goes in before the 0: 26 gives "1a", then "0x1a".
    if (flags_ & showbase) {
      *--p = 'x';
      *--p = '0';
    }
  } else {
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (negative)
      *--p = '-';
  }
  writePadded(p, static_cast<unsigned>(end - p));
}

// The digit form bypasses writeInteger, so base and showbase do not change it.
ostream& ostream::operator<<(bool value) {
  if (state_ != 0)
    return *this;
  if (flags_ & boolalpha)
    writePadded(value ? "true" : "false", value ? 4 : 5);
  else
    writePadded(value ? "1" : "0", 1);
  return *this;
}

ostream& ostream::operator<<(int value) {
  if (state_ != 0)
    return *this;
  // Octal and hex show the 32-bit pattern: -1 in hex is ffffffff, not sixteen digits. In decimal
  // the value is widened and negated as unsigned, so the lowest int gives 2147483648 without
  // overflow.
  if (flags_ & (oct | hex))
    writeInteger(static_cast<unsigned>(value), false);
  else if (value < 0)
    writeInteger(0ull - static_cast<unsigned long long>(static_cast<long long>(value)), true);
  else
    writeInteger(static_cast<unsigned long long>(value), false);
  return *this;
}

ostream& ostream::operator<<(unsigned value) {
  if (state_ == 0)
    writeInteger(value, false);
  return *this;
}

ostream& ostream::operator<<(long long value) {
  if (state_ != 0)
    return *this;
  // Negating as unsigned keeps the lowest long long defined, where a signed negation would
  // overflow.
  if (value < 0 && !(flags_ & (oct | hex)))
    writeInteger(0ull - static_cast<unsigned long long>(value), true);
  else
    writeInteger(static_cast<unsigned long long>(value), false);
  return *this;
}

ostream& ostream::operator<<(unsigned long long value) {
  if (state_ == 0)
    writeInteger(value, false);
  return *this;
}

ostream& ostream::operator<<(double value) {
  if (state_ != 0)
    return *this;
  char const* format = (flags_ & scientific) ? "%.*e" : "%.*f";
  char text[32];
  int n = std::snprintf(text, sizeof text, format, precision_, value);
  if (n < 0)
    return *this;
  // snprintf answers the full length even when it cuts the text. The terminator needs a byte too,
  // so 31 characters fit and 32 do not.
  if (static_cast<unsigned>(n) < sizeof text) {
    writePadded(text, static_cast<unsigned>(n));
    return *this;
  }
  // Large magnitudes in fixed notation or a high precision: print the whole number rather than
  // a cut-off prefix of it.
  string big(static_cast<unsigned>(n) + 1, 0);
  // 1e40 at precision 6 needs 48 characters, so 49 bytes are printed into and 48 go out.
  std::snprintf(big.data(), static_cast<size_t>(n) + 1, format, precision_, value);
  writePadded(big.data(), static_cast<unsigned>(n));
  return *this;
}

ostream& ostream::operator<<(void const* pointer) {
  if (state_ != 0)
    return *this;
  unsigned old = flags_;
  flags_ = (flags_ & ~basefield) | hex | showbase;
  writeInteger(reinterpret_cast<std::uintptr_t>(pointer), false);
  flags_ = old;
  return *this;
}

// Copies up to 4096 bytes at a time while the source reports some available, otherwise a single
// byte through sbumpc, until the source ends or this stream fails. Bytes leave the source before
// they are written, so a failed write does not put them back. The width is not used.
ostream& ostream::operator<<(streambuf* source) {
  if (!source)
    return *this;
  char area[4096];
  while (state_ == 0) {
    int avail = source->in_avail();
    if (avail > 0) {
      unsigned want = static_cast<unsigned>(avail) < sizeof area ? static_cast<unsigned>(avail)
                                                                 : static_cast<unsigned>(sizeof area);
      unsigned got = source->sgetn(area, want);
      write(area, got);
      if (got < want)
        break;
    } else {
      int c = source->sbumpc();
      if (c == streambuf::eof)
        break;
      put(static_cast<char>(c));
    }
  }
  return *this;
}

// The text must be zero-terminated and not null, as strlen reads it.
ostream& operator<<(ostream& os, char const* text) {
  if (os.good())
    os.writePadded(text, static_cast<unsigned>(std::strlen(text)));
  return os;
}

// Unlike put, this honours the width and resets it.
ostream& operator<<(ostream& os, char c) {
  if (os.good())
    os.writePadded(&c, 1);
  return os;
}

// The length comes from size, so zero bytes inside the text go out too.
ostream& operator<<(ostream& os, string const& text) {
  if (os.good())
    os.writePadded(text.data(), text.size());
  return os;
}

ostream& operator<<(ostream& os, string_view text) {
  if (os.good())
    os.writePadded(text.data(), text.size());
  return os;
}

// On a LineWriteBuf the newline already sends the line, and the flush finds nothing left to write.
ostream& endl(ostream& os) {
  os.put('\n');
  return os.flush();
}

ostream& flush(ostream& os) {
  return os.flush();
}

// The basefield mask makes the new base replace the old one; writeInteger tests oct first, so an
// oct bit left set would win over hex.
ios& hex(ios& s) {
  s.setf(ios::hex, ios::basefield);
  return s;
}

ios& dec(ios& s) {
  s.setf(ios::dec, ios::basefield);
  return s;
}

ios& showbase(ios& s) {
  s.setf(ios::showbase);
  return s;
}
