// EC-KCDSA signing over Curve25519 with scalar arithmetic modulo the group order on BigNum:
// W = k G, r = SHA-256(u(W)) cut to 16 bytes, s = (k - e) / x mod L, where x is chosen so that
// x G is the key point with the even y (the point the verifier lifts the key to).
#include "installer/package/PackageSigner.h"

#include "installer/crypto/BigNum.h"
#include "installer/crypto/Curve25519Verify.h"
#include "installer/crypto/Sha1.h"
#include "installer/crypto/Sha256.h"
#include "installer/package/PackageFormat.h"

#include <cstring>

namespace {

// L = 2^252 + 27742317777372353535851937790883648493, big-endian.
const uint8_t kOrder[32] = {
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x14, 0xde, 0xf9, 0xde, 0xa2, 0xf7, 0x9c, 0xd6, 0x58, 0x12, 0x63, 0x1a, 0x5c, 0xf5, 0xd3, 0xed,
};

BigNum order() {
  return BigNum::fromBytes(kOrder, 32);
}

BigNum fromLe(const uint8_t* le, unsigned n) {
  uint8_t be[64];
  for (unsigned i = 0; i < n; ++i)
    be[i] = le[n - 1 - i];
  return BigNum::fromBytes(be, n);
}

void toLe32(const BigNum& x, uint8_t out[32]) {
  memset(out, 0, 32);
  vector<uint8_t> be = x.toBytes();
  for (unsigned i = 0; i < be.size() && i < 32; ++i)
    out[i] = be[be.size() - 1 - i];
}

BigNum modOrder(const BigNum& x) {
  BigNum r;
  (void)divide(x, order(), nullptr, &r);
  return r;
}

// u(k G).
bool baseMultiple(const BigNum& k, uint8_t u[32]) {
  uint8_t zero[32] = {}, nine[32] = {9}, kb[32];
  toLe32(k, kb);
  return twoScalarU(zero, nine, kb, u);
}

bool signWith(const BigNum& x, const uint8_t digest[20], const BigNum& k, uint8_t trailer[68]) {
  uint8_t w[32], h[32];
  if (!baseMultiple(k, w))
    return false;
  sha256(w, 32, h);
  memcpy(trailer, digest, 20);
  memcpy(trailer + 20, h, 16);
  uint8_t eb[32];
  signatureScalar(digest, trailer + 20, eb);
  const BigNum l = order();
  BigNum diff = k;  // k - e mod L, kept non-negative
  add(diff, l);
  if (!subtract(diff, modOrder(fromLe(eb, 32))))
    return false;
  BigNum inv, s;
  if (!inverseMod(x, l, inv))
    return false;
  BigNum product;
  multiply(product, modOrder(diff), inv);
  s = modOrder(product);
  toLe32(s, trailer + 36);
  return true;
}

}  // namespace

bool packagePublicKey(const uint8_t privateKey[32], uint8_t publicKey[32]) {
  BigNum x = modOrder(fromLe(privateKey, 32));
  return !x.isZero() && baseMultiple(x, publicKey);
}

bool signPackageDigest(const uint8_t privateKey[32], const uint8_t digest[20], const uint8_t nonce[32],
                       uint8_t trailer[68]) {
  BigNum x = modOrder(fromLe(privateKey, 32));
  BigNum k = modOrder(fromLe(nonce, 32));
  uint8_t pub[32];
  if (x.isZero() || k.isZero() || !baseMultiple(x, pub))
    return false;
  // The verifier takes the key point with the even y; x G may be its negative, which
  // L - x then reaches. One verification tells which.
  if (!signWith(x, digest, k, trailer))
    return false;
  if (verifyDigestSignature(trailer, trailer + 20, trailer + 36, pub))
    return true;
  BigNum negated = order();
  (void)subtract(negated, x);
  return signWith(negated, digest, k, trailer) &&
         verifyDigestSignature(trailer, trailer + 20, trailer + 36, pub);
}

bool signPackageImage(string& image, const uint8_t privateKey[32], const uint8_t* nonce) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(image.data());
  const unsigned size = image.size();
  if (size < kFileHeaderSize)
    return false;
  // Walk the parts to find where the digest starts.
  unsigned digestStart = kFileHeaderSize;
  unsigned at = kFileHeaderSize;
  while (at < size) {
    if (size - at < kPartHeaderSize)
      return false;
    const unsigned type = loadLe16(p + at);
    const uint64_t length = loadLe32(p + at + 2);
    if (type == PART_PACKAGE_HEADER)
      digestStart = at;
    if (length > size - at - kPartHeaderSize)
      return false;
    at += kPartHeaderSize + unsigned(length);
  }
  uint8_t header[kPartHeaderSize];
  storeLe16(header, PART_SIGNATURE);
  storeLe32(header + 2, 68);
  image.append(reinterpret_cast<const char*>(header), kPartHeaderSize);
  p = reinterpret_cast<const uint8_t*>(image.data());
  Sha1 sha;
  sha.write(p + digestStart, image.size() - digestStart);
  uint8_t digest[20];
  sha.finish(digest);
  uint8_t derived[32];
  if (!nonce) {
    uint8_t seed[52];
    memcpy(seed, privateKey, 32);
    memcpy(seed + 32, digest, 20);
    sha256(seed, sizeof seed, derived);
    nonce = derived;
  }
  uint8_t trailer[68];
  if (!signPackageDigest(privateKey, digest, nonce, trailer)) {
    image.resize(size);
    return false;
  }
  image.append(reinterpret_cast<const char*>(trailer), 68);
  storeLe32(reinterpret_cast<uint8_t*>(image.data()) + 4, image.size() - kFileHeaderSize);
  return true;
}
