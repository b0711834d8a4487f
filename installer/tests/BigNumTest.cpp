// BigNum and the modular contexts against Python integers on random values of many sizes.
#include "installer/crypto/BigNum.h"
#include "installer/crypto/ModContext.h"

#include "CryptoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using cryptotest::hex;

namespace {

// Checks big-number arithmetic by computing the same results in two ways and comparing them.
// Several tests write random operands as lines of hex, run a short Python script over those lines
// and compare its output with their own text, line by line; others set a fast path against the
// general one or against long division, or use known values. The helpers turn numbers into hex and
// back in the exact form Python prints, since the comparison is of strings. Generators have fixed
// seeds, so a failing case number comes back on the next run.
BigNum fromHex(const std::string& h) {
  std::string even = h.size() % 2 ? "0" + h : h;
  auto bytes = cryptotest::unhex(even);
  return BigNum::fromBytes(bytes.data(), unsigned(bytes.size()));
}

// Lower-case hex without leading zeros, "0" for zero (Python's format(x, 'x')).
std::string toHex(const BigNum& x) {
  vector<uint8_t> b = x.toBytes();
  std::string s = hex(b.data(), b.size());
  // Zero has no bytes at all, so its string is empty and the search gives npos, just as for a
  // string of zeros.
  size_t nz = s.find_first_not_of('0');
  return nz == std::string::npos ? "0" : s.substr(nz);
}

// A random value of about `limbs` limbs; sometimes with runs of all-ones or zero limbs, which
// stress carries and the quotient correction of long division.
BigNum randomNum(std::mt19937_64& rng, unsigned limbs) {
  // Limbs are appended from the most significant down, eight digits each, so the padding zeros of
  // "%08x" must stay.
  std::string h;
  int style = int(rng() % 4);
  for (unsigned i = 0; i < limbs; ++i) {
    uint32_t v = uint32_t(rng());
    if (style == 1 && rng() % 2)
      v = 0xFFFFFFFF;
    // Can clear the top limb or even all of them, so the number may come out shorter than asked or
    // zero; callers that divide by it have to check.
    if (style == 2 && rng() % 3 == 0)
      v = 0;
    // Sets the top bit of the most significant limb, which gives a number of exactly the requested
    // length.
    if (style == 3 && i == 0)
      v = 0x80000000 | v;
    char buf[9];
    snprintf(buf, sizeof buf, "%08x", v);
    h += buf;
  }
  return fromHex(h);
}

// The script is the body of a loop over the input lines, so it must be indented by four spaces; it
// finds the line's fields in `v`, parsed as hex, and should print one line for each.
std::vector<std::string> python(const std::string& script, const std::string& input) {
  cryptotest::TempDir dir;
  return cryptotest::python(dir,
                            "import sys\nfor line in open(sys.argv[1]):\n"
                            "    v = [int(x, 16) for x in line.split()]\n" +
                                script,
                            input);
}

}  // namespace

TEST(BigNum, TextAndBytes) {
  // 2^32 needs a second limb; the text shows the most significant limb first.
  EXPECT_STREQ(power2Times(BigNum::fromSmall(1), 32).toString().c_str(), "00000001.00000000");
  EXPECT_STREQ(BigNum().toString().c_str(), "00000000");
  // Bytes are read most significant first, and the leading zeros must not leave extra limbs
  // behind.
  const uint8_t bytes[] = {0, 0, 1};
  BigNum one = BigNum::fromBytes(bytes, 3);
  EXPECT_EQ(one.limbCount(), 1u);
  EXPECT_EQ(one.limb(0), 1u);
  EXPECT_EQ(BigNum().toBytes().size(), 0u);
  EXPECT_TRUE(BigNum::fromBytes(nullptr, 0).isZero());
  EXPECT_EQ(toHex(fromHex("0102030405060708090a")), "102030405060708090a");
  EXPECT_EQ(BigNum().bitLength(), 0u);
  EXPECT_EQ(BigNum().lowestSetBit(), 0u);
  // 3 * 2^70 has just bits 70 and 71 set, hence a lowest set bit of 70 and a length of 72. That
  // fills three limbs, so dropping five also tests a count beyond the end.
  BigNum x = power2Times(BigNum::fromSmall(3), 70);
  EXPECT_EQ(x.lowestSetBit(), 70u);
  EXPECT_EQ(x.bitLength(), 72u);
  x.dropLimbs(5);
  EXPECT_TRUE(x.isZero());
}

