// One-shot SHA-256 (FIPS 180-4) for the signature check, which hashes only a few dozen bytes.
#pragma once

#include <cstddef>
#include <cstdint>

void sha256(const void* data, size_t length, uint8_t out[32]);
