// The log's line-whole output to a descriptor, and sending the log to standard error.
#include "runtime/LogOutput.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/Ostream.h"

LineWriteBuf::LineWriteBuf(int handle) : handle_(handle) {
  // One byte held back, as in the runtime's buffers: overflow's byte always fits.
  setp(area_, area_ + size_ - 1);
}

LineWriteBuf::~LineWriteBuf() {
  (void)sync();
  if (area_ != first_)
    std::free(area_);
}

bool LineWriteBuf::writeFirst(unsigned n) {
  unsigned held = unsigned(pptr() - pbase());
  unsigned done = 0;
  while (done < n) {
    ssize_t w = ::write(handle_, area_ + done, n - done);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    done += unsigned(w);
  }
  std::memmove(area_, area_ + n, held - n);
  setp(area_, area_ + size_ - 1);
  pbump(int(held - n));
  return true;
}

bool LineWriteBuf::grow() {
  if (size_ >= lineLimit)
    return false;
  unsigned held = unsigned(pptr() - pbase());
  unsigned bigger = size_ * 2;
  // Plain malloc, not the runtime's counted blocks: a log line must not show in a test's
  // allocation count nor fail where a test makes allocations fail.
  char* next = static_cast<char*>(area_ == first_ ? std::malloc(bigger) : std::realloc(area_, bigger));
  if (!next)
    return false;
  if (area_ == first_)
    std::memcpy(next, first_, held);
  area_ = next;
  size_ = bigger;
  setp(area_, area_ + size_ - 1);
  pbump(int(held));
  return true;
}

int LineWriteBuf::overflow(int c) {
  if (c != eof) {
    *pptr() = static_cast<char>(c);
    pbump(1);
  }
  unsigned held = unsigned(pptr() - pbase());
  // The complete lines go; the unfinished one stays and the area grows to hold it.
  unsigned lines = held;
  while (lines > 0 && area_[lines - 1] != '\n')
    --lines;
  bool ok = true;
  if (lines > 0)
    ok = writeFirst(lines);
  else if (!grow())
    ok = writeFirst(held);  // a line beyond the limit, or no memory: it goes in pieces
  if (!ok) {
    if (c != eof)
      pbump(-1);
    return eof;
  }
  return c == eof ? 0 : c;
}

int LineWriteBuf::sync() {
  return writeFirst(unsigned(pptr() - pbase())) ? 0 : -1;
}

long long LineWriteBuf::seekoff(long long, int, unsigned) {
  return -1;
}

long long LineWriteBuf::seekpos(long long, unsigned) {
  return -1;
}

void sendLogToStandardError() {
  alignas(LineWriteBuf) static unsigned char area[sizeof(LineWriteBuf)];
  static LineWriteBuf* buffer = nullptr;
  if (buffer)
    return;
  // What the old buffer still holds goes out first, where it was meant to.
  cout.flush();
  buffer = new (area) LineWriteBuf(2);
  cout.rdbuf(buffer);
}
