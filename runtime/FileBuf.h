// ifilebuf and filebuf: stream buffers on an open file descriptor, for reading and for writing.
// Neither owns the descriptor; the file streams (FileStream.h) open and close it.
//
// Text mode follows the C runtime the program was written for: written line feeds reach the
// file as carriage return and line feed, and read CR LF pairs arrive as one line feed.
// Positions (seeks) are always byte offsets in the file.
#pragma once

#include "runtime/Streambuf.h"

class ifilebuf : public streambuf {
 public:
  static constexpr unsigned areaSize = 240;

  explicit ifilebuf(int fd, bool text = false) : fd_(fd), text_(text) {
    setg(area_ + 1, area_ + 1, area_ + 1);
  }
  ~ifilebuf() override;

  int fd() const { return fd_; }
  // Forgets the descriptor once its owner has closed it, so that a later read cannot reach
  // another file that reuses the number.
  void detach() { fd_ = -1; }

  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;
  unsigned xsgetn(char* buffer, unsigned n) override;
  int underflow() override;

 private:
  // Reads up to n bytes (translated in text mode); 0 at the end or on an error.
  unsigned readFile(char* into, unsigned n);
  // The file offset of the next byte to be read, from the descriptor's position less what is
  // buffered but unread; text mode counts each line feed that stood for CR LF as two bytes.
  long long readPosition();
  bool pairAt(unsigned i) const { return pairs_[i / 8] >> (i % 8) & 1; }
  void setPairAt(unsigned i, bool pair) {
    pairs_[i / 8] =
        static_cast<unsigned char>((pairs_[i / 8] & ~(1u << (i % 8))) | unsigned(pair) << (i % 8));
  }
  // One read(2), retried on EINTR; a failure is recorded and counts as the end.
  unsigned readOnce(char* into, unsigned n);

  // area_[0] is the put-back byte: the last byte of the previous fill, so that one byte can
  // always be stepped back over.
  char area_[1 + areaSize];
  int fd_;
  bool text_;
  // Text mode: a byte read ahead to look behind a trailing carriage return.
  int pending_ = -1;
  // Text mode: bit i is set when area_[i] is a line feed that was CR LF in the file, so that a
  // position can be told without moving (tellg); lastPair_ is that bit of the last byte read.
  unsigned char pairs_[(1 + areaSize + 7) / 8] = {};
  bool lastPair_ = false;
};

class filebuf : public streambuf {
 public:
  static constexpr unsigned areaSize = 256;

  explicit filebuf(int fd, bool text = false) : fd_(fd), text_(text) { setp(area_, area_ + areaSize - 1); }
  ~filebuf() override;

  int fd() const { return fd_; }
  // Forgets the descriptor once its owner has closed it; later writes fail instead of reaching
  // another file that reuses the number.
  void detach() { fd_ = -1; }

  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;
  int sync() override;
  unsigned xsputn(char const* bytes, unsigned n) override;
  int overflow(int c) override;

 protected:
  // Writes the put area; true when every byte went out (the put pointer is then back at the
  // start).
  bool writeArea();
  // Writes all n bytes (with text-mode translation); false when a write failed.
  bool writeAll(char const* bytes, unsigned n);

  // The put area is the first 255 bytes; overflow stores its byte in the last one before
  // writing the whole area.
  char area_[areaSize];
  int fd_;
  bool text_;
};
