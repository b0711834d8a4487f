// Sha1 against the FIPS 180-4 examples and OpenSSL, across block boundaries and write splits.
#include "installer/crypto/Sha1.h"

#include "CryptoTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>

using cryptotest::hex;

namespace {

std::string sha1Hex(const void* data, size_t n) {
  Sha1 d;
  d.write(data, n);
  uint8_t out[20];
  d.finish(out);
  return hex(out, 20);
}

std::string opensslHex(const void* data, size_t n) {
  uint8_t out[20];
  SHA1(static_cast<const unsigned char*>(data), n, out);
  return hex(out, 20);
}

}  // namespace

TEST(Sha1, FipsExamples) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the padding needs a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sha1Hex(c.input.data(), c.input.size()), c.digest) << c.input.size();
}

TEST(Sha1, PaddingBoundariesMatchOpenssl) {
  std::mt19937_64 rng(1);
  auto data = cryptotest::randomBytes(rng, 300);
  // SHA-1 appends one 0x80 byte and an 8-byte length, so 55 bytes fill a block exactly (55 + 9 =
  // 64) and 56 spill into another. The same edge returns at 119 (119 + 9 = 128) and 120.
  for (size_t n : {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 192, 300})
    EXPECT_EQ(sha1Hex(data.data(), n), opensslHex(data.data(), n)) << n;
}

TEST(Sha1, AnySplitOfTheInputGivesTheSameDigest) {
  // The fixed seed repeats the same lengths and splits on every run, so a failure can be
  // reproduced.
  std::mt19937_64 rng(2);
  for (int round = 0; round < 200; ++round) {
    size_t n = rng() % 2000;
    auto data = cryptotest::randomBytes(rng, n);
    Sha1 d;
    size_t at = 0;
    while (at < n) {
      // A take of 0 is possible and passes an empty write, which must leave the digest unchanged.
      // The largest, 149, can complete several blocks at once: with 63 bytes pending it makes 212,
      // three blocks and 20 left over.
      size_t take = std::min<size_t>(n - at, rng() % 150);
      d.write(data.data() + at, take);
      at += take;
    }
    uint8_t out[20];
    d.finish(out);
    ASSERT_EQ(hex(out, 20), opensslHex(data.data(), n)) << n;
    // The count is back at zero because finish also resets the object for the next message.
    EXPECT_EQ(d.byteCount(), 0u);
  }
}

TEST(Sha1, FinishingTwiceGivesTheEmptyDigestTheSecondTime) {
  Sha1 d;
  d.write("abc", 3);
  uint8_t out[20];
  d.finish(out);
  EXPECT_EQ(hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  d.finish(out);
  EXPECT_EQ(hex(out, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // And a write after a finish starts a fresh message.
  d.write("abc", 3);
  d.finish(out);
  EXPECT_EQ(hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, HardwareAndPortableCompressionAgree) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 50; ++round) {
    size_t blocks = 1 + rng() % 20;
    auto data = cryptotest::randomBytes(rng, 64 * blocks);
    uint32_t a[5], b[5];
    // Both sides start from the same random state, so agreement is checked for arbitrary chaining
    // values and not just the standard initial one.
    for (int i = 0; i < 5; ++i)
      a[i] = b[i] = uint32_t(rng());
    sha1Compress(a, data.data(), blocks);
    sha1CompressPortable(b, data.data(), blocks);
    ASSERT_EQ(0, memcmp(a, b, sizeof a));
  }
  // The comparison can pass with or without a hardware path, so the test report records which case
  // this run covered.
  RecordProperty("hardware", sha1HasHardwarePath() ? "yes" : "no");
}

TEST(Sha1, ReportsItsSizes) {
  Sha1 d;
  EXPECT_EQ(d.digestSize(), 20u);
  EXPECT_EQ(d.blockSize(), 64u);
  EXPECT_EQ(d.lengthFieldSize(), 8u);
}
