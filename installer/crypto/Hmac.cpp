// HMAC over the digest family: inner pad 0x36, outer pad 0x5C.
#include "installer/crypto/Hmac.h"

#include <cstring>

Hmac::Hmac(ByteSink& inner, const void* key, size_t keyLength) : inner_(inner) {
  // The key buffer holds any block of the family (at most 128 bytes) and any digest.
  if (keyLength > inner_.blockSize()) {
    inner_.write(key, keyLength);
    inner_.finish(key_);
    keyLength_ = inner_.digestSize();
  } else {
    memcpy(key_, key, keyLength);
    keyLength_ = keyLength;
  }
}

Hmac::Hmac(ByteSink& inner, const char* key) : Hmac(inner, key, strlen(key)) {}

Hmac::Hmac(ByteSink& inner, const string& key) : Hmac(inner, key.data(), key.size()) {}

void Hmac::writePad(uint8_t fill) {
  uint8_t pad[128];
  const size_t bs = inner_.blockSize();
  memset(pad, fill, bs);
  for (size_t i = 0; i < keyLength_; ++i)
    pad[i] ^= key_[i];
  inner_.write(pad, bs);
}

void Hmac::start() {
  started_ = true;
  writePad(0x36);
}

void Hmac::write(const void* bytes, size_t count) {
  if (!started_)
    start();
  inner_.write(bytes, count);
}

void Hmac::finish(uint8_t* out) {
  if (!started_)
    start();
  inner_.finish(out);
  writePad(0x5C);
  inner_.write(out, inner_.digestSize());
  inner_.finish(out);
  started_ = false;
}
