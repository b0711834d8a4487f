// The byte sink at the root of the installer's digest family: anything that swallows bytes and
// finally writes a fixed-size result (a digest, or a keyed digest through Hmac).
#pragma once

#include <cstddef>
#include <cstdint>

class ByteSink {
 public:
  // Bytes kept free at the end of the last block for the message length.
  virtual size_t lengthFieldSize() const { return 8; }
  virtual ~ByteSink() = default;
  virtual void write(const void* bytes, size_t count) = 0;
  virtual size_t blockSize() const { return 64; }
  virtual size_t digestSize() const = 0;
  // Writes digestSize() bytes; afterwards the sink is empty and the next write starts over.
  virtual void finish(uint8_t* out) = 0;
};
