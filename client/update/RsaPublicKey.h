// Reading the update key: an RSA public key in a PEM "PUBLIC KEY" block (SubjectPublicKeyInfo).
#pragma once

#include <openssl/evp.h>

#include <cstddef>

// The RSA public key of a PEM text, or null when the text holds none (a key of another type, a
// private key, no PEM). The usual block is read here directly into the key's modulus and
// exponent; OpenSSL's decoders, which take the time of checking a megabyte's signature, read
// only what that reading does not know.
[[nodiscard]] EVP_PKEY* readRsaPublicKey(char const* text, size_t length);
