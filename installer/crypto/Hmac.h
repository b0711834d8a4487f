// HMAC (RFC 2104) as a byte sink over any digest of the family; the inner digest is borrowed.
#pragma once

#include "installer/crypto/ByteSink.h"
#include "runtime/String.h"

class Hmac : public ByteSink {
 public:
  // A key longer than the inner digest's block becomes its digest; a shorter one is kept as is.
  Hmac(ByteSink& inner, const void* key, size_t keyLength);
  Hmac(ByteSink& inner, const char* key);
  Hmac(ByteSink& inner, const string& key);

  void write(const void* bytes, size_t count) override;
  size_t blockSize() const override { return inner_.blockSize(); }
  size_t digestSize() const override { return inner_.digestSize(); }
  // Keys an empty message too: the inner pad block is always hashed.
  void finish(uint8_t* out) override;

 private:
  void start();
  void writePad(uint8_t fill);

  ByteSink& inner_;
  bool started_ = false;
  uint8_t key_[131] = {};
  size_t keyLength_ = 0;
};
