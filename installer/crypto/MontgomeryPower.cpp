// Fixed-array Montgomery exponentiation: 64-bit limbs, 128-bit products, sliding windows over odd
// powers. Where the processor has ADX, rows of mulx with two carry chains; elsewhere one fused
// pass per limb of the multiplier (multiply and reduce together).
#include "installer/crypto/MontgomeryPower.h"

#include <cstring>

namespace {

using u128 = unsigned __int128;
using Limbs = uint64_t[kMontgomeryMaxLimbs];

// -m0^-1 mod 2^64 by Newton steps from the 3-bit inverse (m0 * m0 = 1 mod 8 for odd m0).
uint64_t negInverse(uint64_t m0) {
  uint64_t x = m0;
  for (int i = 0; i < 5; ++i)
    x *= 2 - m0 * x;
  return 0 - x;
}

// out = t - m when t (n limbs and a top limb of 0 or 1, below 2m) is at least m, else t.
inline void subtractIfNotBelow(uint64_t* out, const uint64_t* t, uint64_t top, const uint64_t* m,
                               unsigned n) {
  uint64_t d[kMontgomeryMaxLimbs];
  uint64_t borrow = 0;
  for (unsigned j = 0; j < n; ++j) {
    const u128 s = u128(t[j]) - m[j] - borrow;
    d[j] = uint64_t(s);
    borrow = uint64_t(s >> 64) & 1;
  }
  // The borrow out of the low limbs cancels a top limb of 1; otherwise t was below m.
  std::memcpy(out, top < borrow ? t : d, n * sizeof(uint64_t));
}

// r[0..len) += x[0..len) * k; answers the carry out of the top limb.
inline uint64_t mulAddRow(uint64_t* __restrict r, const uint64_t* __restrict x, size_t len, uint64_t k) {
  uint64_t c = 0;
#pragma GCC unroll 4
  for (size_t j = 0; j < len; ++j) {
    const u128 p = u128(k) * x[j] + r[j] + c;
    r[j] = uint64_t(p);
    c = uint64_t(p >> 64);
  }
  return c;
}

// out = a * b * 2^(-64 n) mod m for a, b < m. out may alias a or b: the sum is built in t. The
// running sum stays below 2m, so its top limb is 0 or 1 and one subtraction at the end suffices.
template <unsigned N>
inline void montMulFixed(uint64_t* out, const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t n0,
                         unsigned nRuntime) {
  const unsigned n = N ? N : nRuntime;
  uint64_t t[kMontgomeryMaxLimbs + 1];
  for (unsigned j = 0; j <= n; ++j)
    t[j] = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t bi = b[i];
    u128 p = u128(a[0]) * bi + t[0];
    const uint64_t u = uint64_t(p) * n0;
    u128 q = u128(u) * m[0] + uint64_t(p);
    uint64_t c1 = uint64_t(p >> 64), c2 = uint64_t(q >> 64);
#pragma GCC unroll 4
    for (size_t j = 1; j < n; ++j) {
      p = u128(a[j]) * bi + t[j] + c1;
      c1 = uint64_t(p >> 64);
      q = u128(u) * m[j] + uint64_t(p) + c2;
      c2 = uint64_t(q >> 64);
      t[j - 1] = uint64_t(q);
    }
    const u128 top = u128(t[n]) + c1 + c2;
    t[n - 1] = uint64_t(top);
    t[n] = uint64_t(top >> 64);
  }
  subtractIfNotBelow(out, t, t[n], m, n);
}

