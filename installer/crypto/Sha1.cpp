// SHA-1 chaining values, finishing, and the portable compression function.
#include "installer/crypto/Sha1.h"

#include "runtime/ByteOrder.h"

namespace {

// Keeps the five-word SHA-1 state and folds 64-byte blocks into it. The class methods seed h_,
// pass the buffered block or whole caller blocks to sha1Compress, and write the state out
// big-endian once padding is done. The portable loop runs the 80 rounds per block.
inline uint32_t rol(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

}  // namespace

void Sha1::init() {
  h_[0] = 0x67452301;
  h_[1] = 0xEFCDAB89;
  h_[2] = 0x98BADCFE;
  h_[3] = 0x10325476;
  h_[4] = 0xC3D2E1F0;
}

void Sha1::transform() {
  sha1Compress(h_, block_, 1);
}

void Sha1::transformBlocks(const uint8_t* data, size_t blocks) {
  sha1Compress(h_, data, blocks);
}

void Sha1::finish(uint8_t* out) {
  pad(false);
  for (int i = 0; i < 5; ++i) {
    storeBe32(out + 4 * i, h_[i]);
  }
}

void sha1CompressPortable(uint32_t state[5], const uint8_t* data, size_t blocks) {
  for (; blocks != 0; --blocks, data += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
      w[i] = loadBe32(data + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t wi;
      if (i < 16) {
        wi = w[i];
      } else {
        // The 16-word ring stands in for an 80-word schedule: the indexes reach back 3, 8, 14 and
        // 16 words. At i = 16 they are 13, 8, 2 and 0, and the result overwrites w[0], which no
        // later round needs.
        wi = rol(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        w[i & 15] = wi;
      }
      uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      uint32_t t = rol(a, 5) + f + e + k + wi;
      e = d;
      d = c;
      c = rol(b, 30);
      b = a;
      a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}
