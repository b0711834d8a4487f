// Block-digest layer: buffers input into blocks, pads the last one, and leaves the compression
// function and the chaining values to the concrete digest (Sha1).
#pragma once

#include "installer/crypto/ByteSink.h"

class Digest : public ByteSink {
 public:
  void write(const void* bytes, size_t count) override;

  // Loads the initial chaining values.
  virtual void init() = 0;
  // Compresses the buffered block.
  virtual void transform() = 0;

  uint64_t byteCount() const { return count_; }

 protected:
  // Compresses `blocks` whole blocks straight from the caller's memory, skipping the buffer;
  // the default copies each through the buffer and calls transform().
  virtual void transformBlocks(const uint8_t* data, size_t blocks);
  // Appends the padding and the bit count, compresses the last block(s) and empties the digest.
  void pad(bool littleEndianLength);

  uint64_t count_ = 0;
  alignas(16) uint8_t block_[128] = {};
};
