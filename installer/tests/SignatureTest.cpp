// The signature check's pieces against independent references: SHA-256 against OpenSSL, the field
// arithmetic and the two-scalar ladder against Python integers and affine points, and whole
// trailers signed by the Python signer.
#include "installer/crypto/Curve25519Verify.h"
#include "installer/crypto/Fe25519.h"
#include "installer/crypto/Sha256.h"

#include "CryptoTestSupport.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>

using cryptotest::hex;
using cryptotest::unhex;

namespace {

// Checks the crypto code by running the same inputs through a second implementation and comparing
// hex text. The Python comparisons write one line of little-endian hex per case, let a script
// print one line per case, and match the lines by index, so the order of the script's columns must
// stay the same as the order built in C++. Random inputs come from generators with fixed seeds, so
// a failing case number means the same input on the next run. The signature test goes the other
// way: Python signs, and the C++ code must accept the result and refuse altered copies.
const char* kFieldScript = R"(
import sys
P = 2**255 - 19
def le(h): return int.from_bytes(bytes.fromhex(h), 'little')
def out(x): return (x % P).to_bytes(32, 'little').hex()
def sqrt_even(v):
    v %= P
    x = pow(v, (P + 3) // 8, P)
    if x * x % P != v: x = x * pow(2, (P - 1) // 4, P) % P
    if x * x % P != v: return None
    return P - x if x & 1 else x
for line in open(sys.argv[1]):
    a, b = map(le, line.split())
    r = sqrt_even(a)
    print(out(a * b), out(a + b), out(a - b), out(a * a), out(pow(a, P - 2, P)),
          'none' if r is None else out(r), out(a * 121666))
)";

// The script prints every number reduced mod p, so the comparison holds only if toBytes gives the
// reduced form too: a sum equal to p has to come out as 0.
std::string feHex(const Fe25519& f) {
  uint8_t b[32];
  f.toBytes(b);
  return hex(b, 32);
}

// Random field inputs, with the awkward ones mixed in: 0, 1, p - 1, p, p + 1, 2^255 - 1.
std::vector<std::vector<uint8_t>> fieldInputs(std::mt19937_64& rng, int count) {
  std::vector<std::vector<uint8_t>> v;
  // The literals are written with the highest byte first, while the field code reads the lowest
  // first; after the reversal the final "ec" of p - 1 is byte 0.
  auto fromHexBe = [](const char* s) {
    auto b = unhex(s);
    std::reverse(b.begin(), b.end());
    return b;
  };
  v.push_back(std::vector<uint8_t>(32, 0));
  v.push_back(fromHexBe("0000000000000000000000000000000000000000000000000000000000000001"));
  v.push_back(fromHexBe("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffec"));
  // From here on the encodings are not reduced: p, p + 1 and 2^255 - 1 stand for 0, 1 and 18.
  v.push_back(fromHexBe("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed"));
  v.push_back(fromHexBe("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffee"));
  v.push_back(fromHexBe("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"));
  // The six fixed values count towards the total, so a count of 200 adds 194 random ones.
  while (int(v.size()) < count) {
    auto b = cryptotest::randomBytes(rng, 32);
    // Clears bit 255, because the script would read all 256 bits as part of the number.
    b[31] &= 0x7F;
    v.push_back(b);
  }
  return v;
}

}  // namespace

TEST(Sha256, MatchesTheStandardExamplesAndOpenssl) {
  uint8_t out[32];
  sha256("abc", 3, out);
  EXPECT_EQ(hex(out, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  sha256("", 0, out);
  EXPECT_EQ(hex(out, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  std::mt19937_64 rng(11);
  auto data = cryptotest::randomBytes(rng, 300);
  // Padding needs 9 bytes, a marker and an 8-byte length, in 64-byte blocks. 55 + 9 = 64 just fits
  // one block and 56 spills into a second; 119 and 120 are the same edge one block later.
  for (size_t n : {1, 31, 55, 56, 63, 64, 65, 119, 120, 128, 300}) {
    uint8_t ref[32];
    SHA256(data.data(), n, ref);
    sha256(data.data(), n, out);
    EXPECT_EQ(hex(out, 32), hex(ref, 32)) << n;
  }
}

TEST(Fe25519, MatchesPythonIntegers) {
  std::mt19937_64 rng(12);
  auto as = fieldInputs(rng, 200);
  auto bs = fieldInputs(rng, 200);
  // Puts the awkward values of b at the end, so that those of a meet random partners and the other
  // way round, instead of 0 being paired with 0.
  std::reverse(bs.begin(), bs.end());
  std::string input;
  for (size_t i = 0; i < as.size(); ++i)
    input += hex(as[i]) + " " + hex(bs[i]) + "\n";
  cryptotest::TempDir dir;
  auto expected = cryptotest::python(dir, kFieldScript, input);
  // Fatal, because the loop below indexes expected by the case number.
  ASSERT_EQ(expected.size(), as.size());
  for (size_t i = 0; i < as.size(); ++i) {
    Fe25519 a = Fe25519::fromBytes(as[i].data());
    Fe25519 b = Fe25519::fromBytes(bs[i].data());
    Fe25519 root;
    // The script looks for the even root. As p is 5 mod 8, v^((p+3)/8) squares to v or -v, and a
    // factor 2^((p-1)/4), a root of -1, mends the second case; if neither fits, v has no root and
    // both sides say "none".
    std::string sqrt = feSqrtEven(a, root) ? feHex(root) : "none";
    // Same column order as the script's print. For a = 0 the script's power gives 0, so feInvert
    // must return 0 for it as well.
    std::string ours = feHex(feMul(a, b)) + " " + feHex(feAdd(a, b)) + " " + feHex(feSub(a, b)) + " " +
                       feHex(feSquare(a)) + " " + feHex(feInvert(a)) + " " + sqrt + " " +
                       feHex(feMulSmall(a, 121666));
    EXPECT_EQ(ours, expected[i]) << "case " << i << " a=" << hex(as[i]) << " b=" << hex(bs[i]);
  }
}

TEST(Fe25519, LongChainsStayExact) {
  // Repeated products and differences must not drift: compare x^(2^k) built two ways.
  std::mt19937_64 rng(13);
  auto bytes = cryptotest::randomBytes(rng, 32);
  bytes[31] &= 0x7F;
  Fe25519 x = Fe25519::fromBytes(bytes.data());
  Fe25519 a = x, b = x;
  for (int i = 0; i < 1000; ++i) {
    a = feSquare(a);
    // Subtracting zero leaves the value alone but sends each step through feSub, so its output is
    // fed back into feMul a thousand times.
    b = feSub(feMul(b, b), Fe25519::zero());
  }
  EXPECT_TRUE(a.equals(b));
  EXPECT_TRUE(feMul(x, feInvert(x)).equals(Fe25519::one()));
}

namespace {

// Reads a, u and b per line, lifts u to a point Q and prints the first coordinate of a*Q + b*G. It
// prints "none" when u is not below p, is 0 or has no point, and when the sum is the point at
// infinity.
std::string ladderScript() {
  return "import sys\nsys.path.insert(0, " +
         testshell::pythonLiteral(std::string(ZORV_SOURCE_DIR) + "/tools/pkgtool") +
         ")\n"
         "import pkgsign as p\n"
         "def le(h): return int.from_bytes(bytes.fromhex(h), 'little')\n"
         "for line in open(sys.argv[1]):\n"
         "    a, u, b = map(le, line.split())\n"
         "    q = p.lift(u) if u < p.P else None\n"
         "    if q is None or u == 0:\n"
         "        print('none'); continue\n"
         "    w = p.add(p.mul(a, q), p.mul(b, p.G))\n"
         "    print('none' if w is None else w[0].to_bytes(32, 'little').hex())\n";
}

}  // namespace

TEST(Curve25519Verify, TwoScalarLadderMatchesAffineArithmetic) {
  std::mt19937_64 rng(14);
  struct Case {
    std::vector<uint8_t> a, u, b;
  };
  std::vector<Case> cases;
  // A full scalar is 32 random bytes, not reduced by the group order; a small one keeps just byte
  // 0, so it is at most 255.
  auto scalar = [&](bool small) {
    auto s = cryptotest::randomBytes(rng, 32);
    if (small)
      std::fill(s.begin() + 1, s.end(), 0);
    return s;
  };
  std::vector<uint8_t> zero(32, 0), nine(32, 0);
  nine[0] = 9;
  // Q = G, s = 0, e = 0, both zero (the point at infinity), small scalars.
  cases.push_back({scalar(false), nine, scalar(false)});
  cases.push_back({zero, nine, scalar(false)});
  cases.push_back({scalar(false), scalar(false), zero});
  cases.push_back({zero, nine, zero});
  cases.push_back({scalar(true), nine, scalar(true)});
  cases.push_back({scalar(false), zero, scalar(false)});  // u = 0: refused
  for (int i = 0; i < 60; ++i) {
    auto u = cryptotest::randomBytes(rng, 32);
    u[31] &= 0x7F;
    // Every seventh a and every fifth b is small, which makes both small at i = 0 and i = 35.
    cases.push_back({scalar(i % 7 == 0), u, scalar(i % 5 == 0)});
  }
  std::string input;
  for (auto& c : cases)
    input += hex(c.a) + " " + hex(c.u) + " " + hex(c.b) + "\n";
  cryptotest::TempDir dir;
  auto expected = cryptotest::python(dir, ladderScript(), input);
  ASSERT_EQ(expected.size(), cases.size());
  int onCurve = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    uint8_t u[32];
    std::string ours =
        twoScalarU(cases[i].a.data(), cases[i].u.data(), cases[i].b.data(), u) ? hex(u, 32) : "none";
    onCurve += expected[i] != "none";
    EXPECT_EQ(ours, expected[i]) << "case " << i;
  }
  // If nearly all lines said "none", the loop would pass without comparing computed points; this
  // bound rules that out.
  EXPECT_GT(onCurve, 20);  // about half of the random u are on the curve
}

namespace {

struct Signed {
  std::vector<uint8_t> key, digest, trailer;
};

// Keys and trailers made by the Python signer from fixed private scalars.
std::vector<Signed> pythonSignatures(int count) {
  std::string script = "import sys, hashlib\nsys.path.insert(0, " +
                       testshell::pythonLiteral(std::string(ZORV_SOURCE_DIR) + "/tools/pkgtool") +
                       ")\n"
                       "import pkgsign as p\n"
                       "for i in range(int(open(sys.argv[1]).read())):\n"
                       "    x = int.from_bytes(hashlib.sha256(b'x%d' % i).digest(), 'little') % p.L\n"
                       "    d = hashlib.sha1(b'd%d' % i).digest()\n"
                       "    k = int.from_bytes(hashlib.sha256(b'k%d' % i).digest(), 'little') % p.L\n"
                       "    print(p.pubkey(x).hex(), d.hex(), p.sign_digest(x, d, k).hex())\n";
  cryptotest::TempDir dir;
  auto lines = cryptotest::python(dir, script, std::to_string(count));
  std::vector<Signed> out;
  for (auto& line : lines) {
    Signed s;
    // A line is key, digest and trailer with single spaces between them, so two positions are
    // enough to cut it.
    size_t a = line.find(' '), b = line.find(' ', a + 1);
    s.key = unhex(line.substr(0, a));
    s.digest = unhex(line.substr(a + 1, b - a - 1));
    s.trailer = unhex(line.substr(b + 1));
    out.push_back(s);
  }
  return out;
}

// The trailer holds the 20-byte digest, then r in bytes 20 to 35, then s from byte 36. The digest
// is taken from the trailer, so a flip in its first 20 bytes changes what is checked.
bool verify(const Signed& s) {
  return verifyDigestSignature(s.trailer.data(), s.trailer.data() + 20, s.trailer.data() + 36, s.key.data());
}

}  // namespace

TEST(Curve25519Verify, AcceptsPythonSignaturesAndRefusesEveryTamperedField) {
  auto sigs = pythonSignatures(8);
  ASSERT_EQ(sigs.size(), 8u);
  for (auto& s : sigs) {
    ASSERT_EQ(s.trailer.size(), kTrailerSize);
    EXPECT_TRUE(verify(s));
    // One bit flipped anywhere in the trailer's digest, r or s.
    for (size_t byte : {0, 19, 20, 27, 35, 36, 50, 67}) {
      Signed t = s;
      t.trailer[byte] ^= 0x10;
      EXPECT_FALSE(verify(t)) << "byte " << byte;
    }
    // Another key, and a key that is not canonical.
    Signed other = s;
    // s refers to an element of sigs, so the pointer difference is its index; the remainder gives
    // the last signature the key of the first.
    other.key = sigs[(&s - sigs.data() + 1) % sigs.size()].key;
    EXPECT_FALSE(verify(other));
    Signed high = s;
    // Sets bit 255 of the little-endian key, which puts its value above p.
    high.key[31] |= 0x80;
    EXPECT_FALSE(verify(high));
  }
}
