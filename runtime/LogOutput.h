// Where the program's log goes. Every diagnostic line is written to `cout`; a program whose
// standard output carries lines made to be parsed (the sampler's page lines, a benchmark's JSON
// report, what a check script reads) sends `cout` to standard error instead, so the two never share
// a stream. On the way each line goes out in one write: lines of several sources sharing the
// descriptor (threads, child processes, the C library's own stderr) do not tear each other.
#pragma once

#include "runtime/Streambuf.h"

// A put area that grows to hold the line being written: complete lines leave in one write when the
// line ends (endl or flush) or the area fills. A single line longer than lineLimit goes out in
// pieces of that size.
class LineWriteBuf : public streambuf {
 public:
  static constexpr unsigned firstSize = 256;
  static constexpr unsigned lineLimit = 65536;

  explicit LineWriteBuf(int handle);
  ~LineWriteBuf() override;
  LineWriteBuf(LineWriteBuf const&) = delete;
  LineWriteBuf& operator=(LineWriteBuf const&) = delete;

  int sync() override;
  int overflow(int c) override;
  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;

 private:
  // One write of the first n bytes of the area, the rest moved to its start.
  bool writeFirst(unsigned n);
  bool grow();

  char first_[firstSize];
  char* area_ = first_;
  unsigned size_ = firstSize;
  int handle_;
};

// Points `cout` at standard error through a LineWriteBuf, for the rest of the run (the buffer is
// never destroyed: log lines may come from static objects' destructors). Calling it again changes
// nothing.
void sendLogToStandardError();