TEST(BigNum, ArithmeticMatchesPython) {
  std::mt19937_64 rng(21);
  std::string input;
  std::vector<std::string> ours;
  for (int round = 0; round < 300; ++round) {
    unsigned la = 1 + unsigned(rng() % 24), lb = 1 + unsigned(rng() % 24);
    if (round % 10 == 0)
      la = lb = 8;  // the 256-bit shortcut
    BigNum a = randomNum(rng, la), b = randomNum(rng, lb);
    if (b.isZero())
      b = BigNum::fromSmall(7);
    // Shifts run from 0 to 99, covering no shift, shifts within a limb and shifts over as many as
    // three whole limbs.
    unsigned shift = unsigned(rng() % 100);
    uint32_t small = uint32_t(rng());
    // The shift is written in decimal but the script reads each field as hex, so the script
    // formats it back: 99 is read as 0x99 and printed as "99" again, then taken as decimal.
    input += toHex(a) + " " + toHex(b) + " " + std::to_string(shift) + " " + [&] {
      char buf[9];
      snprintf(buf, sizeof buf, "%x", small);
      return std::string(buf);
    }() + "\n";

    BigNum sum = a;
    add(sum, b);
    BigNum prod, sq, q, r;
    multiply(prod, a, b);
    square(sq, a);
    ASSERT_TRUE(divide(a, b, &q, &r));
    // Taking b off a + b must give a back, which is why the script prints plain a as its second
    // field.
    BigNum diff = sum;
    ASSERT_TRUE(subtract(diff, b));
    // The operations below change their operand in place, so each gets its own copy of a.
    BigNum left = a, right = a, cut = a, small1 = a, small2 = a;
    left.shiftLeft(shift);
    right.shiftRight(shift);
    cut.truncateBits(shift);
    addSmall(small1, small);
    multiplySmall(small2, small);
    // The order of the fields must match the script's print list, because whole lines are
    // compared.
    std::string line = toHex(sum) + " " + toHex(diff) + " " + toHex(prod) + " " + toHex(sq) + " " + toHex(q) +
                       " " + toHex(r) + " " + toHex(left) + " " + toHex(right) + " " + toHex(cut) + " " +
                       toHex(small1) + " " + toHex(small2) + " " + std::to_string(a.bitLength()) + " " +
                       std::to_string(a.lowestSetBit()) + " " + (less(a, b) ? "1" : "0");
    ours.push_back(line);
  }
  auto expected = python(
      "    a, b, s, k = v[0], v[1], int(format(v[2], 'x')), v[3]\n"
      "    h = lambda x: format(x, 'x')\n"
      "    low = (a & -a).bit_length() - 1 if a else 0\n"
      "    print(' '.join([h(a + b), h(a), h(a * b), h(a * a), h(a // b), h(a % b), h(a << s),\n"
      "                    h(a >> s), h(a & ((1 << s) - 1)), h(a + k), h(a * k),\n"
      "                    str(a.bit_length()), str(low), '1' if a < b else '0']))\n",
      input);
  // Stops the test on a short or failed script run, before the loop indexes past the end of
  // `expected`.
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i)
    ASSERT_EQ(ours[i], expected[i]) << "case " << i;
}

TEST(BigNum, ShortcutsForTwoHundredFiftySixBitsAgreeWithTheGeneralPath) {
  std::mt19937_64 rng(22);
  for (int round = 0; round < 500; ++round) {
    BigNum a = randomNum(rng, 8), b = randomNum(rng, 8);
    // A zero top limb makes the number shorter than 256 bits, and such a pair would not test the
    // shortcut.
    if (a.limbCount() != 8 || b.limbCount() != 8)
      continue;
    BigNum fast, slow, fastSq, slowSq;
    multiply(fast, a, b);
    multiplyGeneral(slow, a, b);
    ASSERT_TRUE(equal(fast, slow)) << a.toString().c_str() << " * " << b.toString().c_str();
    square(fastSq, a);
    squareGeneral(slowSq, a);
    ASSERT_TRUE(equal(fastSq, slowSq)) << a.toString().c_str();
    // A third route to the square: the general product of a with itself, independent of both
    // squaring routines.
    multiplyGeneral(slow, a, a);
    ASSERT_TRUE(equal(fastSq, slow));
  }
  // All ones: the largest carries.
  BigNum ones = fromHex(std::string(64, 'f'));
  BigNum fast, slow;
  square(fast, ones);
  multiplyGeneral(slow, ones, ones);
  EXPECT_TRUE(equal(fast, slow));
}

