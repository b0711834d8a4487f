// consolebuf: console output in one write per area.
#include "runtime/ConsoleBuf.h"

#include <unistd.h>
#include <cerrno>

consolebuf::~consolebuf() {
  sync();
}

bool consolebuf::writeArea() {
  size_t n = static_cast<size_t>(pptr_ - pbase_);
  if (n == 0)
    return true;
  ssize_t w;
  // A signal that arrives before any byte went out fails the call with EINTR; nothing was written,
  // so the same area is tried again.
  do
    w = ::write(handle_, pbase_, n);
  while (w < 0 && errno == EINTR);
  if (w < 0 || static_cast<size_t>(w) != n)
    return false;
  pptr_ = pbase_;
  return true;
}

int consolebuf::overflow(int c) {
  return overflowThrough(c, [this] { return writeArea(); });
}

int consolebuf::sync() {
  return writeArea() ? 0 : -1;
}

// Both seeks are refused with -1, and buffered bytes stay where they are.
long long consolebuf::seekoff(long long, int, unsigned) {
  return -1;
}

long long consolebuf::seekpos(long long, unsigned) {
  return -1;
}
