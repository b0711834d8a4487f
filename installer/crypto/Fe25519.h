// Arithmetic modulo p = 2^255 - 19 for the package signature check: ten limbs of alternately 26
// and 25 bits (radix 2^25.5), products in 64-bit integers, no heap. Values are public (signature
// verification only), so nothing here tries to run in constant time.
#pragma once

#include <cstdint>

struct Fe25519 {
  // Limb i holds bits [ceil(25.5 i), ceil(25.5 (i + 1))); limbs may run a little past their
  // width between carries but stay far below 2^31.
  int32_t v[10];

  static Fe25519 zero();
  static Fe25519 one();
  static Fe25519 fromSmall(uint32_t x);
  // Reads 32 little-endian bytes; bit 255 is ignored (the caller checks canonical form).
  static Fe25519 fromBytes(const uint8_t in[32]);
  // Writes the fully reduced value (0 .. p-1) as 32 little-endian bytes.
  void toBytes(uint8_t out[32]) const;

  bool isZero() const;
  // Bit 0 of the fully reduced value.
  bool isOdd() const;
  bool equals(const Fe25519& other) const;
};

Fe25519 feAdd(const Fe25519& a, const Fe25519& b);
Fe25519 feSub(const Fe25519& a, const Fe25519& b);
Fe25519 feNeg(const Fe25519& a);
Fe25519 feMul(const Fe25519& a, const Fe25519& b);
Fe25519 feSquare(const Fe25519& a);
// a * k for a small constant k (below 2^21).
Fe25519 feMulSmall(const Fe25519& a, uint32_t k);
// a^(p-2) by a fixed addition chain: the inverse, and 0 for 0.
Fe25519 feInvert(const Fe25519& a);
// Square root for p = 5 (mod 8): false when a is not a square. The root returned is the even one
// (bit 0 of its reduced value clear).
[[nodiscard]] bool feSqrtEven(const Fe25519& a, Fe25519& root);
