// Arbitrary-precision unsigned integers: u32 limbs, least significant first, always normalised
// (no leading zero limbs, zero is the single limb 0). Carried by the installer's library for the
// router system's tools; the package signature uses its own fixed-size field (Fe25519).
#pragma once

#include "runtime/String.h"
#include "runtime/Vector.h"

#include <cstdint>

class BigNum {
 public:
  BigNum() { limbs_.push_back(0); }

  static BigNum fromBytes(const uint8_t* bytes, unsigned count);  // big-endian
  static BigNum fromSmall(uint32_t value);

  // Big-endian bytes without leading zero bytes (none for zero).
  vector<uint8_t> toBytes() const;
  // Each limb as "%.8x", most significant first, joined by ".".
  string toString() const;

  unsigned bitLength() const;
  // Index of the lowest 1 bit; 0 for zero.
  unsigned lowestSetBit() const;
  bool isZero() const { return limbs_.size() == 1 && limbs_[0] == 0; }
  bool bit(unsigned i) const;

  void truncateBits(unsigned n);
  void shiftLeft(unsigned n);
  void shiftRight(unsigned n);
  // Removes the n lowest limbs (zero when all go).
  void dropLimbs(unsigned n);

  unsigned limbCount() const { return limbs_.size(); }
  uint32_t limb(unsigned i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  const uint32_t* limbData() const { return limbs_.data(); }

  // Raw access for the arithmetic in this module; callers finish with normalise().
  vector<uint32_t>& limbsForUpdate() { return limbs_; }
  void normalise();

 private:
  vector<uint32_t> limbs_;
};

BigNum power2Times(const BigNum& x, unsigned n);

void add(BigNum& a, const BigNum& b);
void addSmall(BigNum& a, uint32_t b);
// Requires a >= b; answers false (a unchanged) otherwise.
[[nodiscard]] bool subtract(BigNum& a, const BigNum& b);
void multiplySmall(BigNum& a, uint32_t k);
// out must not be a or b.
void multiply(BigNum& out, const BigNum& a, const BigNum& b);
void square(BigNum& out, const BigNum& a);
// The schoolbook forms, without the 256-bit shortcuts: tests compare both.
void multiplyGeneral(BigNum& out, const BigNum& a, const BigNum& b);
void squareGeneral(BigNum& out, const BigNum& a);

bool less(const BigNum& a, const BigNum& b);
bool equal(const BigNum& a, const BigNum& b);

// Long division; either output may be null. False (outputs untouched) for b = 0.
[[nodiscard]] bool divide(const BigNum& a, const BigNum& b, BigNum* quotient, BigNum* remainder);
BigNum gcd(const BigNum& a, const BigNum& b);
// a^-1 mod m in [0, m); false when none exists (gcd(a, m) != 1, or m < 2).
[[nodiscard]] bool inverseMod(const BigNum& a, const BigNum& m, BigNum& out);
// 0 when either operand is 0.
BigNum lcm(const BigNum& a, const BigNum& b);
// x mod m for m = 2^(32 n) - k with one-limb k, by folding the high part times k.
void reduceSpecial(BigNum& x, const BigNum& m, uint32_t k);
