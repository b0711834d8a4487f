// ifilebuf and filebuf: buffered reads and writes on a file descriptor.
#include "runtime/FileBuf.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

// Writes every byte or fails; a call that writes nothing counts as a failure.
bool writeRaw(int fd, char const* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

ifilebuf::~ifilebuf() = default;

unsigned ifilebuf::readOnce(char* into, unsigned n) {
  for (;;) {
    ssize_t r = ::read(fd_, into, n);
    if (r >= 0)
      return static_cast<unsigned>(r);
    if (errno != EINTR) {
      setError("read failed");
      return 0;
    }
  }
}

unsigned ifilebuf::readFile(char* into, unsigned n) {
  if (n == 0)
    return 0;
  if (!text_)
    return readOnce(into, n);
  unsigned got = 0;
  if (pending_ >= 0) {
    into[got++] = static_cast<char>(pending_);
    pending_ = -1;
  }
  if (got < n)
    got += readOnce(into + got, n - got);
  if (got == 0)
    return 0;
  // CR LF becomes LF; a lone CR stays. Which line feeds were pairs is kept for bytes that land
  // in the get area (reads around the area only need the last one).
  bool intoArea = into == area_ + 1;
  unsigned out = 0;
  for (unsigned i = 0; i < got; ++i) {
    bool pair = into[i] == '\r' && i + 1 < got && into[i + 1] == '\n';
    if (pair)
      ++i;
    if (intoArea)
      setPairAt(1 + out, pair);
    lastPair_ = pair;
    into[out++] = into[i];
  }
  if (into[out - 1] == '\r') {
    // Look one byte ahead to know whether this CR ends a line.
    char next;
    if (readOnce(&next, 1) == 1) {
      if (next == '\n') {
        into[out - 1] = '\n';
        if (intoArea)
          setPairAt(out, true);
        lastPair_ = true;
      } else {
        pending_ = static_cast<unsigned char>(next);
      }
    }
  }
  return out;
}

int ifilebuf::underflow() {
  // The byte kept for stepping back moves to area_[0]; its pair bit goes with it.
  if (gptr_ == egptr_ && egptr_ > eback_)
    setPairAt(0, pairAt(unsigned(egptr_ - 1 - area_)));
  return refillArea(area_, areaSize, [this](char* into, unsigned size) { return readFile(into, size); });
}

unsigned ifilebuf::xsgetn(char* buffer, unsigned n) {
  if (n < 128)
    return streambuf::xsgetn(buffer, n);
  unsigned done =
      readAroundArea(area_, buffer, n, [this](char* into, unsigned size) { return readFile(into, size); });
  if (gptr_ == area_ + 1 && egptr_ == gptr_)
    setPairAt(0, lastPair_);
  return done;
}

long long ifilebuf::readPosition() {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0)
    return -1;
  long long unread = egptr_ - gptr_;
  if (text_) {
    for (char* p = gptr_; p < egptr_; ++p)
      unread += pairAt(unsigned(p - area_));
  }
  return at - unread - (pending_ >= 0 ? 1 : 0);
}

long long ifilebuf::seekoff(long long offset, int origin, unsigned) {
  // Telling the position (tellg) moves nothing: the buffered bytes stay, and in text mode a
  // seek to the descriptor's own position would lose the line feed of a pair split by the area.
  if (origin == 1 && offset == 0)
    return readPosition();
  if (origin == 1) {
    long long here = readPosition();
    if (here < 0)
      return -1;
    offset += here;
    origin = 0;
  }
  int whence = origin == 0 ? SEEK_SET : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0)
    return -1;
  setg(area_ + 1, area_ + 1, area_ + 1);
  pending_ = -1;
  return r;
}

long long ifilebuf::seekpos(long long position, unsigned mode) {
  return seekoff(position, 0, mode);
}

filebuf::~filebuf() {
  sync();
}

bool filebuf::writeAll(char const* bytes, unsigned n) {
  if (!text_)
    return writeRaw(fd_, bytes, n);
  // Translate in pieces so a long text needs no second buffer of its size.
  char out[512];
  unsigned used = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (used + 2 > sizeof out) {
      if (!writeRaw(fd_, out, used))
        return false;
      used = 0;
    }
    if (bytes[i] == '\n')
      out[used++] = '\r';
    out[used++] = bytes[i];
  }
  return writeRaw(fd_, out, used);
}

bool filebuf::writeArea() {
  if (pptr_ == pbase_)
    return true;
  if (!writeAll(pbase_, static_cast<unsigned>(pptr_ - pbase_)))
    return false;
  pptr_ = pbase_;
  return true;
}

int filebuf::overflow(int c) {
  return overflowThrough(c, [this] { return writeArea(); });
}

unsigned filebuf::xsputn(char const* bytes, unsigned n) {
  if (n < 128)
    return streambuf::xsputn(bytes, n);
  if (!writeArea())
    return 0;
  return writeAll(bytes, n) ? n : 0;
}

int filebuf::sync() {
  return writeArea() ? 0 : -1;
}

long long filebuf::seekoff(long long offset, int origin, unsigned) {
  if (!writeArea())
    return -1;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : r;
}

long long filebuf::seekpos(long long position, unsigned mode) {
  return seekoff(position, 0, mode);
}