TEST(BigNum, NumberTheoryMatchesPython) {
  std::mt19937_64 rng(23);
  std::string input;
  std::vector<std::string> ours;
  for (int round = 0; round < 120; ++round) {
    BigNum a = randomNum(rng, 1 + unsigned(rng() % 12));
    BigNum m = randomNum(rng, 1 + unsigned(rng() % 12));
    if (round % 4 == 0) {
      // Shared factors, so that gcd, lcm and the missing inverse are exercised.
      BigNum f = randomNum(rng, 2), t;
      // Multiplying both numbers by f gives them f as a common divisor, so an inverse is missing
      // whenever f is greater than 1.
      multiply(t, a, f);
      a = t;
      multiply(t, m, f);
      m = t;
    }
    // Comes after the shared factor, since a zero f turns m into zero as well.
    if (m.isZero())
      m = BigNum::fromSmall(5);
    BigNum inv;
    // Modulus 1 counts as having no inverse here, while Python's pow would answer 0; the script
    // therefore prints "none" for it without asking pow.
    bool has = inverseMod(a, m, inv);
    input += toHex(a) + " " + toHex(m) + "\n";
    ours.push_back(toHex(gcd(a, m)) + " " + toHex(lcm(a, m)) + " " + (has ? toHex(inv) : "none"));
  }
  auto expected = python(
      "    import math\n"
      "    a, m = v\n"
      "    try:\n"
      "        inv = format(pow(a, -1, m), 'x') if m > 1 else 'none'\n"
      "    except ValueError:\n"
      "        inv = 'none'\n"
      "    print(format(math.gcd(a, m), 'x'), format(math.lcm(a, m), 'x'), inv)\n",
      input);
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_EQ(ours[i], expected[i]) << "case " << i;
}

TEST(BigNum, ModularPowerMatchesPython) {
  std::mt19937_64 rng(24);
  std::string input;
  std::vector<std::string> ours;
  for (int round = 0; round < 40; ++round) {
    // The first four rounds may reach 64 limbs; later ones stop at 16, which keeps the run short.
    unsigned limbs = 1 + unsigned(rng() % (round < 4 ? 64 : 16));  // up to 2048 bits
    BigNum m = randomNum(rng, limbs);
    vector<uint32_t>& ml = m.limbsForUpdate();
    // Montgomery reduction needs an odd modulus, because the modulus must have an inverse modulo
    // 2^32.
    ml[0] |= 1;
    // After the low bit is set, this catches modulus 1, which would make every result zero.
    if (m.limbCount() == 1 && m.limb(0) < 3)
      m = BigNum::fromSmall(1000003);
    MontgomeryContext ctx(m);
    ASSERT_TRUE(ctx.valid());
    // nPrime is minus the inverse of the lowest limb modulo 2^32, so the product wraps to all
    // ones. For a lowest limb of 3 it is 0x55555555, and 3 * 0x55555555 = 0xFFFFFFFF.
    EXPECT_EQ(uint32_t(ctx.nPrime() * m.limb(0)), 0xFFFFFFFFu);
    // The base is drawn one limb longer than the modulus and then reduced, so modExp receives a
    // value below m.
    BigNum base = randomNum(rng, limbs + 1), reduced;
    ASSERT_TRUE(divide(base, m, nullptr, &reduced));
    BigNum e = randomNum(rng, 1 + unsigned(rng() % (limbs + 2)));
    // One round has exponent zero, whose power must be 1.
    if (round == 1)
      e = BigNum();
    input += toHex(reduced) + " " + toHex(e) + " " + toHex(m) + "\n";
    // rModM is compared with 2^(32 * limbs) mod m. The script rounds the bit length up to whole
    // limbs: 33 bits give (33 + 31) // 32 = 2 limbs, so 2^64.
    ours.push_back(toHex(modExp(reduced, e, ctx)) + " " + toHex(ctx.rModM()));
  }
  auto expected = python(
      "    b, e, m = v\n"
      "    print(format(pow(b, e, m), 'x'), "
      "format((1 << (32 * ((m.bit_length() + 31) // 32))) % m, 'x'))\n",
      input);
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_EQ(ours[i], expected[i]) << "case " << i;
}

