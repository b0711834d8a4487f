// The base stream buffer: default virtual operations and the inline-style helpers over the areas.
#include "runtime/Streambuf.h"

#include <cstring>

streambuf::~streambuf() = default;

streambuf* streambuf::setbuf(char*, unsigned) {
  return this;
}

long long streambuf::seekoff(long long, int, unsigned) {
  return -1;
}

long long streambuf::seekpos(long long, unsigned) {
  return -1;
}

int streambuf::sync() {
  return 0;
}

int streambuf::showmanyc() {
  return 0;
}

// Alternates between copying whatever the get area holds and asking uflow for one more byte. When
// uflow has refilled the area, the next round copies the rest of it in bulk, so the virtual call
// is paid once per refill. A count below n means uflow answered eof.
unsigned streambuf::xsgetn(char* buffer, unsigned n) {
  unsigned done = 0;
  while (done < n) {
    if (gptr_ < egptr_) {
      unsigned chunk = static_cast<unsigned>(egptr_ - gptr_);
      if (chunk > n - done)
        chunk = n - done;
      std::memcpy(buffer + done, gptr_, chunk);
      gptr_ += chunk;
      done += chunk;
      continue;
    }
    int c = uflow();
    if (c == eof)
      break;
    buffer[done++] = static_cast<char>(c);
  }
  return done;
}

int streambuf::underflow() {
  return eof;
}

int streambuf::uflow() {
  int c = underflow();
  if (c == eof)
    return eof;
  // underflow leaves the byte in the get area; take it from there.
  if (gptr_ < egptr_)
    ++gptr_;
  return c;
}

int streambuf::pbackfail(int) {
  return eof;
}

// The mirror of xsgetn: fills the put area in bulk and hands overflow the one byte that no longer
// fits. If overflow makes room, the next round copies in bulk again. On eof that byte is not
// counted in the result.
unsigned streambuf::xsputn(char const* bytes, unsigned n) {
  unsigned done = 0;
  while (done < n) {
    if (pptr_ < epptr_) {
      unsigned chunk = static_cast<unsigned>(epptr_ - pptr_);
      if (chunk > n - done)
        chunk = n - done;
      std::memcpy(pptr_, bytes + done, chunk);
      pptr_ += chunk;
      done += chunk;
      continue;
    }
    if (overflow(static_cast<unsigned char>(bytes[done])) == eof)
      break;
    ++done;
  }
  return done;
}

int streambuf::overflow(int) {
  return eof;
}

int streambuf::in_avail() {
  if (gptr_ < egptr_)
    return static_cast<int>(egptr_ - gptr_);
  return showmanyc();
}

// The cast keeps a 0xFF byte apart from the end: it comes back as 255, not as -1, which is eof.
int streambuf::sbumpc() {
  if (gptr_ < egptr_)
    return static_cast<unsigned char>(*gptr_++);
  return uflow();
}

int streambuf::sgetc() {
  if (gptr_ < egptr_)
    return static_cast<unsigned char>(*gptr_);
  return underflow();
}

int streambuf::snextc() {
  if (sbumpc() == eof)
    return eof;
  return sgetc();
}

// Steps back only if the byte before gptr_ already equals c; the area itself is not written. A
// different byte, or no byte before gptr_, goes to pbackfail, which in this base class refuses.
int streambuf::sputbackc(char c) {
  if (eback_ < gptr_ && gptr_[-1] == c) {
    --gptr_;
    return static_cast<unsigned char>(c);
  }
  return pbackfail(static_cast<unsigned char>(c));
}

int streambuf::sungetc() {
  if (eback_ < gptr_) {
    --gptr_;
    return static_cast<unsigned char>(*gptr_);
  }
  return pbackfail(eof);
}

int streambuf::sputc(char c) {
  if (pptr_ < epptr_) {
    *pptr_++ = c;
    return static_cast<unsigned char>(c);
  }
  return overflow(static_cast<unsigned char>(c));
}
