// Two-dimensional x-only ladder for W = s*Q + e*G on the Montgomery curve v^2 = u^3 + A u^2 + u.
//
// The ladder keeps the four points P[i][j] = (a + i)Q + (b + j)G, where a and b are the scalars'
// bits read so far. One more bit pair (x, y) needs the four points (2a + x + i)Q + (2b + y + j)G,
// and each of them is a sum of two old points whose difference is 0, Q, G or Q + G: so every
// step is a doubling or a differential addition with a known difference, which only
// u-coordinates need. u(Q + G) comes from the chord rule on the affine points.
#include "installer/crypto/Curve25519Verify.h"

#include "installer/crypto/Fe25519.h"
#include "installer/crypto/Sha256.h"

#include <cstring>

namespace {

constexpr uint32_t kA = 486662;
constexpr uint32_t kA24 = 121666;  // (A + 2) / 4

// Projective u-coordinate X:Z; Z = 0 is the point at infinity.
struct XZ {
  Fe25519 x, z;
};

XZ xDouble(const XZ& p) {
  Fe25519 sum = feSquare(feAdd(p.x, p.z));
  Fe25519 diff = feSquare(feSub(p.x, p.z));
  Fe25519 fourXZ = feSub(sum, diff);
  return {feMul(sum, diff), feMul(fourXZ, feAdd(diff, feMulSmall(fourXZ, kA24)))};
}

// p + q, given the difference p - q (or q - p: u is the same).
XZ xAdd(const XZ& p, const XZ& q, const XZ& difference) {
  Fe25519 da = feMul(feSub(p.x, p.z), feAdd(q.x, q.z));
  Fe25519 cb = feMul(feAdd(p.x, p.z), feSub(q.x, q.z));
  return {feMul(difference.z, feSquare(feAdd(da, cb))), feMul(difference.x, feSquare(feSub(da, cb)))};
}

bool bitOf(const uint8_t k[32], int i) {
  return (k[i / 8] >> (i % 8)) & 1;
}

bool canonical(const uint8_t u[32]) {
  uint8_t back[32];
  Fe25519::fromBytes(u).toBytes(back);
  return (u[31] & 0x80) == 0 && memcmp(back, u, 32) == 0;
}

// The affine point with u-coordinate u and the even y; false when u is not on the curve.
bool liftEven(const Fe25519& u, Fe25519& y) {
  Fe25519 u2 = feSquare(u);
  Fe25519 rhs = feAdd(feAdd(feMul(u2, u), feMulSmall(u2, kA)), u);
  return feSqrtEven(rhs, y);
}

}  // namespace

bool twoScalarU(const uint8_t a[32], const uint8_t key[32], const uint8_t b[32], uint8_t uOut[32]) {
  if (!canonical(key))
    return false;
  const Fe25519 uq = Fe25519::fromBytes(key);
  const Fe25519 ug = Fe25519::fromSmall(9);
  Fe25519 yq, yg;
  // u = 0 is the point of order two, useless as a difference in the ladder.
  if (uq.isZero() || !liftEven(uq, yq) || !liftEven(ug, yg))
    return false;

  XZ q{uq, Fe25519::one()};
  XZ g{ug, Fe25519::one()};
  XZ qg;  // Q + G
  Fe25519 du = feSub(uq, ug);
  if (du.isZero()) {
    // Both points have the even y, so Q = G and Q + G = 2G.
    qg = xDouble(g);
  } else {
    Fe25519 lambda = feMul(feSub(yq, yg), feInvert(du));
    Fe25519 u = feSub(feSub(feSub(feSquare(lambda), Fe25519::fromSmall(kA)), uq), ug);
    if (u.isZero())
      return false;  // Q + G of order two: no usable difference.
    qg = {u, Fe25519::one()};
  }

  const XZ infinity{Fe25519::one(), Fe25519::zero()};
  XZ p[2][2] = {{infinity, g}, {q, qg}};
  // Split of a target offset 0, 1, 2 into two old offsets.
  static const int kFirst[3] = {0, 1, 1};
  static const int kSecond[3] = {0, 0, 1};
  for (int bit = 255; bit >= 0; --bit) {
    const int x = bitOf(a, bit);
    const int y = bitOf(b, bit);
    XZ next[2][2];
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        const int c = x + i, d = y + j;
        const int c1 = kFirst[c], c2 = kSecond[c], d1 = kFirst[d], d2 = kSecond[d];
        const XZ& first = p[c1][d1];
        const XZ& second = p[c2][d2];
        const int dq = c1 - c2, dg = d1 - d2;
        if (dq == 0 && dg == 0)
          next[i][j] = xDouble(first);
        else
          next[i][j] = xAdd(first, second, dq == 0 ? g : dg == 0 ? q : qg);
      }
    }
    memcpy(p, next, sizeof p);
  }
  if (p[0][0].z.isZero())
    return false;
  feMul(p[0][0].x, feInvert(p[0][0].z)).toBytes(uOut);
  return true;
}

void signatureScalar(const uint8_t digest[20], const uint8_t r[16], uint8_t e[32]) {
  sha256(digest, 20, e);
  for (int i = 0; i < 16; ++i)
    e[8 + i] ^= r[i];
  e[0] &= 0xF8;
  e[31] = (e[31] & 0x7F) | 0x40;
}

bool verifyDigestSignature(const uint8_t digest[20], const uint8_t r[16], const uint8_t s[32],
                           const uint8_t key[32]) {
  uint8_t e[32];
  signatureScalar(digest, r, e);
  uint8_t u[32];
  if (!twoScalarU(s, key, e, u))
    return false;
  uint8_t h[32];
  sha256(u, 32, h);
  return memcmp(h, r, 16) == 0;
}