TEST(BigNum, WindowWidthFollowsTheExponentLength) {
  // The lengths stand in pairs on both sides of each step, such as 79 and 80, so a threshold moved
  // by one is noticed.
  struct Case {
    unsigned bits, width;
  } cases[] = {{0, 1}, {23, 1}, {24, 3}, {79, 3}, {80, 4}, {239, 4}, {240, 5}, {671, 5}, {672, 6}, {4096, 6}};
  for (auto c : cases)
    EXPECT_EQ(modExpWindow(c.bits), c.width) << c.bits;
  // Exponents at the thresholds still give the right power (plain context: no modulus).
  for (unsigned bits : {23u, 24u}) {
    // 2^(bits - 1) + 5 still has exactly `bits` bits, so 23 and 24 fall on the two sides of the
    // change from width 1 to width 3.
    BigNum e = power2Times(BigNum::fromSmall(1), bits - 1);
    addSmall(e, 5);
    BigNum m = fromHex("f123456789abcdef0123456789abcdef1");
    MontgomeryContext ctx(m);
    BigNum viaCtx = modExp(BigNum::fromSmall(3), e, ctx);
    // 3^e mod m by plain square-and-multiply with division.
    BigNum acc = BigNum::fromSmall(1);
    // Walks the exponent from its top bit down to bit 0; testing before the decrement lets the
    // unsigned index stop at zero.
    for (unsigned i = e.bitLength(); i-- > 0;) {
      BigNum t, r;
      square(t, acc);
      ASSERT_TRUE(divide(t, m, nullptr, &r));
      acc = r;
      if (e.bit(i)) {
        multiply(t, acc, BigNum::fromSmall(3));
        ASSERT_TRUE(divide(t, m, nullptr, &r));
        acc = r;
      }
    }
    EXPECT_TRUE(equal(viaCtx, acc)) << bits;
  }
}

TEST(BigNum, PlainContextComputesOrdinaryPowers) {
  const PlainModContext& plain = plainModContext();
  EXPECT_STREQ(modExp(BigNum::fromSmall(3), BigNum::fromSmall(40), plain).toString().c_str(),
               "a8b8b452.291fe821");  // 3^40
  BigNum v = BigNum::fromSmall(0xFFFFFFFF);
  // (2^32 - 1)^2 = 2^64 - 2^33 + 1, the largest product of two limbs, so the carry must open a
  // second limb.
  plain.multiplySmall(v, 0xFFFFFFFF);
  EXPECT_STREQ(v.toString().c_str(), "fffffffe.00000001");
}

TEST(BigNum, EdgeCasesFailCleanly) {
  BigNum q, r;
  EXPECT_FALSE(divide(BigNum::fromSmall(5), BigNum(), &q, &r));
  BigNum small = BigNum::fromSmall(3);
  EXPECT_FALSE(subtract(small, BigNum::fromSmall(4)));
  // A refused subtraction must leave the minuend as it was.
  EXPECT_EQ(small.limb(0), 3u);
  BigNum inv;
  EXPECT_FALSE(inverseMod(BigNum::fromSmall(3), BigNum::fromSmall(1), inv));
  // 6 and 9 share the factor 3, so no multiple of 6 can be 1 modulo 9.
  EXPECT_FALSE(inverseMod(BigNum::fromSmall(6), BigNum::fromSmall(9), inv));
  EXPECT_TRUE(lcm(BigNum(), BigNum::fromSmall(4)).isZero());
  // An even modulus has to be reported through valid().
  EXPECT_FALSE(MontgomeryContext(BigNum::fromSmall(10)).valid());
}

TEST(BigNum, SpecialReductionMatchesDivision) {
  std::mt19937_64 rng(25);
  for (int round = 0; round < 200; ++round) {
    unsigned n = 1 + unsigned(rng() % 10);
    // Forcing k odd also keeps it from being zero, so m is always a little below the power of two.
    uint32_t k = uint32_t(rng()) | 1;
    BigNum m = power2Times(BigNum::fromSmall(1), 32 * n);
    BigNum kk = BigNum::fromSmall(k);
    // Now m = 2^(32n) - k, so 2^(32n) equals k modulo m, and a high part can be multiplied by k
    // and added to the low part. With n = 1 and k = 3, 5 * 2^32 + 7 becomes 5 * 3 + 7 = 22.
    ASSERT_TRUE(subtract(m, kk));
    // Lengths run from one limb to 3n + 2, covering values already below m as well as ones that
    // are several times its length.
    BigNum x = randomNum(rng, 1 + unsigned(rng() % (3 * n + 2)));
    BigNum viaDivide, viaFold = x;
    ASSERT_TRUE(divide(x, m, nullptr, &viaDivide));
    reduceSpecial(viaFold, m, k);
    ASSERT_TRUE(equal(viaFold, viaDivide)) << x.toString().c_str() << " mod " << m.toString().c_str();
  }
}
