// Field arithmetic modulo 2^255 - 19 on ten signed limbs.
#include "installer/crypto/Fe25519.h"

#include <cstring>

namespace {

// Width of limb i: 26 for even i, 25 for odd i.
constexpr int kBits[10] = {26, 25, 26, 25, 26, 25, 26, 25, 26, 25};
// Bit position of limb i: ceil(25.5 i).
constexpr int kShift[10] = {0, 26, 51, 77, 102, 128, 153, 179, 204, 230};

// Carries 64-bit limb sums down to their widths. Arithmetic shifts give floor division, so
// after the second pass every limb is in [0, 2^width) except limb 1, which may exceed it by the
// small carry out of limb 0.
Fe25519 carry(int64_t h[10]) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 10; ++i) {
      int64_t c = h[i] >> kBits[i];
      h[i] -= c * (int64_t(1) << kBits[i]);
      if (i < 9)
        h[i + 1] += c;
      else
        h[0] += 19 * c;
    }
  }
  int64_t c = h[0] >> 26;
  h[0] -= c * (int64_t(1) << 26);
  h[1] += c;
  Fe25519 r;
  for (int i = 0; i < 10; ++i)
    r.v[i] = static_cast<int32_t>(h[i]);
  return r;
}

Fe25519 squareTimes(Fe25519 a, int n) {
  for (int i = 0; i < n; ++i)
    a = feSquare(a);
  return a;
}

// Shared start of the inversion and square-root chains: z^(2^250 - 1) and z^11.
void chain250(const Fe25519& z, Fe25519& z250, Fe25519& z11) {
  Fe25519 z2 = feSquare(z);
  Fe25519 z9 = feMul(squareTimes(z2, 2), z);
  z11 = feMul(z9, z2);
  Fe25519 z5 = feMul(feSquare(z11), z9);            // 2^5 - 1
  Fe25519 z10 = feMul(squareTimes(z5, 5), z5);      // 2^10 - 1
  Fe25519 z20 = feMul(squareTimes(z10, 10), z10);   // 2^20 - 1
  Fe25519 z40 = feMul(squareTimes(z20, 20), z20);   // 2^40 - 1
  Fe25519 z50 = feMul(squareTimes(z40, 10), z10);   // 2^50 - 1
  Fe25519 z100 = feMul(squareTimes(z50, 50), z50);  // 2^100 - 1
  Fe25519 z200 = feMul(squareTimes(z100, 100), z100);
  z250 = feMul(squareTimes(z200, 50), z50);  // 2^250 - 1
}

// 2^((p - 1) / 4), a square root of -1.
const uint8_t kSqrtMinusOne[32] = {
    0xb0, 0xa0, 0x0e, 0x4a, 0x27, 0x1b, 0xee, 0xc4, 0x78, 0xe4, 0x2f, 0xad, 0x06, 0x18, 0x43, 0x2f,
    0xa7, 0xd7, 0xfb, 0x3d, 0x99, 0x00, 0x4d, 0x2b, 0x0b, 0xdf, 0xc1, 0x4f, 0x80, 0x24, 0x83, 0x2b,
};

}  // namespace

Fe25519 Fe25519::zero() {
  Fe25519 r;
  memset(r.v, 0, sizeof r.v);
  return r;
}

Fe25519 Fe25519::one() {
  return fromSmall(1);
}

Fe25519 Fe25519::fromSmall(uint32_t x) {
  int64_t h[10] = {int64_t(x)};
  return carry(h);
}

Fe25519 Fe25519::fromBytes(const uint8_t in[32]) {
  int64_t h[10];
  for (int i = 0; i < 10; ++i) {
    uint64_t acc = 0;
    // Each limb spans at most four bytes past its first bit; gather five to be safe.
    int byte = kShift[i] / 8;
    for (int k = 4; k >= 0; --k) {
      int idx = byte + k;
      acc = (acc << 8) | (idx < 32 ? in[idx] : 0);
    }
    acc >>= kShift[i] % 8;
    h[i] = int64_t(acc & ((uint64_t(1) << kBits[i]) - 1));
  }
  return carry(h);
}

