// BigNum representation, conversions, shifts, addition and comparison.
#include "installer/crypto/BigNum.h"

#include <cstdio>

// Converts, shifts, adds and compares integers held as 32-bit limbs. Size tests rely on the
// trimmed form: bitLength looks at the top limb alone, and less compares limb counts before any
// value. Steps that can leave zero limbs on top, or an empty vector, therefore end here, while
// additions and left shifts of nonzero values only grow and need no trimming.
void BigNum::normalise() {
  while (limbs_.size() > 1 && limbs_.back() == 0)
    limbs_.pop_back();
  if (limbs_.empty())
    limbs_.push_back(0);
}

BigNum BigNum::fromBytes(const uint8_t* bytes, unsigned count) {
  BigNum r;
  // One limb more than the bytes need, so a count of 0 still leaves a limb; normalise drops the
  // spare.
  r.limbs_.resize((count + 3) / 4 + 1, 0);
  for (unsigned i = 0; i < count; ++i) {
    unsigned pos = count - 1 - i;  // byte significance
    r.limbs_[pos / 4] |= uint32_t(bytes[i]) << (8 * (pos % 4));
  }
  r.normalise();
  return r;
}

BigNum BigNum::fromSmall(uint32_t value) {
  BigNum r;
  r.limbs_[0] = value;
  return r;
}

vector<uint8_t> BigNum::toBytes() const {
  vector<uint8_t> out;
  // Zero has bit length 0 and so gives an empty vector; 9 bits round up to 2 bytes.
  unsigned bytes = (bitLength() + 7) / 8;
  out.resize(bytes);
  for (unsigned i = 0; i < bytes; ++i)
    out[bytes - 1 - i] = uint8_t(limbs_[i / 4] >> (8 * (i % 4)));
  return out;
}

string BigNum::toString() const {
  string s;
  for (unsigned i = limbs_.size(); i-- > 0;) {
    char buf[12];
    snprintf(buf, sizeof buf, "%.8x", limbs_[i]);
    if (i + 1 != limbs_.size())
      s += '.';
    s += buf;
  }
  return s;
}

unsigned BigNum::bitLength() const {
  uint32_t top = limbs_.back();
  // __builtin_clz is undefined for 0, which is the top limb only when the number is zero; 32 then
  // makes the length 0.
  unsigned lz = top ? unsigned(__builtin_clz(top)) : 32;
  return 32 * limbs_.size() - lz;
}

unsigned BigNum::lowestSetBit() const {
  for (unsigned i = 0; i < limbs_.size(); ++i)
    if (limbs_[i])
      return 32 * i + unsigned(__builtin_ctz(limbs_[i]));
  return 0;
}

bool BigNum::bit(unsigned i) const {
  return (limb(i / 32) >> (i % 32)) & 1;
}

void BigNum::truncateBits(unsigned n) {
  // Limbs that hold the low n bits, rounded up: n = 40 keeps 2 limbs and masks the second to its
  // low 8 bits. n = 0 empties the vector, and normalise restores the zero limb.
  unsigned keep = (n + 31) / 32;
  if (keep < limbs_.size())
    limbs_.resize(keep);
  if (n % 32 && keep <= limbs_.size() && keep > 0)
    limbs_[keep - 1] &= (uint32_t(1) << (n % 32)) - 1;
  normalise();
}

void BigNum::shiftLeft(unsigned n) {
  // Inserting low limbs under a zero would leave it with zero limbs on top.
  if (isZero())
    return;
  unsigned whole = n / 32, bits = n % 32;
  if (whole)
    limbs_.insert(limbs_.begin(), whole, 0u);
  // A shift by whole limbs must skip this loop, since v >> 32 is undefined for a 32-bit limb.
  if (bits) {
    uint32_t carry = 0;
    for (unsigned i = whole; i < limbs_.size(); ++i) {
      uint32_t v = limbs_[i];
      limbs_[i] = (v << bits) | carry;
      carry = v >> (32 - bits);
    }
    if (carry)
      limbs_.push_back(carry);
  }
}

