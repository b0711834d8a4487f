// A fixed-size text buffer for dumps where no stream may be used: keeps what fits, drops the rest,
// and always stays NUL-terminated.
#pragma once

#include <cstdint>

namespace ob {

class DumpWriter {
 public:
  DumpWriter(char* buf, uint32_t size) : buf_(buf), size_(size) {
    if (size_)
      buf_[0] = 0;
  }

  void write(char const* text, uint32_t n);
  void write(char const* text);
  // "0x" and the value in `digits` lowercase hexadecimal digits.
  void hex(uint64_t value, unsigned digits);

  char const* text() const { return buf_; }
  uint32_t length() const { return used_; }
  // Whether anything was dropped for lack of room.
  bool truncated() const { return truncated_; }
  // Whether nothing more fits.
  bool full() const { return truncated_ || used_ + 1 >= size_; }

 private:
  char* buf_;
  uint32_t size_;
  uint32_t used_ = 0;
  bool truncated_ = false;
};

}  // namespace ob
