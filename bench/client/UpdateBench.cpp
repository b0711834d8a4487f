// The update's signature check of a 20 MB package (the key read, the archive streamed from disk
// through the digest) beside EVP_DigestVerify over the same bytes already in memory, the floor.
// Goal: check_over_memory <= 1.05. On a loaded machine two benchmarks run one after the other see
// different loads, so a third one times both sides in turns within each iteration and reports
// their ratio, beside the ratio to the plainest way of checking a file: reading it whole into
// memory first, then EVP_DigestVerify (check_over_read_whole).
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/update/UpdatePackage.h"
#include "runtime/tests/TempDir.h"

namespace {

constexpr size_t packageSize = 20u << 20;

// A throwaway key and a signed 20 MB file, made once.
struct SignedPackage {
  TempDir dir{"update-bench"};
  std::string archive = dir.file("zorv.tgz"), signature = archive + ".sig", publicKey = dir.file("key.pem");
  std::vector<unsigned char> bytes, sig;
  EVP_PKEY* key = nullptr;

  SignedPackage() {
    bytes.resize(packageSize);
    uint32_t x = 12345;
    for (auto& b : bytes) {
      x = x * 1103515245u + 12345u;
      b = static_cast<unsigned char>(x >> 24);
    }
    FILE* f = std::fopen(archive.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EVP_PKEY_CTX* gen = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EVP_PKEY_keygen_init(gen);
    EVP_PKEY_CTX_set_rsa_keygen_bits(gen, 2048);
    EVP_PKEY_keygen(gen, &key);
    EVP_PKEY_CTX_free(gen);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(ctx, nullptr, &length, bytes.data(), bytes.size());
    sig.resize(length);
    EVP_DigestSign(ctx, sig.data(), &length, bytes.data(), bytes.size());
    EVP_MD_CTX_free(ctx);
    f = std::fopen(signature.c_str(), "wb");
    std::fwrite(sig.data(), 1, sig.size(), f);
    std::fclose(f);
    f = std::fopen(publicKey.c_str(), "wb");
    PEM_write_PUBKEY(f, key);
    std::fclose(f);
  }
  ~SignedPackage() { EVP_PKEY_free(key); }
};

SignedPackage& package() {
  static SignedPackage p;
  return p;
}

void BM_VerifyPackageSignature(benchmark::State& state) {
  SignedPackage& p = package();
  for (auto _ : state) {
    string error;
    bool ok = verifyPackageSignature(p.archive.c_str(), p.signature.c_str(), p.publicKey.c_str(), error);
    if (!ok)
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packageSize));
}
BENCHMARK(BM_VerifyPackageSignature)->Unit(benchmark::kMillisecond);

void BM_EvpDigestVerifyInMemory(benchmark::State& state) {
  SignedPackage& p = package();
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, p.key);
    int ok = EVP_DigestVerify(ctx, p.sig.data(), p.sig.size(), p.bytes.data(), p.bytes.size());
    EVP_MD_CTX_free(ctx);
    if (ok != 1)
      state.SkipWithError("does not verify");
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packageSize));
}
BENCHMARK(BM_EvpDigestVerifyInMemory)->Unit(benchmark::kMillisecond);

bool verifyInMemory(SignedPackage& p, unsigned char const* bytes, size_t size) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, p.key);
  int ok = EVP_DigestVerify(ctx, p.sig.data(), p.sig.size(), bytes, size);
  EVP_MD_CTX_free(ctx);
  return ok == 1;
}

// The file read whole into memory, then checked there.
bool verifyReadWhole(SignedPackage& p) {
  int fd = ::open(p.archive.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0)
      ::close(fd);
    return false;
  }
  std::vector<unsigned char> whole(size_t(st.st_size));
  size_t got = 0;
  while (got < whole.size()) {
    ssize_t n = ::read(fd, whole.data() + got, whole.size() - got);
    if (n <= 0)
      break;
    got += size_t(n);
  }
  ::close(fd);
  return got == whole.size() && verifyInMemory(p, whole.data(), whole.size());
}

double millisecondsOf(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_VerifyPackageBesideFloorsInTurn(benchmark::State& state) {
  SignedPackage& p = package();
  std::vector<double> check, memory, readWhole;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    string error;
    if (!verifyPackageSignature(p.archive.c_str(), p.signature.c_str(), p.publicKey.c_str(), error))
      state.SkipWithError(error.c_str());
    check.push_back(millisecondsOf(start));
    start = std::chrono::steady_clock::now();
    if (!verifyInMemory(p, p.bytes.data(), p.bytes.size()))
      state.SkipWithError("does not verify");
    memory.push_back(millisecondsOf(start));
    start = std::chrono::steady_clock::now();
    if (!verifyReadWhole(p))
      state.SkipWithError("does not verify after reading");
    readWhole.push_back(millisecondsOf(start));
  }
  // Medians: a turn the machine took away from one side shifts a mean, not a median.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  double c = median(check), m = median(memory), r = median(readWhole);
  state.counters["check_ms"] = c;
  state.counters["memory_ms"] = m;
  state.counters["read_whole_ms"] = r;
  if (m > 0)
    state.counters["check_over_memory"] = c / m;
  if (r > 0)
    state.counters["check_over_read_whole"] = c / r;
}
BENCHMARK(BM_VerifyPackageBesideFloorsInTurn)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