void BigNum::shiftRight(unsigned n) {
  dropLimbs(n / 32);
  unsigned bits = n % 32;
  if (bits) {
    for (unsigned i = 0; i < limbs_.size(); ++i) {
      // Limb i + 1 is still unshifted because the loop runs upwards.
      uint32_t hi = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
      limbs_[i] = (limbs_[i] >> bits) | (hi << (32 - bits));
    }
    normalise();
  }
}

void BigNum::dropLimbs(unsigned n) {
  if (n >= limbs_.size()) {
    limbs_.clear();
    limbs_.push_back(0);
    return;
  }
  limbs_.erase(limbs_.begin(), limbs_.begin() + n);
}

BigNum power2Times(const BigNum& x, unsigned n) {
  if (x.limbCount() == 1 && x.limb(0) == 1) {
    // 2^n directly: one limb with one bit.
    BigNum r;
    vector<uint32_t>& l = r.limbsForUpdate();
    l.resize(n / 32 + 1, 0);
    // For n = 40 this sets bit 8 of limb 1.
    l[n / 32] = uint32_t(1) << (n % 32);
    return r;
  }
  BigNum r = x;
  r.shiftLeft(n);
  return r;
}

void add(BigNum& a, const BigNum& b) {
  vector<uint32_t>& l = a.limbsForUpdate();
  if (l.size() < b.limbCount())
    l.resize(b.limbCount(), 0);
  uint64_t carry = 0;
  for (unsigned i = 0; i < l.size(); ++i) {
    // Past b's top limb with no carry left, the remaining limbs of a stay as they are.
    if (i >= b.limbCount() && carry == 0)
      break;
    uint64_t s = uint64_t(l[i]) + b.limb(i) + carry;
    l[i] = uint32_t(s);
    carry = s >> 32;
  }
  if (carry)
    l.push_back(uint32_t(carry));
}

void addSmall(BigNum& a, uint32_t b) {
  vector<uint32_t>& l = a.limbsForUpdate();
  // The addend enters as the first carry, so the loop ends as soon as nothing is left to pass on.
  uint64_t carry = b;
  for (unsigned i = 0; i < l.size() && carry; ++i) {
    uint64_t s = uint64_t(l[i]) + carry;
    l[i] = uint32_t(s);
    carry = s >> 32;
  }
  if (carry)
    l.push_back(uint32_t(carry));
}

bool subtract(BigNum& a, const BigNum& b) {
  // Checked before a is touched, so a refusal leaves it unchanged and the last borrow is sure to
  // be 0.
  if (less(a, b))
    return false;
  vector<uint32_t>& l = a.limbsForUpdate();
  int64_t borrow = 0;
  for (unsigned i = 0; i < l.size(); ++i) {
    if (i >= b.limbCount() && borrow == 0)
      break;
    int64_t d = int64_t(l[i]) - int64_t(b.limb(i)) - borrow;
    borrow = d < 0;
    // A negative difference gets 2^32 back: 0 - 1 stores 0xFFFFFFFF and borrows 1 from the next
    // limb.
    l[i] = uint32_t(d + (borrow << 32));
  }
  a.normalise();
  return true;
}

void multiplySmall(BigNum& a, uint32_t k) {
  vector<uint32_t>& l = a.limbsForUpdate();
  uint64_t carry = 0;
  for (unsigned i = 0; i < l.size(); ++i) {
    // Cannot overflow: (2^32 - 1)^2 plus a carry below 2^32 stays under 2^64.
    uint64_t p = uint64_t(l[i]) * k + carry;
    l[i] = uint32_t(p);
    carry = p >> 32;
  }
  if (carry)
    l.push_back(uint32_t(carry));
  a.normalise();
}

bool less(const BigNum& a, const BigNum& b) {
  if (a.limbCount() != b.limbCount())
    return a.limbCount() < b.limbCount();
  // With equal counts, the highest limb that differs decides.
  for (unsigned i = a.limbCount(); i-- > 0;)
    if (a.limb(i) != b.limb(i))
      return a.limb(i) < b.limb(i);
  return false;
}

bool equal(const BigNum& a, const BigNum& b) {
  return !less(a, b) && !less(b, a);
}
