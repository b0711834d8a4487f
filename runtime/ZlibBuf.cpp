// inflatebuf, deflatebuf and their streams: how zlib is driven between two stream buffers.
#include "runtime/ZlibBuf.h"

#include <cstdio>
#include <cstring>

inflatebuf::inflatebuf(streambuf* source, bool raw) : inflatebuf(source, raw ? Format::raw : Format::zlib) {}

inflatebuf::inflatebuf(streambuf* source, Format format) : source_(source), format_(format) {
  errorText_[0] = 0;
  // All three pointers sit at window_ + 1, so the get area starts empty and the first read has to
  // go through underflow.
  setg(window_ + 1, window_ + 1, window_ + 1);
  // The sign and size of the window bits choose zlib's wrapper handling: with MAX_WBITS at 15, raw
  // passes -15, gzip 31 and zlib 15.
  int bits = format == Format::raw ? -MAX_WBITS : format == Format::gzip ? 16 + MAX_WBITS : MAX_WBITS;
  if (inflateInit2(&zs_, bits) != Z_OK) {
    fail("cannot start inflating");
    return;
  }
  // Stays false when inflateInit2 failed, which keeps inflateInto from running and the destructor
  // from ending a stream that never began.
  ready_ = true;
}

inflatebuf::~inflatebuf() {
  if (ready_)
    inflateEnd(&zs_);
}

// The first failure wins: a later one returns early and leaves errorText_ as it was. zlib's own
// message is appended when it has one.
void inflatebuf::fail(char const* what) {
  if (error())
    return;
  if (zs_.msg)
    std::snprintf(errorText_, sizeof errorText_, "%s: %s", what, zs_.msg);
  else
    std::snprintf(errorText_, sizeof errorText_, "%s", what);
  setError(errorText_);
}

unsigned inflatebuf::inflateInto(char* out, unsigned capacity) {
  if (!ready_ || ended_ || error())
    return 0;
  // Steps that produce nothing (zlib took input without output yet, or a member boundary) are
  // repeated until a byte, the end or an error; every pass either consumes input or stops.
  for (;;) {
    if (zs_.avail_in == 0) {
      unsigned n = source_ ? source_->sgetn(reinterpret_cast<char*>(input_), inputSize) : 0;
      if (n == 0) {
        fail(source_ && source_->error() ? source_->error() : "compressed data ends early");
        return 0;
      }
      zs_.next_in = input_;
      zs_.avail_in = n;
    }
    unsigned inBefore = zs_.avail_in;
    zs_.next_out = reinterpret_cast<Bytef*>(out);
    zs_.avail_out = capacity;
    int r = inflate(&zs_, Z_PARTIAL_FLUSH);
    // Counted before the result is examined, so bytes produced just ahead of an error are still
    // delivered; the next call then answers 0.
    unsigned produced = capacity - zs_.avail_out;
    count_ += produced;
    if (r == Z_STREAM_END) {
      ended_ = true;
      if (format_ == Format::gzip) {
        // Another member may follow, as when gzip files are concatenated.
        if (zs_.avail_in == 0) {
          unsigned n = source_->sgetn(reinterpret_cast<char*>(input_), inputSize);
          zs_.next_in = input_;
          zs_.avail_in = n;
        }
        // Only the first byte, 0x1f, is tested for another member. Anything else, or no more
        // input, leaves ended_ set, and bytes after the last member are ignored without an error.
        if (zs_.avail_in > 0 && zs_.next_in[0] == 0x1f && inflateReset(&zs_) == Z_OK)
          ended_ = false;
      }
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      fail(r == Z_NEED_DICT ? "compressed data needs a dictionary" : "corrupt compressed data");
    } else if (produced == 0 && zs_.avail_in == inBefore) {
      fail("corrupt compressed data");
    }
    if (produced > 0 || ended_ || error())
      return produced;
  }
}

int inflatebuf::underflow() {
  return refillArea(window_, windowSize,
                    [this](char* into, unsigned size) { return inflateInto(into, size); });
}

unsigned inflatebuf::xsgetn(char* buffer, unsigned n) {
  // Large reads inflate straight into the caller's memory.
  if (n < windowSize)
    return streambuf::xsgetn(buffer, n);
  return readAroundArea(window_, buffer, n,
                        [this](char* into, unsigned size) { return inflateInto(into, size); });
}

// The reader's position is what was inflated less what still waits in the window. With count_ 4096
// and 96 bytes unread it is 4000, so seekoff(5000, 0) discards 1000 bytes and answers 5000. An
// offset of 0 from origin 1 just reports the position.
long long inflatebuf::seekoff(long long offset, int origin, unsigned) {
  long long position = static_cast<long long>(count_) - (egptr_ - gptr_);
  long long skip;
  if (origin == 0)
    skip = offset - position;
  else if (origin == 1)
    skip = offset;
  else
    return -1;
  if (skip < 0)
    return -1;
  char discard[1024];
  while (skip > 0) {
    unsigned piece = skip < 1024 ? static_cast<unsigned>(skip) : 1024u;
    // A short read means the data ended or failed; the bytes skipped until then are already
    // consumed.
    if (xsgetn(discard, piece) != piece)
      return -1;
    skip -= piece;
    position += piece;
  }
  return position;
}

