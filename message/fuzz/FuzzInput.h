// The fuzzer's bytes read as little-endian numbers; past the end every read gives zeros, so a
// target never checks the length itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
  uint8_t const* p;
  size_t n;
  uint8_t u8() {
    if (!n)
      return 0;
    --n;
    return *p++;
  }
  uint32_t u16() { return u8() | uint32_t(u8()) << 8; }
  uint32_t u32() { return u8() | u8() << 8 | u8() << 16 | uint32_t(u8()) << 24; }
};
