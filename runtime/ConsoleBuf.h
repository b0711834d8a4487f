// consolebuf: the buffer under cout and cerr. Bytes collect in a 256-byte area and go to the
// standard output or error descriptor in one write when the area fills or the stream is flushed;
// nothing is written at exit, so output must end with endl or flush to appear.
#pragma once

#include "runtime/Streambuf.h"

class consolebuf : public streambuf {
 public:
  static constexpr unsigned areaSize = 256;

  explicit consolebuf(int handle) : handle_(handle) { setp(area_, area_ + areaSize - 1); }
  ~consolebuf() override;

  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;
  int sync() override;
  int overflow(int c) override;

 private:
  // One write of the whole area; anything less is a failure.
  bool writeArea();

  char area_[areaSize];
  int handle_;
};
