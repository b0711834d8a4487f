// The update's signature check of a 20 MB package (the key read, the archive streamed from disk
// through the digest) beside EVP_DigestVerify over the same bytes already in memory, the floor.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/update/UpdatePackage.h"

namespace {

constexpr size_t packageSize = 20u << 20;

// A throwaway key and a signed 20 MB file, made once.
struct SignedPackage {
  std::string dir, archive, signature, publicKey;
  std::vector<unsigned char> bytes, sig;
  EVP_PKEY* key = nullptr;

  SignedPackage() {
    char name[] = "/tmp/zubXXXXXX";
    dir = mkdtemp(name);
    archive = dir + "/zorv.tgz";
    signature = archive + ".sig";
    publicKey = dir + "/key.pem";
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
  ~SignedPackage() {
    EVP_PKEY_free(key);
    std::system(("rm -rf " + dir).c_str());
  }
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

}  // namespace
