// The log's line-whole, escaped output to a descriptor, and sending the log to standard error.
#include "runtime/LogOutput.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/Ostream.h"
#include "runtime/UtfCodec.h"

namespace {

void escapeByte(unsigned char byte, char*& out) {
  static constexpr char hex[] = "0123456789ABCDEF";
  *out++ = '\\';
  *out++ = 'x';
  *out++ = hex[byte >> 4];
  *out++ = hex[byte & 0xF];
}

// The length of the UTF-8 sequence a lead byte starts; 1 for anything else.
unsigned sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 1;
}

}  // namespace

unsigned escapeLogBytes(char const* in, unsigned n, char* out, bool keepTab) {
  auto const* p = reinterpret_cast<unsigned char const*>(in);
  auto const* end = p + n;
  char* start = out;
  while (p < end) {
    unsigned char const* from = p;
    uint32_t cp = utf::decodeUtf8(p, end);
    unsigned length = unsigned(p - from);
    // The decoder answers U+FFFD for what is not well-formed; a real U+FFFD is its three bytes.
    bool illFormed = cp == utf::REPLACEMENT_CHARACTER &&
                     !(length == 3 && from[0] == 0xEF && from[1] == 0xBF && from[2] == 0xBD);
    bool control = (cp < 0x20 && !(keepTab && cp == '\t')) || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
    if (control || illFormed) {
      for (unsigned i = 0; i < length; ++i)
        escapeByte(from[i], out);
      continue;
    }
    std::memcpy(out, from, length);
    out += length;
  }
  return unsigned(out - start);
}

unsigned wholeUtf8Prefix(char const* text, unsigned n) {
  auto const* p = reinterpret_cast<unsigned char const*>(text);
  // A sequence is at most four bytes: only the last three can start one left unfinished.
  for (unsigned back = 1; back <= 3 && back <= n; ++back) {
    unsigned char byte = p[n - back];
    if (byte < 0x80)
      return n;
    if (byte >= 0xC0)
      return sequenceLength(byte) > back ? n - back : n;
  }
  return n;
}

LineWriteBuf::LineWriteBuf(int handle) : handle_(handle) {
  // No put area: a byte written into one would pass unseen, and a line's end would wait there
  // until the area filled (a crash lost the lines before it, a check stopping the program early
  // missed them).
  setp(nullptr, nullptr);
}

LineWriteBuf::~LineWriteBuf() {
  (void)writeFirst(held_);
  if (area_ != first_)
    std::free(area_);
}

bool LineWriteBuf::writeFirst(unsigned n) {
  if (n == 0)
    return true;
  bool newline = area_[n - 1] == '\n';
  unsigned text = newline ? n - 1 : n;
  // Plain malloc, not the runtime's counted blocks: a log line must not show in a test's
  // allocation count nor fail where a test makes allocations fail.
  char small[1024];
  unsigned room = 4 * text + 1;
  char* out = room <= sizeof small ? small : static_cast<char*>(std::malloc(room));
  bool ok = out != nullptr;
  if (ok) {
    unsigned length = escapeLogBytes(area_, text, out, true);
    if (newline)
      out[length++] = '\n';
    unsigned done = 0;
    while (done < length) {
      ssize_t w = ::write(handle_, out + done, length - done);
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += unsigned(w);
    }
    if (out != small)
      std::free(out);
  }
  // Written or not, the bytes leave: a log that cannot be written must not grow without end.
  std::memmove(area_, area_ + n, held_ - n);
  held_ -= n;
  return ok;
}

bool LineWriteBuf::grow() {
  if (size_ >= lineLimit)
    return false;
  unsigned bigger = size_ * 2;
  char* next = static_cast<char*>(area_ == first_ ? std::malloc(bigger) : std::realloc(area_, bigger));
  if (!next)
    return false;
  if (area_ == first_)
    std::memcpy(next, first_, held_);
  area_ = next;
  size_ = bigger;
  return true;
}

bool LineWriteBuf::put(char const* bytes, unsigned n) {
  bool ok = true;
  while (n > 0) {
    if (held_ == size_ && !grow()) {
      // A line beyond the limit, or no memory: it goes in pieces, each character whole.
      unsigned cut = wholeUtf8Prefix(area_, held_);
      ok = writeFirst(cut > 0 ? cut : held_) && ok;
      continue;
    }
    unsigned chunk = size_ - held_ < n ? size_ - held_ : n;
    auto const* end = static_cast<char const*>(std::memchr(bytes, '\n', chunk));
    if (end)
      chunk = unsigned(end - bytes) + 1;
    std::memcpy(area_ + held_, bytes, chunk);
    held_ += chunk;
    bytes += chunk;
    n -= chunk;
    if (end)
      ok = writeFirst(held_) && ok;
  }
  return ok;
}

unsigned LineWriteBuf::xsputn(char const* bytes, unsigned n) {
  return put(bytes, n) ? n : 0;
}

int LineWriteBuf::overflow(int c) {
  if (c == eof)
    return sync() == 0 ? 0 : eof;
  char byte = static_cast<char>(c);
  return put(&byte, 1) ? c : eof;
}

int LineWriteBuf::sync() {
  // An unfinished character waits for its last bytes rather than being escaped as broken.
  return writeFirst(wholeUtf8Prefix(area_, held_)) ? 0 : -1;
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