long long inflatebuf::seekpos(long long position, unsigned mode) {
  return seekoff(position, 0, mode);
}

deflatebuf::deflatebuf(streambuf* target, bool gzip) : target_(target) {
  setp(area_, area_ + areaSize - 1);
  int r = gzip ? deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
               : deflateInit(&zs_, Z_NO_COMPRESSION);
  ready_ = r == Z_OK;
  if (!ready_) {
    setError("cannot start deflating");
    // With no put area left, writes fall to overflow, which refuses them while ready_ is false.
    setp(nullptr, nullptr);
  }
}

// The result is dropped here, so a caller who must know whether the data arrived calls finish()
// first. The target must still exist at this point.
deflatebuf::~deflatebuf() {
  if (!finished_)
    (void)finish();
}

bool deflatebuf::compressArea() {
  if (pptr_ == pbase_)
    return true;
  if (!ready_ || broken_ || finished_)
    return false;
  zs_.next_in = reinterpret_cast<Bytef*>(pbase_);
  zs_.avail_in = static_cast<uInt>(pptr_ - pbase_);
  bool ok = true;
  unsigned char out[areaSize];
  // Runs until zlib has taken all input, not until it has given all output: a pass may produce
  // nothing, and what zlib holds back comes out in later calls or in finish().
  while (zs_.avail_in > 0) {
    zs_.next_out = out;
    zs_.avail_out = sizeof out;
    if (deflate(&zs_, Z_NO_FLUSH) != Z_OK) {
      ok = false;
      break;
    }
    unsigned produced = sizeof out - zs_.avail_out;
    if (produced > 0 && target_->sputn(reinterpret_cast<char*>(out), produced) != produced) {
      ok = false;
      break;
    }
  }
  pptr_ = pbase_;
  if (!ok) {
    // The compressed data already has a hole; nothing written later could mend it.
    broken_ = true;
    setError("writing compressed data failed");
    setp(nullptr, nullptr);
  }
  return ok;
}

// The byte goes into the slot kept beyond the put area: after 4095 buffered bytes, c becomes the
// 4096th and all are compressed together.
int deflatebuf::overflow(int c) {
  if (c == eof || !ready_ || broken_ || finished_)
    return eof;
  *pptr_++ = static_cast<char>(c);
  return compressArea() ? c : eof;
}

// Hands the put area to zlib without forcing zlib's pending output out, so the target may still
// lack recent bytes afterwards.
int deflatebuf::sync() {
  return compressArea() ? 0 : -1;
}

bool deflatebuf::finish() {
  if (finished_)
    return finishResult_;
  // broken_ is tested separately because compressArea answers true for an empty put area before it
  // looks at that flag.
  bool ok = ready_ && sync() == 0 && !broken_;
  if (ready_) {
    unsigned char out[areaSize];
    // Each pass drains up to 4096 bytes: 10000 pending bytes leave as 4096, 4096 and 1808, the
    // last with Z_STREAM_END.
    while (ok) {
      zs_.next_in = nullptr;
      zs_.avail_in = 0;
      zs_.next_out = out;
      zs_.avail_out = sizeof out;
      int r = deflate(&zs_, Z_FINISH);
      if (r != Z_OK && r != Z_STREAM_END) {
        ok = false;
        break;
      }
      unsigned produced = sizeof out - zs_.avail_out;
      if (produced > 0 && target_->sputn(reinterpret_cast<char*>(out), produced) != produced)
        ok = false;
      if (r == Z_STREAM_END || zs_.avail_out != 0)
        break;
    }
    // Also runs after a failure, since zlib's state has to be released either way.
    if (deflateEnd(&zs_) != Z_OK)
      ok = false;
    ready_ = false;
  }
  // Set only after the sync() above, because compressArea refuses buffered bytes once finished_ is
  // true.
  finished_ = true;
  finishResult_ = ok;
  setp(nullptr, nullptr);
  return ok;
}

inflate_istream::inflate_istream(istream& source, bool raw)
    : inflate_istream(source, raw ? inflatebuf::Format::raw : inflatebuf::Format::zlib) {}

inflate_istream::inflate_istream(istream& source, inflatebuf::Format format)
    : inflater_(new inflatebuf(source.rdbuf(), format)) {
  init(inflater_);
}

inflate_istream::~inflate_istream() {
  delete inflater_;
}

deflate_ostream::deflate_ostream(ostream& target, bool gzip)
    : deflater_(new deflatebuf(target.rdbuf(), gzip)) {
  init(deflater_);
}

deflate_ostream::~deflate_ostream() {
  // Deleting the buffer finishes the compressed stream if finish() was not called, but a failure
  // then goes unreported.
  delete deflater_;
}

bool deflate_ostream::finish() {
  bool ok = deflater_->finish();
  if (!ok)
    setstate(badbit);
  return ok;
}
