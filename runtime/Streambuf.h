// streambuf: the byte channel under every stream, a get area and a put area refilled and emptied
// through virtual operations. stringbuf, the file and console buffers and the zlib buffers derive
// from it; ios (Ios.h) holds a pointer to one without owning it.
#pragma once

#include <cstring>

class streambuf {
 public:
  // Get and put areas may point into the buffer object itself: never moved by a byte copy.
  using pinned_in_memory = void;

  static constexpr int eof = -1;

  streambuf() = default;
  streambuf(streambuf const&) = delete;
  streambuf& operator=(streambuf const&) = delete;

  // The virtual operations, in the order the runtime has always laid them out.
  virtual ~streambuf();
  virtual streambuf* setbuf(char* area, unsigned size);
  // origin 0 start, 1 current, 2 end; mode 16 for output, 8 for input. -1 on failure.
  virtual long long seekoff(long long offset, int origin, unsigned mode);
  virtual long long seekpos(long long position, unsigned mode);
  virtual int sync();
  // Bytes that can be had without waiting, beyond the get area.
  virtual int showmanyc();
  virtual unsigned xsgetn(char* buffer, unsigned n);
  // The next byte (0-255) without consuming it, or -1.
  virtual int underflow();
  virtual int uflow();
  virtual int pbackfail(int c);
  virtual unsigned xsputn(char const* bytes, unsigned n);
  virtual int overflow(int c);

  int in_avail();
  int sbumpc();
  int sgetc();
  int snextc();
  int sputbackc(char c);
  int sungetc();
  int sputc(char c);
  unsigned sgetn(char* buffer, unsigned n) { return xsgetn(buffer, n); }
  unsigned sputn(char const* bytes, unsigned n) { return xsputn(bytes, n); }
  int pubsync() { return sync(); }

  // Why the buffer stopped delivering, when it stopped on an error rather than at a real end
  // (corrupt compressed data, a failing read); null otherwise. Streams that meet the end of a
  // buffer with an error turn bad as well as end-of-file.
  char const* error() const { return error_; }

 protected:
  // istream reads lines straight out of the get area.
  friend class istream;

  void setg(char* begin, char* current, char* end) {
    eback_ = begin;
    gptr_ = current;
    egptr_ = end;
  }
  void setp(char* begin, char* end) {
    pbase_ = begin;
    pptr_ = begin;
    epptr_ = end;
  }
  void setError(char const* text) { error_ = text; }

  // overflow for write buffers that empty their put area with `flush()` (true on success). The
  // put area is one byte larger than it says, so c always fits before the flush.
  template <class Flush>
  int overflowThrough(int c, Flush flush) {
    if (c != eof)
      *pptr_++ = static_cast<char>(c);
    if (!flush()) {
      if (c != eof)
        --pptr_;
      return eof;
    }
    return c == eof ? 0 : c;
  }

  // For read buffers whose get area lives at area + 1: area[0] keeps the last byte delivered,
  // so one byte can still be put back across a refill. `fill(into, size)` produces up to size
  // bytes and answers how many (0 at the end).
  template <class Fill>
  int refillArea(char* area, unsigned size, Fill fill) {
    if (gptr_ < egptr_)
      return static_cast<unsigned char>(*gptr_);
    bool keep = egptr_ > eback_;
    if (keep)
      area[0] = egptr_[-1];
    unsigned n = fill(area + 1, size);
    if (n == 0)
      return eof;
    setg(keep ? area : area + 1, area + 1, area + 1 + n);
    return static_cast<unsigned char>(*gptr_);
  }

  // A large read for such buffers: what the get area holds, then straight from `fill` into the
  // caller's memory, sparing a copy through the area. The last byte stays available to put back.
  template <class Fill>
  unsigned readAroundArea(char* area, char* buffer, unsigned n, Fill fill) {
    unsigned done = static_cast<unsigned>(egptr_ - gptr_);
    if (done > n)
      done = n;
    std::memcpy(buffer, gptr_, done);
    gptr_ += done;
    while (done < n) {
      unsigned got = fill(buffer + done, n - done);
      if (got == 0)
        break;
      done += got;
    }
    if (gptr_ == egptr_ && done > 0) {
      area[0] = buffer[done - 1];
      setg(area, area + 1, area + 1);
    }
    return done;
  }

  char* eback() const { return eback_; }
  char* gptr() const { return gptr_; }
  char* egptr() const { return egptr_; }
  char* pbase() const { return pbase_; }
  char* pptr() const { return pptr_; }
  char* epptr() const { return epptr_; }
  void gbump(int n) { gptr_ += n; }
  void pbump(int n) { pptr_ += n; }

  char* eback_ = nullptr;
  char* gptr_ = nullptr;
  char* egptr_ = nullptr;
  char* pbase_ = nullptr;
  char* pptr_ = nullptr;
  char* epptr_ = nullptr;

 private:
  // Static text, never freed.
  char const* error_ = nullptr;
};
