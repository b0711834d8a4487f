// BigNum division (Knuth's algorithm D), gcd, modular inverse, lcm and the special reduction.
#include "installer/crypto/BigNum.h"

#include <utility>

namespace {

void shortDivide(const BigNum& a, uint32_t d, BigNum* quotient, BigNum* remainder) {
  BigNum q;
  vector<uint32_t>& ql = q.limbsForUpdate();
  ql.resize(a.limbCount(), 0);
  uint64_t rem = 0;
  for (unsigned i = a.limbCount(); i-- > 0;) {
    uint64_t cur = rem << 32 | a.limb(i);
    ql[i] = uint32_t(cur / d);
    rem = cur % d;
  }
  q.normalise();
  if (quotient)
    *quotient = std::move(q);
  if (remainder)
    *remainder = BigNum::fromSmall(uint32_t(rem));
}

}  // namespace

bool divide(const BigNum& a, const BigNum& b, BigNum* quotient, BigNum* remainder) {
  if (b.isZero())
    return false;
  if (less(a, b)) {
    if (remainder)
      *remainder = a;
    if (quotient)
      *quotient = BigNum();
    return true;
  }
  const unsigned n = b.limbCount();
  if (n == 1) {
    shortDivide(a, b.limb(0), quotient, remainder);
    return true;
  }
  const unsigned m = a.limbCount() - n;
  // Normalise: the divisor's top limb gets its top bit set; the dividend gains a limb.
  const int s = __builtin_clz(b.limb(n - 1));
  vector<uint32_t> vn(n, 0u), un(a.limbCount() + 1, 0u);
  for (unsigned i = n; i-- > 1;)
    vn[i] = (b.limb(i) << s) | (s ? uint32_t(uint64_t(b.limb(i - 1)) >> (32 - s)) : 0);
  vn[0] = b.limb(0) << s;
  un[a.limbCount()] = s ? uint32_t(uint64_t(a.limb(a.limbCount() - 1)) >> (32 - s)) : 0;
  for (unsigned i = a.limbCount(); i-- > 1;)
    un[i] = (a.limb(i) << s) | (s ? uint32_t(uint64_t(a.limb(i - 1)) >> (32 - s)) : 0);
  un[0] = a.limb(0) << s;

  BigNum q;
  vector<uint32_t>& ql = q.limbsForUpdate();
  ql.resize(m + 1, 0);
  const uint64_t base = uint64_t(1) << 32;
  for (unsigned j = m + 1; j-- > 0;) {
    // Estimate the quotient limb from the top two limbs, then correct it at most twice.
    uint64_t num = uint64_t(un[j + n]) << 32 | un[j + n - 1];
    uint64_t qhat = num / vn[n - 1];
    uint64_t rhat = num % vn[n - 1];
    while (qhat >= base || qhat * vn[n - 2] > (rhat << 32 | un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= base)
        break;
    }
    // Multiply back and subtract.
    int64_t k = 0, t;
    for (unsigned i = 0; i < n; ++i) {
      uint64_t p = qhat * vn[i];
      t = int64_t(un[i + j]) - k - int64_t(p & 0xFFFFFFFFu);
      un[i + j] = uint32_t(t);
      k = int64_t(p >> 32) - (t >> 32);
    }
    t = int64_t(un[j + n]) - k;
    un[j + n] = uint32_t(t);
    ql[j] = uint32_t(qhat);
    if (t < 0) {
      // The estimate was one too large: add the divisor back.
      --ql[j];
      uint64_t c = 0;
      for (unsigned i = 0; i < n; ++i) {
        uint64_t sum = uint64_t(un[i + j]) + vn[i] + c;
        un[i + j] = uint32_t(sum);
        c = sum >> 32;
      }
      un[j + n] = uint32_t(un[j + n] + c);
    }
  }
  if (remainder) {
    BigNum r;
    vector<uint32_t>& rl = r.limbsForUpdate();
    rl.resize(n, 0);
    for (unsigned i = 0; i < n; ++i)
      rl[i] = (un[i] >> s) | (s ? uint32_t(uint64_t(un[i + 1]) << (32 - s)) : 0);
    r.normalise();
    *remainder = std::move(r);
  }
  if (quotient) {
    q.normalise();
    *quotient = std::move(q);
  }
  return true;
}

BigNum gcd(const BigNum& a, const BigNum& b) {
  if (a.isZero())
    return b;
  if (b.isZero())
    return a;
  BigNum x = a, y = b;
  unsigned shift = x.lowestSetBit() < y.lowestSetBit() ? x.lowestSetBit() : y.lowestSetBit();
  x.shiftRight(x.lowestSetBit());
  while (!y.isZero()) {
    y.shiftRight(y.lowestSetBit());
    if (less(y, x)) {
      BigNum t = std::move(x);
      x = std::move(y);
      y = std::move(t);
    }
    (void)subtract(y, x);  // y >= x here
  }
  x.shiftLeft(shift);
  return x;
}

bool inverseMod(const BigNum& a, const BigNum& m, BigNum& out) {
  if (less(m, BigNum::fromSmall(2)))
    return false;
  // Remainder sequence r0, r1, ... with coefficients t kept modulo m (t_i * a = r_i mod m).
  BigNum r0 = m, r1, t0, t1 = BigNum::fromSmall(1);
  (void)divide(a, m, nullptr, &r1);
  while (!r1.isZero()) {
    BigNum q, r2;
    (void)divide(r0, r1, &q, &r2);
    BigNum qt, qtMod;
    multiply(qt, q, t1);
    (void)divide(qt, m, nullptr, &qtMod);
    BigNum t2 = t0;
    add(t2, m);
    (void)subtract(t2, qtMod);
    if (!less(t2, m))
      (void)subtract(t2, m);
    r0 = std::move(r1);
    r1 = std::move(r2);
    t0 = std::move(t1);
    t1 = std::move(t2);
  }
  if (!(r0.limbCount() == 1 && r0.limb(0) == 1))
    return false;
  out = std::move(t0);
  return true;
}

BigNum lcm(const BigNum& a, const BigNum& b) {
  if (a.isZero() || b.isZero())
    return BigNum();
  const BigNum& larger = less(a, b) ? b : a;
  const BigNum& smaller = less(a, b) ? a : b;
  BigNum part, out;
  (void)divide(smaller, gcd(a, b), &part, nullptr);
  multiply(out, larger, part);
  return out;
}

void reduceSpecial(BigNum& x, const BigNum& m, uint32_t k) {
  const unsigned n = m.limbCount();
  while (x.limbCount() > n) {
    BigNum high = x;
    high.dropLimbs(n);
    x.truncateBits(32 * n);
    multiplySmall(high, k);
    add(x, high);
  }
  if (!less(x, m))
    (void)subtract(x, m);
  // One subtraction suffices while k < m; a one-limb modulus with k above half the limb range
  // leaves more, which plain division settles.
  if (!less(x, m)) {
    BigNum r;
    (void)divide(x, m, nullptr, &r);
    x = std::move(r);
  }
}
