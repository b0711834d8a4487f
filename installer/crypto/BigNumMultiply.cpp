// BigNum multiplication and squaring: schoolbook, with fixed paths for 256-bit factors.
#include "installer/crypto/BigNum.h"

namespace {

using u128 = unsigned __int128;

// Adds v to the 64-bit digits r[at..] with carry (r holds 8 digits = 512 bits).
inline void addAt(uint64_t r[8], int at, u128 v) {
  u128 acc = u128(r[at]) + uint64_t(v);
  r[at] = uint64_t(acc);
  // The high half of v belongs one digit up, so it joins the carry; 128 bits hold their sum, which
  // can reach 2^64.
  u128 carry = (acc >> 64) + uint64_t(v >> 64);
  // The carry runs on only while nonzero. None is lost at digit 8, since a product of two 256-bit
  // factors, and each partial sum of it, stays below 2^512.
  for (int i = at + 1; i < 8 && carry; ++i) {
    acc = u128(r[i]) + carry;
    r[i] = uint64_t(acc);
    carry = acc >> 64;
  }
}

// Pairs limbs into 64-bit digits, low limb first; limb() gives 0 past the top.
inline void loadDigits(const BigNum& x, uint64_t d[4]) {
  for (int i = 0; i < 4; ++i)
    d[i] = uint64_t(x.limb(2 * i)) | uint64_t(x.limb(2 * i + 1)) << 32;
}

void storeDigits(BigNum& out, const uint64_t r[8]) {
  vector<uint32_t>& l = out.limbsForUpdate();
  l.resize(16);
  for (int i = 0; i < 8; ++i) {
    l[2 * i] = uint32_t(r[i]);
    l[2 * i + 1] = uint32_t(r[i] >> 32);
  }
  // Two 8-limb factors can give a 15-limb product, so the top limb may be zero.
  out.normalise();
}

// A 128 x 128-bit half product (four limbs by four limbs) from four 64 x 64 -> 128-bit products,
// added into r at digit `at`.
inline void mulHalves(uint64_t r[8], int at, const uint64_t* a, const uint64_t* b) {
  addAt(r, at, u128(a[0]) * b[0]);
  addAt(r, at + 1, u128(a[0]) * b[1]);
  addAt(r, at + 1, u128(a[1]) * b[0]);
  addAt(r, at + 2, u128(a[1]) * b[1]);
}

// Splits each factor into 128-bit halves of two digits: low by low lands at digit 0, the two mixed
// products at digit 2, high by high at digit 4. Both factors are copied to local digits before out
// is written.
void multiply256(BigNum& out, const BigNum& a, const BigNum& b) {
  uint64_t x[4], y[4], r[8] = {};
  loadDigits(a, x);
  loadDigits(b, y);
  mulHalves(r, 0, x, y);
  mulHalves(r, 2, x, y + 2);
  mulHalves(r, 2, x + 2, y);
  mulHalves(r, 4, x + 2, y + 2);
  storeDigits(out, r);
}

void square256(BigNum& out, const BigNum& a) {
  uint64_t x[4], r[8] = {};
  loadDigits(a, x);
  for (int i = 0; i < 4; ++i) {
    // The square of digit i has weight 2i; each pair i < j is multiplied once, giving 10 products
    // instead of 16.
    addAt(r, 2 * i, u128(x[i]) * x[i]);
    for (int j = i + 1; j < 4; ++j) {
      u128 p = u128(x[i]) * x[j];
      // Doubled cross product: 2p may need 129 bits, so add it twice.
      addAt(r, i + j, p);
      addAt(r, i + j, p);
    }
  }
  storeDigits(out, r);
}

}  // namespace

void multiplyGeneral(BigNum& out, const BigNum& a, const BigNum& b) {
  const unsigned la = a.limbCount(), lb = b.limbCount();
  vector<uint32_t>& r = out.limbsForUpdate();
  // Clears the result before the factors are read, which is why out must be a different object
  // from a and b.
  r.clear();
  r.resize(la + lb, 0);
  const uint32_t* pa = a.limbData();
  const uint32_t* pb = b.limbData();
  for (unsigned i = 0; i < la; ++i) {
    uint64_t carry = 0;
    const uint64_t ai = pa[i];
    for (unsigned j = 0; j < lb; ++j) {
      // The largest case just fits: (2^32 - 1)^2 + 2(2^32 - 1) = 2^64 - 1.
      uint64_t t = r[i + j] + ai * pb[j] + carry;
      r[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    // Assigned, not added: earlier rows reached no further than limb i + lb - 1, so this one is
    // still 0.
    r[i + lb] = uint32_t(carry);
  }
  out.normalise();
}

void squareGeneral(BigNum& out, const BigNum& a) {
  const unsigned n = a.limbCount();
  const uint32_t* pa = a.limbData();
  vector<uint32_t>& r = out.limbsForUpdate();
  r.clear();
  r.resize(2 * n, 0);
  // Cross products once...
  for (unsigned i = 0; i < n; ++i) {
    uint64_t carry = 0;
    for (unsigned j = i + 1; j < n; ++j) {
      uint64_t t = r[i + j] + uint64_t(pa[i]) * pa[j] + carry;
      r[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    r[i + n] = uint32_t(carry);
  }
  // ...doubled, then the squares on the diagonal.
  uint32_t top = 0;
  // Shifts the whole sum left by one bit. The last top is 0, because twice the cross products is
  // at most the square, which fits 2n limbs.
  for (unsigned i = 0; i < 2 * n; ++i) {
    uint32_t v = r[i];
    r[i] = (v << 1) | top;
    top = v >> 31;
  }
  uint64_t carry = 0;
  for (unsigned i = 0; i < n; ++i) {
    uint64_t sq = uint64_t(pa[i]) * pa[i];
    // Only the low half of the square goes in here; its high half and the carry from this sum go
    // into the odd limb, and what overflows there moves on to the next pair.
    uint64_t lo = uint64_t(r[2 * i]) + uint32_t(sq) + carry;
    r[2 * i] = uint32_t(lo);
    uint64_t hi = uint64_t(r[2 * i + 1]) + (sq >> 32) + (lo >> 32);
    r[2 * i + 1] = uint32_t(hi);
    carry = hi >> 32;
  }
  out.normalise();
}

void multiply(BigNum& out, const BigNum& a, const BigNum& b) {
  // Counts are of normalised limbs, so the fixed path takes only factors of 225 to 256 bits; a
  // shorter one goes the general way.
  if (a.limbCount() == 8 && b.limbCount() == 8)
    multiply256(out, a, b);
  else
    multiplyGeneral(out, a, b);
}

void square(BigNum& out, const BigNum& a) {
  if (a.limbCount() == 8)
    square256(out, a);
  else
    squareGeneral(out, a);
}
