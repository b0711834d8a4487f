// Signed packages across the two independent implementations: the C++ signer and reader, and the
// Python signer and verifier (tools/pkgtool/pkgsign.py); every byte tampered is refused.
#include "installer/package/PackageReader.h"
#include "installer/package/PackageSigner.h"
#include "installer/package/VerificationKey.h"

#include "PackageTestSupport.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>

using namespace pkgtest;

namespace {

std::string unsignedImage() {
  return image({{PART_PACKAGE_HEADER, header("signed", version(1, 2, 'f', 3), 99, true, 0)},
                {PART_DESCRIPTION, "a signed package"},
                {PART_DEPENDS, entries({{"system", 1, 0, 0}})},
                {PART_FILES, "compressed file records"}});
}

std::string cppSigned(const std::string& img) {
  ::string r(img.data(), unsigned(img.size()));
  EXPECT_TRUE(signPackageImage(r, testPrivate().data()));
  return fromRuntime(r);
}

// Whether the C++ reader accepts the first signature of an image.
bool cppVerifies(const std::string& img, const std::vector<uint8_t>& key = testPublic()) {
  MemoryStream mem(img);
  PackageReader r(mem.stream, true);
  if (!key.empty())
    r.setVerificationKey(key.data());
  r.setWantedTypes({PART_SIGNATURE});
  return r.nextPart() == PART_SIGNATURE && r.verifyTrailer();
}

// The Python verifier's verdict on each image, in one run.
std::vector<bool> pythonVerifies(const cryptotest::TempDir& dir, const std::vector<std::string>& imgs) {
  std::string args;
  for (size_t i = 0; i < imgs.size(); ++i) {
    std::string path = dir.file("v" + std::to_string(i) + ".ulm");
    cryptotest::writeFile(path, imgs[i]);
    args += " " + testshell::quote(path);
  }
  std::string out = cryptotest::run(cryptotest::pkgsign() + " verify " + kTestPublicHex + args);
  std::vector<bool> verdicts;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos)
      nl = out.size();
    verdicts.push_back(out.compare(at, nl - at, "valid") == 0);
    at = nl + 1;
  }
  return verdicts;
}

bool pythonVerifies(const cryptotest::TempDir& dir, const std::string& img) {
  auto v = pythonVerifies(dir, std::vector<std::string>{img});
  return v.size() == 1 && v[0];
}

}  // namespace

TEST(PackageSignature, TheTestKeyIsNeverTheBuildDefault) {
  EXPECT_FALSE(buildKeyIsTestKey());
  uint8_t pub[32];
  ASSERT_TRUE(packagePublicKey(testPrivate().data(), pub));
  EXPECT_EQ(cryptotest::hex(pub, 32), kTestPublicHex);
}

TEST(PackageSignature, CppSignedPackagesVerifyInPythonAndCpp) {
  cryptotest::TempDir dir;
  std::string img = cppSigned(unsignedImage());
  EXPECT_TRUE(cppVerifies(img));
  EXPECT_TRUE(pythonVerifies(dir, img));
  // Python's digest of the signature part equals the one in the trailer.
  cryptotest::writeFile(dir.file("d.ulm"), img);
  std::string d = cryptotest::run(cryptotest::pkgsign() + " digest " + testshell::quote(dir.file("d.ulm")));
  EXPECT_EQ(d.substr(0, 40),
            cryptotest::hex(reinterpret_cast<const uint8_t*>(img.data()) + img.size() - 68, 20));
}

TEST(PackageSignature, PythonSignedPackagesVerifyInCpp) {
  cryptotest::TempDir dir;
  for (int i = 0; i < 3; ++i) {
    std::string img = image({{PART_TEXT_A, std::string(size_t(i) * 100, 't')},
                             {PART_PACKAGE_HEADER, header("py" + std::to_string(i), 1, 2)},
                             {PART_FILES, std::string(size_t(i) * 5000, 'f')}});
    std::string path = dir.file("p.ulm");
    cryptotest::writeFile(path, img);
    int status = -1;
    cryptotest::run(cryptotest::pkgsign() + " sign " + kTestPrivateHex + " " + testshell::quote(path),
                    &status);
    ASSERT_EQ(status, 0);
    std::string signedImg = cryptotest::readFile(path);
    EXPECT_TRUE(cppVerifies(signedImg)) << i;
    EXPECT_FALSE(cppVerifies(signedImg, cryptotest::unhex(std::string(64, '0')))) << i;
  }
}