void Fe25519::toBytes(uint8_t out[32]) const {
  int64_t h[10];
  for (int i = 0; i < 10; ++i)
    h[i] = v[i];
  Fe25519 t = carry(h);
  // Now 0 <= t < 2^255 + small; adding 19 carries out of bit 255 exactly when t >= p.
  int64_t g[10];
  for (int i = 0; i < 10; ++i)
    g[i] = t.v[i];
  // First make limb 1 fit too, so that the carry below ripples cleanly.
  int64_t c = g[1] >> 25;
  g[1] -= c * (int64_t(1) << 25);
  g[2] += c;
  for (int i = 2; i < 9; ++i) {
    c = g[i] >> kBits[i];
    g[i] -= c * (int64_t(1) << kBits[i]);
    g[i + 1] += c;
  }
  c = g[9] >> 25;
  g[9] -= c * (int64_t(1) << 25);
  g[0] += 19 * c;
  // Value now in [0, 2^255) with all limbs in range save a possible tiny excess in limb 0.
  for (int i = 0; i < 9; ++i) {
    c = g[i] >> kBits[i];
    g[i] -= c * (int64_t(1) << kBits[i]);
    g[i + 1] += c;
  }
  int64_t q[10];
  memcpy(q, g, sizeof q);
  q[0] += 19;
  for (int i = 0; i < 9; ++i) {
    c = q[i] >> kBits[i];
    q[i] -= c * (int64_t(1) << kBits[i]);
    q[i + 1] += c;
  }
  if (q[9] >> 25) {
    q[9] &= (int64_t(1) << 25) - 1;
    memcpy(g, q, sizeof g);
  }
  memset(out, 0, 32);
  for (int i = 0; i < 10; ++i) {
    uint64_t limb = uint64_t(g[i]);
    int bit = kShift[i];
    for (int k = 0; k < kBits[i]; ++k, ++bit)
      if ((limb >> k) & 1)
        out[bit / 8] |= uint8_t(1u << (bit % 8));
  }
}

bool Fe25519::isZero() const {
  uint8_t b[32];
  toBytes(b);
  uint8_t acc = 0;
  for (uint8_t x : b)
    acc |= x;
  return acc == 0;
}

bool Fe25519::isOdd() const {
  uint8_t b[32];
  toBytes(b);
  return b[0] & 1;
}

bool Fe25519::equals(const Fe25519& other) const {
  return feSub(*this, other).isZero();
}

Fe25519 feAdd(const Fe25519& a, const Fe25519& b) {
  int64_t h[10];
  for (int i = 0; i < 10; ++i)
    h[i] = int64_t(a.v[i]) + b.v[i];
  return carry(h);
}

Fe25519 feSub(const Fe25519& a, const Fe25519& b) {
  int64_t h[10];
  for (int i = 0; i < 10; ++i)
    h[i] = int64_t(a.v[i]) - b.v[i];
  return carry(h);
}

Fe25519 feNeg(const Fe25519& a) {
  return feSub(Fe25519::zero(), a);
}

Fe25519 feMul(const Fe25519& a, const Fe25519& b) {
  // Limb i times limb j lands on limb (i + j) mod 10. Two odd limbs overshoot the target's
  // position by one bit (factor 2); wrapping past 2^255 multiplies by 19.
  int64_t b19[10], b2[10], b38[10];
  for (int j = 0; j < 10; ++j) {
    b19[j] = 19 * int64_t(b.v[j]);
    b2[j] = 2 * int64_t(b.v[j]);
    b38[j] = 38 * int64_t(b.v[j]);
  }
  int64_t h[10] = {};
  for (int i = 0; i < 10; ++i) {
    const int64_t ai = a.v[i];
    const bool oddI = i & 1;
    for (int j = 0; j < 10; ++j) {
      const bool both = oddI && (j & 1);
      const int k = i + j;
      int64_t bj;
      if (k < 10)
        bj = both ? b2[j] : b.v[j];
      else
        bj = both ? b38[j] : b19[j];
      h[k < 10 ? k : k - 10] += ai * bj;
    }
  }
  return carry(h);
}

Fe25519 feSquare(const Fe25519& a) {
  return feMul(a, a);
}

Fe25519 feMulSmall(const Fe25519& a, uint32_t k) {
  int64_t h[10];
  for (int i = 0; i < 10; ++i)
    h[i] = int64_t(a.v[i]) * k;
  return carry(h);
}

Fe25519 feInvert(const Fe25519& a) {
  Fe25519 z250, z11;
  chain250(a, z250, z11);
  return feMul(squareTimes(z250, 5), z11);  // 2^255 - 21 = p - 2
}

bool feSqrtEven(const Fe25519& a, Fe25519& root) {
  Fe25519 z250, z11;
  chain250(a, z250, z11);
  Fe25519 pow = feMul(squareTimes(z250, 2), a);  // a^(2^252 - 3) = a^((p - 5) / 8)
  Fe25519 x = feMul(pow, a);                     // a^((p + 3) / 8)
  Fe25519 x2 = feSquare(x);
  if (!x2.equals(a)) {
    if (!x2.equals(feNeg(a)))
      return false;
    x = feMul(x, Fe25519::fromBytes(kSqrtMinusOne));
  }
  if (x.isOdd())
    x = feNeg(x);
  root = x;
  return true;
}
