// Little- and big-endian integers read from and written to byte buffers (wire and file formats).
// Byte at a time: the buffer needs no alignment and the host's own byte order never shows through.
#pragma once

#include <cstdint>

namespace byte_order {

template <class T>
constexpr T loadLe(const unsigned char* p, unsigned n) {
  T v = 0;
  for (unsigned i = 0; i < n; ++i) {
    // Byte i lands at bit 8 * i, so the bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234. The cast comes
    // before the shift because a bare byte would be shifted as an int, too narrow for the upper
    // half of a 64-bit value.
    v |= T(p[i]) << (8 * i);
  }
  return v;
}

template <class T>
constexpr T loadBe(const unsigned char* p, unsigned n) {
  T v = 0;
  for (unsigned i = 0; i < n; ++i) {
    // What is already read moves up eight bits for each new byte, so the first byte ends highest:
    // 12 34 gives 0x12, then 0x1200 | 0x34 = 0x1234.
    v = T(v << 8) | p[i];
  }
  return v;
}

template <class T>
constexpr void storeLe(unsigned char* p, T v, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    p[i] = static_cast<unsigned char>(v >> (8 * i));
  }
}

template <class T>
constexpr void storeBe(unsigned char* p, T v, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    // The first byte takes the largest shift: with n = 4, 0x11223344 is shifted by 24, 16, 8 and 0
    // and is stored as 11 22 33 44.
    p[i] = static_cast<unsigned char>(v >> (8 * (n - 1 - i)));
  }
}

inline const unsigned char* bytes(const void* p) {
  return static_cast<const unsigned char*>(p);
}
inline unsigned char* bytes(void* p) {
  return static_cast<unsigned char*>(p);
}

}  // namespace byte_order

// None of the fixed-width functions checks a length: the caller guarantees that many bytes at p.
inline uint16_t loadLe16(const void* p) {
  return byte_order::loadLe<uint16_t>(byte_order::bytes(p), 2);
}
inline uint32_t loadLe32(const void* p) {
  return byte_order::loadLe<uint32_t>(byte_order::bytes(p), 4);
}
inline uint64_t loadLe64(const void* p) {
  return byte_order::loadLe<uint64_t>(byte_order::bytes(p), 8);
}
inline uint16_t loadBe16(const void* p) {
  return byte_order::loadBe<uint16_t>(byte_order::bytes(p), 2);
}
inline uint32_t loadBe32(const void* p) {
  return byte_order::loadBe<uint32_t>(byte_order::bytes(p), 4);
}
inline uint64_t loadBe64(const void* p) {
  return byte_order::loadBe<uint64_t>(byte_order::bytes(p), 8);
}

inline void storeLe16(void* p, uint16_t v) {
  byte_order::storeLe(byte_order::bytes(p), v, 2);
}
inline void storeLe32(void* p, uint32_t v) {
  byte_order::storeLe(byte_order::bytes(p), v, 4);
}
inline void storeLe64(void* p, uint64_t v) {
  byte_order::storeLe(byte_order::bytes(p), v, 8);
}
inline void storeBe16(void* p, uint16_t v) {
  byte_order::storeBe(byte_order::bytes(p), v, 2);
}
inline void storeBe32(void* p, uint32_t v) {
  byte_order::storeBe(byte_order::bytes(p), v, 4);
}
inline void storeBe64(void* p, uint64_t v) {
  byte_order::storeBe(byte_order::bytes(p), v, 8);
}