TEST(PackageSignature, EveryTamperedByteIsRefused) {
  cryptotest::TempDir dir;
  const std::string good = cppSigned(unsignedImage());
  ASSERT_TRUE(cppVerifies(good));
  std::vector<std::string> sampled;
  for (size_t at = 0; at < good.size(); ++at) {
    // The 8-byte file header is outside the digest by design: its magic is checked, its
    // length only bounds the walk (a file whose size differs is refused when loaded).
    if (at >= 4 && at < 8)
      continue;
    std::string bad = good;
    bad[at] = char(bad[at] ^ (at % 2 ? 0x01 : 0x80));
    EXPECT_FALSE(cppVerifies(bad)) << "byte " << at;
    if (at % 7 == 0 || at + 68 >= good.size())
      sampled.push_back(bad);
  }
  // The Python verifier agrees on a sample that includes the whole trailer.
  auto verdicts = pythonVerifies(dir, sampled);
  ASSERT_EQ(verdicts.size(), sampled.size());
  for (size_t i = 0; i < verdicts.size(); ++i)
    EXPECT_FALSE(verdicts[i]) << i;
}

TEST(PackageSignature, TrailerShapes) {
  const std::string img = cppSigned(unsignedImage());
  const std::string body = img.substr(0, img.size() - 74);
  const std::string trailer = img.substr(img.size() - 68);
  const std::string other = cppSigned(image({{PART_PACKAGE_HEADER, header("other", 1, 1)}}));
  auto withSignaturePart = [&](const std::string& data) {
    std::string s = body + partBytes({PART_SIGNATURE, data});
    s.replace(4, 4, le32(uint32_t(s.size() - 8)));
    return s;
  };
  struct Case {
    const char* what;
    std::string img;
    bool valid;
  } cases[] = {
      {"as signed", withSignaturePart(trailer), true},
      // The signature part's header, with its length, is part of the digest.
      {"extra bytes after the trailer", withSignaturePart(trailer + "more"), false},
      {"67 bytes", withSignaturePart(trailer.substr(0, 67)), false},
      {"empty signature part", withSignaturePart(""), false},
      {"another package's trailer", withSignaturePart(other.substr(other.size() - 68)), false},
  };
  cryptotest::TempDir dir;
  std::vector<std::string> imgs;
  for (const Case& c : cases) {
    EXPECT_EQ(cppVerifies(c.img), c.valid) << c.what;
    imgs.push_back(c.img);
  }
  auto verdicts = pythonVerifies(dir, imgs);
  ASSERT_EQ(verdicts.size(), imgs.size());
  for (size_t i = 0; i < imgs.size(); ++i)
    EXPECT_EQ(verdicts[i], cases[i].valid) << cases[i].what;
}

TEST(PackageSignature, NoKeyOrNoDigestMeansNoValidSignature) {
  const std::string img = cppSigned(unsignedImage());
  // This build's default key is not the test key (none at all in a test build): refused.
  EXPECT_FALSE(cppVerifies(img, {}));
  MemoryStream mem(img);
  PackageReader r(mem.stream, false);
  r.setVerificationKey(testPublic().data());
  r.setWantedTypes({PART_SIGNATURE});
  ASSERT_EQ(r.nextPart(), PART_SIGNATURE);
  EXPECT_FALSE(r.verifyTrailer());
}

TEST(PackageSignature, SignerRefusesUnusableInput) {
  uint8_t zero[32] = {}, digest[20] = {}, trailer[68];
  EXPECT_FALSE(signPackageDigest(zero, digest, testPrivate().data(), trailer));
  EXPECT_FALSE(signPackageDigest(testPrivate().data(), digest, zero, trailer));
  ::string notAPackage("abc");
  EXPECT_FALSE(signPackageImage(notAPackage, testPrivate().data()));
  std::string cut = unsignedImage();
  cut.resize(cut.size() - 3);
  ::string truncated(cut.data(), unsigned(cut.size()));
  EXPECT_FALSE(signPackageImage(truncated, testPrivate().data()));
}
