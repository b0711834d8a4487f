// A cursor over the flat "M2" form. The checked reader tests every length against the end of
// the input before it moves; the unchecked one serves only input a checked pass stepped over whole.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/Addr6.h"
#include "runtime/ByteOrder.h"

namespace ob {

template <bool Checked>
class FlatReader {
 public:
  FlatReader(unsigned char const* data, uint32_t length) : p_(data), end_(data + length) {}

  uint32_t left() const { return uint32_t(end_ - p_); }
  unsigned char const* here() const { return p_; }
  // Whether n more bytes are there. An unchecked reader runs over input whose every extent was
  // already stepped over by a checked one (the room plan): it takes them as given.
  bool has(uint32_t n) const {
    if constexpr (Checked)
      return left() >= n;
    else
      return true;
  }
  // Whether `count` items of at least `each` bytes can follow.
  bool holds(uint32_t count, uint32_t each) const {
    if constexpr (Checked)
      return left() / each >= count;
    else
      return true;
  }
  bool skip(uint32_t n) {
    if (!has(n))
      return false;
    p_ += n;
    return true;
  }
  bool u8(uint32_t& v) {
    if (!has(1))
      return false;
    v = p_[0];
    p_ += 1;
    return true;
  }
  bool u16(uint32_t& v) {
    if (!has(2))
      return false;
    v = loadLe16(p_);
    p_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (!has(4))
      return false;
    v = loadLe32(p_);
    p_ += 4;
    return true;
  }
  bool u64(uint64_t& v) {
    uint32_t lo, hi;
    if (!u32(lo) || !u32(hi))
      return false;
    v = uint64_t(hi) << 32 | lo;
    return true;
  }
  bool addr(addr6& a) {
    if (!has(16))
      return false;
    std::memcpy(a.bytes(), p_, 16);
    p_ += 16;
    return true;
  }
  // A u8 (short) or u16 length, then that many bytes.
  bool sized(bool shortForm, unsigned char const*& data, uint32_t& n) {
    if (!(shortForm ? u8(n) : u16(n)))
      return false;
    data = p_;
    return skip(n);
  }

 private:
  unsigned char const* p_;
  unsigned char const* end_;
};
using CheckedReader = FlatReader<true>;

}  // namespace ob
