// Compressed stream buffers over zlib: inflatebuf decompresses what it reads from a source
// buffer, deflatebuf compresses what is written into it and passes the result to a target
// buffer. inflate_istream and deflate_ostream wrap them around an existing stream, which must
// outlive them. Neither buffer owns the buffer it reads from or writes to.
#pragma once

#include "runtime/Istream.h"
#include "runtime/Ostream.h"
#include "runtime/Streambuf.h"

#include <zlib.h>

class inflatebuf : public streambuf {
 public:
  static constexpr unsigned windowSize = 4096;
  // Compressed bytes are fetched from the source 64 KiB at a time: in 4 KiB pieces, the calls
  // into the source (system calls for a file) cost a fifth of the time of inflating.
  static constexpr unsigned inputSize = 65536;

  enum class Format {
    zlib,  // zlib header and Adler-32 trailer
    raw,   // bare deflate data, nothing around it
    gzip,  // gzip members (header, deflate data, CRC-32 and size trailer), checked by zlib
  };

  // raw: bare deflate data; otherwise the zlib format.
  inflatebuf(streambuf* source, bool raw);
  inflatebuf(streambuf* source, Format format);
  ~inflatebuf() override;

  // Positions count uncompressed bytes delivered to the reader. Seeking only skips forward
  // (origin 0 from the start, 1 from here); the end (2) is unknown and fails.
  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;
  int underflow() override;
  unsigned xsgetn(char* buffer, unsigned n) override;

  // True once the compressed data ended properly (its trailer, when it has one, was checked).
  bool finished() const { return ended_; }
  // The count of bytes inflated so far (including those not yet read from the window).
  unsigned long long inflated() const { return count_; }

 private:
  void fail(char const* what);
  // Inflates into out until at least one byte came, the data ended or an error was recorded;
  // the count produced (0 at the end or on an error).
  unsigned inflateInto(char* out, unsigned capacity);

  // window_[0] is the put-back byte; the get area lies in the 4096 bytes behind it.
  char window_[1 + windowSize];
  unsigned char input_[inputSize];
  z_stream zs_{};
  streambuf* source_;
  unsigned long long count_ = 0;
  Format format_;
  bool ready_ = false;
  bool ended_ = false;
  char errorText_[96];
};

class deflatebuf : public streambuf {
 public:
  static constexpr unsigned areaSize = 4096;

  // gzip: one gzip member at zlib's default level; otherwise a zlib stream of stored
  // (uncompressed) blocks.
  deflatebuf(streambuf* target, bool gzip);
  ~deflatebuf() override;

  int sync() override;
  int overflow(int c) override;

  // Compresses what is left, writes the trailer and ends the zlib stream. Runs once; every
  // later write fails. The target is not flushed. True when everything reached the target.
  [[nodiscard]] bool finish();
  bool finished() const { return finished_; }

 private:
  // Compresses the put area into the target; false when zlib or the target failed.
  bool compressArea();

  // The put area is the first 4095 bytes; overflow stores its byte in the last one, so one
  // compression step takes at most 4096 bytes.
  char area_[areaSize];
  z_stream zs_{};
  streambuf* target_;
  bool ready_ = false;
  bool finished_ = false;
  bool broken_ = false;
  bool finishResult_ = false;
};

class inflate_istream : public istream {
 public:
  // Reads what the other stream's current buffer yields, inflated.
  inflate_istream(istream& source, bool raw);
  inflate_istream(istream& source, inflatebuf::Format format);
  ~inflate_istream() override;

  inflatebuf* inflater() const { return inflater_; }

 private:
  inflatebuf* inflater_;
};

class deflate_ostream : public ostream {
 public:
  // Writes into the other stream's current buffer, compressed.
  deflate_ostream(ostream& target, bool gzip);
  ~deflate_ostream() override;

  [[nodiscard]] bool finish();

 private:
  deflatebuf* deflater_;
};
