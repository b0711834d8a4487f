// Signing packages for tests and tools: the counterpart of PackageReader::verifyTrailer. The
// installer itself never signs; the private key only ever comes from the caller.
#pragma once

#include "runtime/String.h"

#include <cstdint>

// The verification key (u-coordinate) of a private scalar.
[[nodiscard]] bool packagePublicKey(const uint8_t privateKey[32], uint8_t publicKey[32]);

// The 68-byte trailer {digest, r, s} for a digest. The nonce (any 32 bytes, reduced modulo the
// group order) must never repeat for one key; zero is refused.
[[nodiscard]] bool signPackageDigest(const uint8_t privateKey[32], const uint8_t digest[20],
                                     const uint8_t nonce[32], uint8_t trailer[68]);

// Appends a signed type 9 part to a finished package image held in memory and updates the
// file header's length. The digest covers the parts from the last type 1 part (or the first
// part) up to the new part's header. Without a nonce, one is derived from the key and digest.
[[nodiscard]] bool signPackageImage(string& image, const uint8_t privateKey[32],
                                    const uint8_t* nonce = nullptr);
