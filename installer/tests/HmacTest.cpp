// Hmac over Sha1 against RFC 2202 and Python's hmac module, around the block-size key.
#include "installer/crypto/Hmac.h"
#include "installer/crypto/Sha1.h"

#include "CryptoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using cryptotest::hex;

namespace {

// Computes HMAC-SHA-1 values and compares them with published vectors, with Python and with each
// other. The helper keys an Hmac around a fresh Sha1, writes the message in one piece and returns
// the 20 bytes as hex, so no state passes from one value to the next. The last test works on one
// Hmac directly, because there the state left after finishing is the point.
std::string hmacHex(const std::string& key, const std::string& data) {
  Sha1 inner;
  Hmac mac(inner, key.data(), key.size());
  mac.write(data.data(), data.size());
  uint8_t out[20];
  mac.finish(out);
  return hex(out, 20);
}

// Built from the iterator range, so zero bytes in a random key or message are kept instead of
// ending the string.
std::string bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

}  // namespace

TEST(Hmac, Rfc2202Sha1Vectors) {
  std::string key4;
  // The 25 bytes 0x01 to 0x19.
  for (int i = 1; i <= 25; ++i)
    key4 += char(i);
  // The keys have 4, 20, 25 and 80 bytes. Only the 80-byte ones exceed the 64-byte block and go
  // through the extra hashing. The "Truncation" case is compared at its full 20 bytes.
  struct Case {
    std::string key, data;
    const char* mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hmacHex(c.key, c.data), c.mac);
}

TEST(Hmac, KeysAroundTheBlockSizeAndEmptyMessagesMatchPython) {
  // The fixed seed gives the same inputs in each run, so a failing index can be reproduced.
  std::mt19937_64 rng(7);
  cryptotest::TempDir dir;
  std::string input;
  std::vector<std::string> ours;
  // 63, 64 and 65 straddle the block size, where the treatment of the key changes.
  for (size_t keyLen : {0, 1, 20, 63, 64, 65, 128, 131, 200}) {
    // SHA-1 padding needs at least 9 bytes: a 55-byte message still fits its block (55 + 9 = 64),
    // a 56-byte one needs another.
    for (size_t dataLen : {0, 1, 55, 56, 64, 100}) {
      auto key = cryptotest::randomBytes(rng, keyLen);
      auto data = cryptotest::randomBytes(rng, dataLen);
      // An empty key and message give a line with just the space. The script strips only the line
      // end, so the split still yields two fields.
      input += hex(key) + " " + hex(data) + "\n";
      ours.push_back(hmacHex(bytes(key), bytes(data)));
    }
  }
  auto expected = cryptotest::python(dir,
                                     "import sys, hmac, hashlib\n"
                                     "for line in open(sys.argv[1]):\n"
                                     "    k, d = line.rstrip('\\n').split(' ')\n"
                                     "    print(hmac.new(bytes.fromhex(k), bytes.fromhex(d), "
                                     "hashlib.sha1).hexdigest())\n",
                                     input);
  // Fewer lines from Python would make the loop below read past the end.
  ASSERT_EQ(expected.size(), ours.size());
  // With six message lengths per key, index 27 is key 27 / 6 = 4 (64 bytes) and message 27 % 6 = 3
  // (56 bytes).
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_EQ(ours[i], expected[i]) << i;
}

TEST(Hmac, ALongKeyIsHashedFirst) {
  // A 65-byte key acts as its SHA-1; a 64-byte key is used as it is.
  std::string key65(65, 'k');
  Sha1 d;
  d.write(key65.data(), key65.size());
  uint8_t hashed[20];
  d.finish(hashed);
  EXPECT_EQ(hmacHex(key65, "msg"), hmacHex(std::string(hashed, hashed + 20), "msg"));
  std::string key64(64, 'k');
  // If a 64-byte key were cut to the digest length, these two values would be equal.
  EXPECT_NE(hmacHex(key64, "msg"), hmacHex(key64.substr(0, 20), "msg"));
}

TEST(Hmac, FinishRestartsTheKeyedDigest) {
  Sha1 inner;
  Hmac mac(inner, "Jefe");
  uint8_t first[20], second[20];
  // The message is split 16 + 12 and later written as one piece of 28, so the equal results also
  // show that the division into writes does not matter.
  mac.write("what do ya want ", 16);
  mac.write("for nothing?", 12);
  mac.finish(first);
  mac.write("what do ya want for nothing?", 28);
  mac.finish(second);
  EXPECT_EQ(hex(first, 20), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(hex(second, 20), hex(first, 20));
  EXPECT_EQ(mac.digestSize(), 20u);
  EXPECT_EQ(mac.blockSize(), 64u);
}
