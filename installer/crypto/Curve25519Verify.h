// The package signature check: EC-KCDSA over Curve25519 on u-coordinates, with a
// two-dimensional x-only Montgomery ladder. Fixed-size arithmetic, no heap.
#pragma once

#include <cstdint>

// Size of the signature trailer at the start of a signature part: digest, r, s.
constexpr unsigned kTrailerSize = 68;

// Checks the signature (r, s) of a 20-byte package digest against a verification key (the
// key's u-coordinate, 32 little-endian bytes). Keys that are not canonical, not on the curve,
// or of low order, and signatures whose point W is the point at infinity, answer false.
[[nodiscard]] bool verifyDigestSignature(const uint8_t digest[20], const uint8_t r[16], const uint8_t s[32],
                                         const uint8_t key[32]);

// u(a*Q + b*G) for the affine points Q (key) and G (base), both with the even y; exposed for
// tests. a and b are 256-bit little-endian scalars. False for a bad key or the point at
// infinity.
[[nodiscard]] bool twoScalarU(const uint8_t a[32], const uint8_t key[32], const uint8_t b[32],
                              uint8_t uOut[32]);

// The scalar e of the check: SHA-256 of the digest with bytes 8..23 XORed with r, clamped.
void signatureScalar(const uint8_t digest[20], const uint8_t r[16], uint8_t e[32]);
