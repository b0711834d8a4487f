// Plain and Montgomery contexts, and windowed modular exponentiation over them.
#include "installer/crypto/ModContext.h"

#include "installer/crypto/MontgomeryPower.h"

#include <utility>

void ModContext::multiply(BigNum& out, const BigNum& a, const BigNum& b) const {
  ::multiply(out, a, b);
  reduce(out);
}

void ModContext::square(BigNum& out, const BigNum& a) const {
  ::square(out, a);
  reduce(out);
}

void ModContext::multiplySmall(BigNum& value, uint32_t k) const {
  ::multiplySmall(value, k);
  while (!less(value, *modulus_))
    (void)subtract(value, *modulus_);
}

void PlainModContext::multiplySmall(BigNum& value, uint32_t k) const {
  ::multiplySmall(value, k);
}

BigNum PlainModContext::fromResidue(Residue&& residue) const {
  return std::move(residue.value);
}

MontgomeryContext::MontgomeryContext(const BigNum& modulus) : ModContext(modulus) {
  const uint32_t m0 = modulus.limb(0);
  valid_ = (m0 & 1) && !less(modulus, BigNum::fromSmall(3));
  if (!valid_)
    return;
  // Inverse of m0 modulo 2^4 to start, then Newton steps double the correct bits.
  uint32_t x = m0 + ((2 * m0 + 4) & 8);
  x *= 2 - m0 * x;
  x *= 2 - m0 * x;
  nPrime_ = x * (m0 * x - 2);  // the third step, negated: -m0^-1 mod 2^32
  // R mod m: 2^(bitlength - 1) is below m; double up to R, subtracting m as needed.
  const unsigned bits = modulus.bitLength();
  const unsigned target = 32 * modulus.limbCount();
  rModM_ = power2Times(BigNum::fromSmall(1), bits - 1);
  for (unsigned i = bits - 1; i < target; ++i) {
    rModM_.shiftLeft(1);
    if (!less(rModM_, modulus))
      (void)subtract(rModM_, modulus);
  }
}

void MontgomeryContext::reduce(BigNum& value) const {
  const BigNum& m = *modulus_;
  const unsigned n = m.limbCount();
  vector<uint32_t>& t = value.limbsForUpdate();
  if (t.size() < 2 * n + 1)
    t.resize(2 * n + 1, 0);
  for (unsigned i = 0; i < n; ++i) {
    const uint64_t u = uint32_t(t[i] * nPrime_);
    uint64_t carry = 0;
    for (unsigned j = 0; j < n; ++j) {
      uint64_t s = t[i + j] + u * m.limb(j) + carry;
      t[i + j] = uint32_t(s);
      carry = s >> 32;
    }
    for (unsigned j = i + n; carry && j < t.size(); ++j) {
      uint64_t s = uint64_t(t[j]) + carry;
      t[j] = uint32_t(s);
      carry = s >> 32;
    }
    if (carry)
      t.push_back(uint32_t(carry));
  }
  value.normalise();
  value.dropLimbs(n);
  if (!less(value, m))
    (void)subtract(value, m);
}

Residue MontgomeryContext::toResidue(const BigNum& value) const {
  if (value.isZero())
    return {BigNum(), this};
  if (value.limbCount() == 1 && value.limb(0) == 1)
    return {rModM_, this};
  BigNum product, r;
  ::multiply(product, value, rModM_);
  (void)divide(product, *modulus_, nullptr, &r);
  return {std::move(r), this};
}

BigNum MontgomeryContext::fromResidue(Residue&& residue) const {
  reduce(residue.value);
  return std::move(residue.value);
}

unsigned modExpWindow(unsigned e) {
  return e >= 672 ? 6 : e >= 240 ? 5 : e >= 80 ? 4 : e >= 24 ? 3 : 1;
}

BigNum modExp(const BigNum& base, const BigNum& exponent, const ModContext& context) {
  // Montgomery powers of moderate size go through the fixed-array path; its own R (a multiple
  // of 64 bits) never leaks out, as it returns the plain value like fromResidue does.
  if (dynamic_cast<const MontgomeryContext*>(&context)) {
    BigNum fast;
    if (montgomeryPower(fast, base, exponent, context.modulus()))
      return fast;
  }
  const unsigned bits = exponent.bitLength();
  const unsigned w = modExpWindow(bits);
  // table[i] for windows i in [2^(w-1), 2^w); table[1] is the base itself.
  Residue b = context.toResidue(base);
  vector<BigNum> table(1u << w);
  table[1] = b.value;
  if (w > 1) {
    BigNum t = b.value;
    for (unsigned i = 1; i < w; ++i) {
      BigNum sq;
      context.square(sq, t);
      t = std::move(sq);
    }
    table[1u << (w - 1)] = t;
    for (unsigned i = (1u << (w - 1)) + 1; i < (1u << w); ++i)
      context.multiply(table[i], table[i - 1], b.value);
  }
  Residue result = context.residueOf(BigNum::fromSmall(1));
  BigNum scratch;
  auto squareResult = [&] {
    context.square(scratch, result.value);
    std::swap(scratch, result.value);
  };
  auto multiplyResult = [&](const BigNum& by) {
    context.multiply(scratch, result.value, by);
    std::swap(scratch, result.value);
  };
  bool started = false;
  unsigned window = 0, collected = 0;
  for (unsigned i = bits; i-- > 0;) {
    const bool bit = exponent.bit(i);
    if (collected == 0) {
      if (!bit) {
        if (started)
          squareResult();
        continue;
      }
      started = true;
    }
    window = window << 1 | bit;
    if (++collected == w) {
      for (unsigned k = 0; k < w; ++k)
        squareResult();
      multiplyResult(table[window]);
      window = 0;
      collected = 0;
    }
  }
  // A window cut short by the end of the exponent: its bits one by one.
  for (unsigned k = collected; k-- > 0;) {
    squareResult();
    if ((window >> k) & 1)
      multiplyResult(b.value);
  }
  return context.fromResidue(std::move(result));
}

const BigNum& bigNumOne() {
  static const BigNum one = BigNum::fromSmall(1);
  return one;
}

const PlainModContext& plainModContext() {
  static const PlainModContext context(bigNumOne());
  return context;
}
