// SHA-1 (FIPS 180-4) on the block-digest layer; the package reader digests every part with it.
#pragma once

#include "installer/crypto/Digest.h"

class Sha1 : public Digest {
 public:
  static constexpr size_t kSize = 20;

  Sha1() { Sha1::init(); }

  size_t digestSize() const override { return kSize; }
  void finish(uint8_t* out) override;
  void init() override;
  void transform() override;

 protected:
  void transformBlocks(const uint8_t* data, size_t blocks) override;

 private:
  uint32_t h_[5];
};

// The compression function over whole 64-byte blocks; uses the CPU's SHA instructions when present.
void sha1Compress(uint32_t state[5], const uint8_t* data, size_t blocks);
// The portable form, kept callable so that tests can compare both paths.
void sha1CompressPortable(uint32_t state[5], const uint8_t* data, size_t blocks);
// Whether sha1Compress uses the SHA instructions on this machine.
bool sha1HasHardwarePath();
