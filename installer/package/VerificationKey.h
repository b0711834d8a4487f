// The package verification key of this build: a Curve25519 u-coordinate supplied as a build
// setting (ZORV_PACKAGE_KEY, 64 hex digits, little-endian bytes). A build without one refuses
// every signature; the tests bring their own key and never make it a default.
#pragma once

#include <cstdint>

// Copies the build's key; false when the build has none (or it is malformed).
[[nodiscard]] bool buildVerificationKey(uint8_t out[32]);
// Whether the build's key is the published test key (a release must never ship it).
bool buildKeyIsTestKey();
