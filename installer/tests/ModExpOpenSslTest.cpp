// modExp in a Montgomery context against OpenSSL's BN_mod_exp: random and edge-value bases,
// exponents and odd moduli from 2 to beyond 4096 bits (past the fixed-array path's limit).
#include "installer/crypto/BigNum.h"
#include "installer/crypto/ModContext.h"
#include "installer/crypto/MontgomeryPower.h"

#include "CryptoTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <string>
#include <vector>

namespace {

BigNum fromBn(const BIGNUM* x) {
  std::vector<uint8_t> bytes(size_t(BN_num_bytes(x)) + 1);
  int n = BN_bn2bin(x, bytes.data());
  return BigNum::fromBytes(bytes.data(), unsigned(n));
}

std::string text(const BIGNUM* x) {
  char* h = BN_bn2hex(x);
  std::string s(h);
  OPENSSL_free(h);
  return s;
}

std::string text(const BigNum& x) {
  vector<uint8_t> b = x.toBytes();
  BIGNUM* bn = BN_bin2bn(b.data(), int(b.size()), nullptr);
  std::string s = text(bn);
  BN_free(bn);
  return s;
}

struct Bn {
  BIGNUM* p = BN_new();
  Bn() = default;
  Bn(const Bn&) = delete;
  ~Bn() { BN_free(p); }
};

// A random odd modulus of exactly `bits` bits; `style` picks all-ones or sparse patterns, which
// stress the carries and the final subtraction.
void randomModulus(BIGNUM* m, unsigned bits, int style) {
  if (style == 1) {  // 2^bits - 1
    ASSERT_TRUE(BN_set_word(m, 0));
    ASSERT_TRUE(BN_set_bit(m, int(bits)));
    ASSERT_TRUE(BN_sub_word(m, 1));
    return;
  }
  if (style == 2) {  // 2^(bits-1) + 1
    ASSERT_TRUE(BN_set_word(m, 1));
    ASSERT_TRUE(BN_set_bit(m, int(bits) - 1));
    return;
  }
  ASSERT_TRUE(BN_rand(m, int(bits), BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD));
}

}  // namespace

TEST(ModExpOpenSsl, MatchesBnModExpOnRandomAndEdgeValues) {
  const unsigned sizes[] = {2,   3,   31,  32,   33,   63,   64,   65,   127,  128,  255, 256,
                            257, 511, 521, 1023, 1024, 1536, 2047, 2048, 3072, 4096, 4160};
  BN_CTX* ctx = BN_CTX_new();
  ASSERT_NE(ctx, nullptr);
  int cases = 0;
  // Both forms of the rows: the ADX one (where the processor has it) and the portable one.
  for (bool adx : {true, false}) {
    montgomeryAllowAdx(adx);
    SCOPED_TRACE(adx ? "ADX rows where present" : "portable rows");
    for (unsigned bits : sizes) {
      for (int style = 0; style < 3; ++style) {
        Bn m, b, e, expected;
        randomModulus(m.p, bits, style);
        if (BN_cmp(m.p, BN_value_one()) <= 0 || BN_get_word(m.p) == 2)
          continue;  // 2^1 - 1 and 2^1 + 1 collapse below 3
        BigNum ours = fromBn(m.p);
        MontgomeryContext mont(ours);
        ASSERT_TRUE(mont.valid()) << text(m.p);
        // Bases: 0, 1, m - 1, random below m. Exponents: 0, 1, 2, all ones, random (short for the
        // largest moduli so the sanitized build stays quick).
        for (int bc = 0; bc < 4; ++bc) {
          for (int ec = 0; ec < 5; ++ec) {
            if (bc == 0)
              BN_zero(b.p);
            else if (bc == 1)
              ASSERT_TRUE(BN_one(b.p));
            else if (bc == 2)
              ASSERT_TRUE(BN_sub(b.p, m.p, BN_value_one()));
            else
              ASSERT_TRUE(BN_rand_range(b.p, m.p));
            const unsigned ebits = bits > 2048 ? 96 : bits;
            if (ec < 3) {
              ASSERT_TRUE(BN_set_word(e.p, static_cast<BN_ULONG>(ec)));
            } else if (ec == 3) {
              ASSERT_TRUE(BN_set_word(e.p, 0));
              ASSERT_TRUE(BN_set_bit(e.p, int(ebits)));
              ASSERT_TRUE(BN_sub_word(e.p, 1));
            } else {
              ASSERT_TRUE(BN_rand(e.p, int(ebits), BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
            }
            ASSERT_TRUE(BN_mod_exp(expected.p, b.p, e.p, m.p, ctx));
            BigNum result = modExp(fromBn(b.p), fromBn(e.p), mont);
            EXPECT_EQ(text(result), text(expected.p))
                << "m=" << text(m.p) << " b=" << text(b.p) << " e=" << text(e.p);
            ++cases;
          }
        }
      }
    }
  }
  montgomeryAllowAdx(true);
  // One full-length exponent at the fixed path's largest size.
  Bn m, b, e, expected;
  ASSERT_TRUE(BN_rand(m.p, 4096, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD));
  ASSERT_TRUE(BN_rand_range(b.p, m.p));
  ASSERT_TRUE(BN_rand(e.p, 4096, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY));
  ASSERT_TRUE(BN_mod_exp(expected.p, b.p, e.p, m.p, ctx));
  BigNum modulus = fromBn(m.p);
  MontgomeryContext mont(modulus);
  EXPECT_EQ(text(modExp(fromBn(b.p), fromBn(e.p), mont)), text(expected.p));
  EXPECT_GT(cases, 1000);
  BN_CTX_free(ctx);
}