// out = a^2 * 2^(-64 n) mod m: the square's cross products once, doubled, the diagonal added,
// then a word-by-word Montgomery reduction (about three quarters of a general product's work).
template <unsigned N>
inline void montSqrFixed(uint64_t* out, const uint64_t* a, const uint64_t* m, uint64_t n0,
                         unsigned nRuntime) {
  const unsigned n = N ? N : nRuntime;
  uint64_t t[2 * kMontgomeryMaxLimbs];
  for (unsigned j = 0; j < 2 * n; ++j)
    t[j] = 0;
  for (size_t i = 0; i < n; ++i)
    t[i + n] = mulAddRow(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  // Twice the cross products plus the squares: below a^2 < 2^(128 n), so no limb spills over.
  uint64_t shiftIn = 0, carry = 0;
  for (unsigned i = 0; i < n; ++i) {
    const uint64_t lo = t[2 * i], hi = t[2 * i + 1];
    const uint64_t dlo = lo << 1 | shiftIn, dhi = hi << 1 | lo >> 63;
    shiftIn = hi >> 63;
    const u128 sq = u128(a[i]) * a[i];
    u128 s = u128(dlo) + uint64_t(sq) + carry;
    t[2 * i] = uint64_t(s);
    s = u128(dhi) + uint64_t(sq >> 64) + uint64_t(s >> 64);
    t[2 * i + 1] = uint64_t(s);
    carry = uint64_t(s >> 64);
  }
  uint64_t top = 0;  // the carry out of limb i + n, owed to limb i + n + 1
  for (size_t i = 0; i < n; ++i) {
    const uint64_t c = mulAddRow(t + i, m, n, t[i] * n0);
    const u128 s = u128(t[i + n]) + c + top;
    t[i + n] = uint64_t(s);
    top = uint64_t(s >> 64);
  }
  subtractIfNotBelow(out, t + n, top, m, n);
}

#if defined(__x86_64__)
// r[0..len) += x[0..len) * k as mulAddRow, with mulx and two independent carry chains: adcx adds
// each low half to its limb along the carry flag, adox the previous high half along the overflow
// flag, so neither addition waits for the other. The loop counts with lea and jrcxz, which leave
// both flags alone. Needs the ADX and BMI2 extensions (see adxUsable).
inline uint64_t mulAddRowAdx(uint64_t* r, const uint64_t* x, size_t len, uint64_t k) {
  uint64_t lo, hi, carry = 0;
  size_t groups = len / 4, rest = len % 4;
  // Four limbs a round, the high halves alternating between two registers, then one at a time.
#define ZORV_ADX_STEP(offset, prevHigh, high) \
  "mulxq " #offset "(%[x]), %[lo], %[" #high  \
  "]\n\t"                                     \
  "adcxq " #offset                            \
  "(%[r]), %[lo]\n\t"                         \
  "adoxq %[" #prevHigh                        \
  "], %[lo]\n\t"                              \
  "movq %[lo], " #offset "(%[r])\n\t"
  asm("xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
      "1:\n\t"
      "jrcxz 3f\n\t" ZORV_ADX_STEP(0, carry, hi) ZORV_ADX_STEP(8, hi, carry) ZORV_ADX_STEP(16, carry, hi)
          ZORV_ADX_STEP(24, hi, carry) "leaq 32(%[x]), %[x]\n\t"
      "leaq 32(%[r]), %[r]\n\t"
      "leaq -1(%[n]), %[n]\n\t"
      "jmp 1b\n\t"
      "3:\n\t"
      "movq %[rest], %[n]\n\t"
      "4:\n\t"
      "jrcxz 2f\n\t" ZORV_ADX_STEP(0, carry, hi) "movq %[hi], %[carry]\n\t"
      "leaq 8(%[x]), %[x]\n\t"
      "leaq 8(%[r]), %[r]\n\t"
      "leaq -1(%[n]), %[n]\n\t"
      "jmp 4b\n\t"
      "2:\n\t"
      "movl $0, %k[lo]\n\t"
      "adcxq %[lo], %[carry]\n\t"
      "adoxq %[lo], %[carry]"
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [carry] "+r"(carry), [x] "+r"(x), [r] "+r"(r), [n] "+c"(groups)
      : [rest] "r"(rest), "d"(k)
      : "cc", "memory");
#undef ZORV_ADX_STEP
  return carry;
}

// t[0..2n) (below m * 2^(64 n)) times 2^(-64 n) mod m into out: one row of m per limb.
inline void reduceAdx(uint64_t* out, uint64_t* t, const uint64_t* m, uint64_t n0, unsigned n) {
  uint64_t top = 0;  // the carry out of limb i + n, owed to limb i + n + 1
  for (size_t i = 0; i < n; ++i) {
    const uint64_t c = mulAddRowAdx(t + i, m, n, t[i] * n0);
    const u128 s = u128(t[i + n]) + c + top;
    t[i + n] = uint64_t(s);
    top = uint64_t(s >> 64);
  }
  subtractIfNotBelow(out, t + n, top, m, n);
}

// montMulFixed with the rows above: the whole product first, then the reduction.
void montMulAdx(uint64_t* out, const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t n0,
                unsigned n) {
  uint64_t t[2 * kMontgomeryMaxLimbs];
  for (unsigned j = 0; j < 2 * n; ++j)
    t[j] = 0;
  for (size_t i = 0; i < n; ++i)
    t[i + n] = mulAddRowAdx(t + i, a, n, b[i]);
  reduceAdx(out, t, m, n0, n);
}

// montSqrFixed with the rows above.
void montSqrAdx(uint64_t* out, const uint64_t* a, const uint64_t* m, uint64_t n0, unsigned n) {
  uint64_t t[2 * kMontgomeryMaxLimbs];
  for (unsigned j = 0; j < 2 * n; ++j)
    t[j] = 0;
  for (size_t i = 0; i < n; ++i)
    t[i + n] = mulAddRowAdx(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  uint64_t shiftIn = 0, carry = 0;
  for (unsigned i = 0; i < n; ++i) {
    const uint64_t lo = t[2 * i], hi = t[2 * i + 1];
    const uint64_t dlo = lo << 1 | shiftIn, dhi = hi << 1 | lo >> 63;
    shiftIn = hi >> 63;
    const u128 sq = u128(a[i]) * a[i];
    u128 s = u128(dlo) + uint64_t(sq) + carry;
    t[2 * i] = uint64_t(s);
    s = u128(dhi) + uint64_t(sq >> 64) + uint64_t(s >> 64);
    t[2 * i + 1] = uint64_t(s);
    carry = uint64_t(s >> 64);
  }
  reduceAdx(out, t, m, n0, n);
}

bool adxAllowed = true;

bool adxUsable() {
  static bool const present = __builtin_cpu_supports("adx") && __builtin_cpu_supports("bmi2");
  return present && adxAllowed;
}
#endif

using MontMul = void (*)(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t, unsigned);
using MontSqr = void (*)(uint64_t*, const uint64_t*, const uint64_t*, uint64_t, unsigned);

// The common key sizes get loops of known length; others the run-time form.
void opsFor(unsigned n, MontMul& mul, MontSqr& sqr) {
#if defined(__x86_64__)
  if (adxUsable()) {
    mul = montMulAdx, sqr = montSqrAdx;
    return;
  }
#endif
  switch (n) {
    case 16:
      mul = montMulFixed<16>, sqr = montSqrFixed<16>;
      break;
    case 32:
      mul = montMulFixed<32>, sqr = montSqrFixed<32>;
      break;
    case 48:
      mul = montMulFixed<48>, sqr = montSqrFixed<48>;
      break;
    case 64:
      mul = montMulFixed<64>, sqr = montSqrFixed<64>;
      break;
    default:
      mul = montMulFixed<0>, sqr = montSqrFixed<0>;
  }
}

void load(uint64_t* d, unsigned n, const BigNum& x) {
  for (unsigned i = 0; i < n; ++i)
    d[i] = uint64_t(x.limb(2 * i)) | uint64_t(x.limb(2 * i + 1)) << 32;
}

void store(BigNum& out, const uint64_t* d, unsigned n) {
  vector<uint32_t>& l = out.limbsForUpdate();
  l.resize(2 * n);
  for (unsigned i = 0; i < n; ++i) {
    l[2 * i] = uint32_t(d[i]);
    l[2 * i + 1] = uint32_t(d[i] >> 32);
  }
  out.normalise();
}

}  // namespace

void montgomeryAllowAdx(bool allowed) {
#if defined(__x86_64__)
  adxAllowed = allowed;
#else
  (void)allowed;
#endif
}

bool montgomeryPower(BigNum& out, const BigNum& base, const BigNum& exponent, const BigNum& modulus) {
  const unsigned n = (modulus.bitLength() + 63) / 64;
  if (n == 0 || n > kMontgomeryMaxLimbs || !(modulus.limb(0) & 1) || less(modulus, BigNum::fromSmall(3)) ||
      !less(base, modulus))
    return false;
  // R^2 mod m for R = 2^(64 n): the one division of the power, to enter Montgomery form.
  BigNum r2;
  if (!divide(power2Times(BigNum::fromSmall(1), 128 * n), modulus, nullptr, &r2))
    return false;
  Limbs m, rr, x, acc;
  load(m, n, modulus);
  load(rr, n, r2);
  load(x, n, base);
  const uint64_t n0 = negInverse(m[0]);
  MontMul mul;
  MontSqr sqr;
  opsFor(n, mul, sqr);

  // Odd powers x^1, x^3, ..., x^(2^w - 1) in Montgomery form.
  const unsigned bits = exponent.bitLength();
  const unsigned w = bits >= 672 ? 6 : bits >= 240 ? 5 : bits >= 80 ? 4 : bits >= 24 ? 3 : 1;
  static_assert(sizeof(Limbs) * 32 <= 16384, "window table stays within 16 KB of stack");
  uint64_t table[32][kMontgomeryMaxLimbs];
  mul(table[0], x, rr, m, n0, n);
  if (w > 1) {
    Limbs sq;
    sqr(sq, table[0], m, n0, n);
    for (unsigned i = 1; i < (1u << (w - 1)); ++i)
      mul(table[i], table[i - 1], sq, m, n0, n);
  }
  // acc = R mod m (one in Montgomery form).
  Limbs one = {1};
  mul(acc, one, rr, m, n0, n);

  bool started = false;
  for (int i = int(bits) - 1; i >= 0;) {
    if (!exponent.bit(unsigned(i))) {
      if (started)
        sqr(acc, acc, m, n0, n);
      --i;
      continue;
    }
    // The longest window of at most w bits starting here and ending in a 1 bit.
    int low = i - int(w) + 1;
    if (low < 0)
      low = 0;
    while (!exponent.bit(unsigned(low)))
      ++low;
    unsigned value = 0;
    for (int k = i; k >= low; --k)
      value = value << 1 | unsigned(exponent.bit(unsigned(k)));
    if (started) {
      for (int k = i; k >= low; --k)
        sqr(acc, acc, m, n0, n);
      mul(acc, acc, table[value >> 1], m, n0, n);
    } else {
      std::memcpy(acc, table[value >> 1], n * sizeof(uint64_t));
      started = true;
    }
    i = low - 1;
  }
  // Out of Montgomery form: multiply by plain one.
  mul(acc, acc, one, m, n0, n);
  store(out, acc, n);
  return true;
}
