// Block buffering and padding shared by the installer's digests.
#include "installer/crypto/Digest.h"

#include <cstring>

#include "runtime/ByteOrder.h"

// Feeds input of any length to transform in whole blocks, holding back a partial block between
// calls. A zero count_ marks an empty digest, so write or pad then runs init first. As pad only
// resets count_, the chaining values stay readable until the next write.
void Digest::write(const void* bytes, size_t count) {
  if (count == 0)
    return;
  // A fresh or just-finished digest starts over by itself.
  if (count_ == 0)
    init();
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const size_t bs = blockSize();
  size_t pos = static_cast<size_t>(count_ % bs);
  if (pos != 0) {
    size_t take = bs - pos < count ? bs - pos : count;
    memcpy(block_ + pos, p, take);
    p += take;
    count -= take;
    count_ += take;
    if (pos + take < bs)
      return;
    transform();
  }
  size_t whole = count / bs;
  if (whole != 0) {
    // The default transformBlocks overwrites block_, so the buffer must hold no pending bytes
    // here.
    transformBlocks(p, whole);
    p += whole * bs;
    count -= whole * bs;
    count_ += whole * bs;
  }
  if (count != 0) {
    memcpy(block_, p, count);
    count_ += count;
  }
}

void Digest::transformBlocks(const uint8_t* data, size_t blocks) {
  const size_t bs = blockSize();
  for (size_t i = 0; i < blocks; ++i) {
    memcpy(block_, data + i * bs, bs);
    transform();
  }
}

void Digest::pad(bool littleEndianLength) {
  if (count_ == 0)
    init();
  const size_t bs = blockSize();
  const size_t lenSize = lengthFieldSize();
  size_t pos = static_cast<size_t>(count_ % bs);
  block_[pos++] = 0x80;
  // With 64-byte blocks and an 8-byte length, 55 buffered bytes still fit; 56 leave 7 free and
  // need another block.
  if (bs - pos < lenSize) {
    memset(block_ + pos, 0, bs - pos);
    transform();
    pos = 0;
  }
  memset(block_ + pos, 0, bs - lenSize - pos);
  uint64_t bits = count_ * 8;
  uint8_t* len = block_ + bs - 8;
  if (littleEndianLength) {
    storeLe64(len, bits);
  } else {
    storeBe64(len, bits);
  }
  transform();
  count_ = 0;
}
