// The installer's crypto beside OpenSSL in the same run: SHA-1 over 64 MB, 2048-bit modular
// powers, and package signature verifications per second.
#include "installer/crypto/BigNum.h"
#include "installer/crypto/Curve25519Verify.h"
#include "installer/crypto/ModContext.h"
#include "installer/crypto/Sha1.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

// Times SHA-1, modular powers and signature checks on inputs that fixed seeds or constants make
// the same in every run. The three SHA-1 benchmarks share one lazily built buffer and report bytes
// per second, so their rates compare directly. ModExp2048 instead runs both libraries inside one
// loop and times them by hand, after checking that they agree. The buffer size is a multiple of
// 64, which Sha1Portable relies on because it passes whole blocks only.
const size_t kShaBytes = 64u << 20;

// Built on the first call and kept until the program ends, so the cost of filling it falls outside
// the timed loops.
const std::vector<uint8_t>& shaInput() {
  static std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kShaBytes);
    std::mt19937_64 rng(1);
    for (auto& b : d)
      b = uint8_t(rng());
    return d;
  }();
  return data;
}

void Sha1Ours(benchmark::State& state) {
  const auto& data = shaInput();
  uint8_t out[20];
  for (auto _ : state) {
    Sha1 d;
    d.write(data.data(), data.size());
    d.finish(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kShaBytes));
  state.SetLabel(sha1HasHardwarePath() ? "SHA instructions" : "portable");
}
BENCHMARK(Sha1Ours)->Unit(benchmark::kMillisecond);

void Sha1Portable(benchmark::State& state) {
  const auto& data = shaInput();
  for (auto _ : state) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Calls the block function directly with 67,108,864 / 64 = 1,048,576 blocks. No padding block
    // follows, so h is not the digest the other two compute, though the work differs by just one
    // block. The state is reset each iteration.
    sha1CompressPortable(h, data.data(), data.size() / 64);
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kShaBytes));
}
BENCHMARK(Sha1Portable)->Unit(benchmark::kMillisecond);

void Sha1OpenSsl(benchmark::State& state) {
  const auto& data = shaInput();
  uint8_t out[20];
  for (auto _ : state) {
    SHA1(data.data(), data.size(), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kShaBytes));
}
BENCHMARK(Sha1OpenSsl)->Unit(benchmark::kMillisecond);

struct PowerInput {
  std::vector<uint8_t> base, exponent, modulus;
};

const PowerInput& powerInput() {
  static PowerInput in = [] {
    PowerInput p;
    std::mt19937_64 rng(2);
    for (auto* v : {&p.base, &p.exponent, &p.modulus}) {
      v->resize(256);
      for (auto& b : *v)
        b = uint8_t(rng());
    }
    // The bytes are big-endian, so byte 0 is the highest. Setting its top bit makes the modulus
    // exactly 2048 bits long; setting the lowest bit of byte 255 makes it odd, which Montgomery
    // reduction requires. Clearing the top bit of the base keeps it below the modulus.
    p.modulus[0] |= 0x80;
    p.modulus[255] |= 1;
    p.base[0] &= 0x7F;
    return p;
  }();
  return in;
}

// Ours and BN_mod_exp alternate in each iteration (which side goes first alternates too); both
// results must agree before anything is timed. The time is ours, "ratio" ours / OpenSSL's.
void ModExp2048(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const auto& in = powerInput();
  BigNum b = BigNum::fromBytes(in.base.data(), 256);
  BigNum e = BigNum::fromBytes(in.exponent.data(), 256);
  BigNum m = BigNum::fromBytes(in.modulus.data(), 256);
  // Built once, ahead of the loop, so its construction is not part of our time.
  MontgomeryContext mont(m);
  BIGNUM* sb = BN_bin2bn(in.base.data(), 256, nullptr);
  BIGNUM* se = BN_bin2bn(in.exponent.data(), 256, nullptr);
  BIGNUM* sm = BN_bin2bn(in.modulus.data(), 256, nullptr);
  BIGNUM* sr = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  auto ours = [&] {
    BigNum r = modExp(b, e, mont);
    benchmark::DoNotOptimize(r);
    return r;
  };
  auto theirs = [&] {
    BN_mod_exp(sr, sb, se, sm, ctx);
    benchmark::DoNotOptimize(sr);
  };
  vector<uint8_t> mine = ours().toBytes();
  theirs();
  // BN_num_bytes leaves out leading zeros, so the sizes match only if toBytes does so too.
  // theirs() has to run first, as it fills sr.
  std::vector<uint8_t> reference(size_t(BN_num_bytes(sr)));
  BN_bn2bin(sr, reference.data());
  if (mine.size() != reference.size() || !std::equal(reference.begin(), reference.end(), mine.data())) {
    state.SkipWithError("modExp and BN_mod_exp disagree");
  } else {
    double oursNs = 0, theirNs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
      auto t0 = clock::now();
      oursFirst ? (void)ours() : theirs();
      auto t1 = clock::now();
      oursFirst ? theirs() : (void)ours();
      auto t2 = clock::now();
      double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
      double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
      // Sorts the two spans back to their owners. With spans of 3 ms and then 2 ms, ours is 3 when
      // oursFirst is true and 2 when it is false.
      double a = oursFirst ? first : second;
      oursNs += a;
      theirNs += oursFirst ? second : first;
      state.SetIterationTime(a * 1e-9);
      oursFirst = !oursFirst;
    }
    double n = double(state.iterations());
    // Nanoseconds per iteration times 1e-6 gives milliseconds; a run without iterations reports 0
    // instead of dividing by zero.
    state.counters["openssl_ms"] = benchmark::Counter(n ? theirNs / n * 1e-6 : 0);
    state.counters["ratio"] = benchmark::Counter(theirNs > 0 ? oursNs / theirNs : 0);
    state.SetLabel("goal ratio <= 1.5");
  }
  BN_CTX_free(ctx);
  BN_free(sr);
  BN_free(sm);
  BN_free(se);
  BN_free(sb);
}
BENCHMARK(ModExp2048)->Unit(benchmark::kMillisecond)->UseManualTime();

void SignatureVerification(benchmark::State& state) {
  // The trailer does not have to be valid: the full ladder runs either way.
  uint8_t digest[20] = {1}, r[16] = {2}, s[32] = {3, 4, 5};
  const uint8_t key[32] = {0xa7, 0x2c, 0x63, 0x0c, 0x3c, 0x1f, 0x16, 0x44, 0xa3, 0xf0, 0x87,
                           0xb7, 0xe8, 0x1f, 0x07, 0xd8, 0x37, 0x81, 0xf9, 0xf4, 0xbb, 0xca,
                           0x42, 0x6a, 0xbf, 0x7b, 0xda, 0x8f, 0xa7, 0x35, 0xcf, 0x2f};
  for (auto _ : state) {
    bool ok = verifyDigestSignature(digest, r, s, key);
    benchmark::DoNotOptimize(ok);
  }
  // kIsRate divides the iteration count by the elapsed time: 1,000 checks in half a second show as
  // 2,000.
  state.counters["verifications/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SignatureVerification)->Unit(benchmark::kMicrosecond);

}  // namespace
