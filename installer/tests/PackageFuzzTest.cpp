// A bounded, deterministic mutation fuzz of the package reading paths: every mutant of a signed
// bundle is walked, parsed and verified under the sanitizers; none may be accepted as signed
// unless the signed member and its trailer are unchanged. Crashers found by the libFuzzer target
// (installer/fuzz) are kept as regression inputs in tests/data/installer_package_fuzz/, and the
// fuzzer's seeds are run here too.
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageSigner.h"

#include "PackageTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>

using namespace pkgtest;

namespace {

// Everything a package path does with untrusted bytes; answers whether a signature verified.
bool exercise(const std::string& bytes) {
  bool verified = false;
  MemoryStream mem(bytes);
  PackageReader r(mem.stream, true);
  r.setVerificationKey(testPublic().data());
  r.setWantedTypes({18, 1, 24, 16, 2, 23, 3, 19, 17, 21, 20, 4, 9});
  int type = r.nextPart();
  while (type >= 0) {
    if (type == PART_PACKAGE_HEADER || type == PART_BUNDLE_HEADER) {
      Package p;
      if (!readPackageHeader(p, r))
        break;
      type = r.currentType();
      continue;
    }
    if (type == PART_SIGNATURE)
      verified = r.verifyTrailer() || verified;
    else if (type == PART_FILES) {
      char block[100];
      r.read(block, r.bytesLeft() < 100 ? r.bytesLeft() : 100);
      r.seekg(0, ios::end);
    }
    type = r.nextPart();
  }
  uint8_t d[20];
  (void)r.takeDigest(d);
  return verified;
}

std::string seed() {
  std::string img = image({{PART_BUNDLE_HEADER, header("bundle", 1, 2, true, 1)},
                           {PART_BUNDLE_MEMBERS, entries({{"m", 1, 2, 3}})},
                           {PART_PACKAGE_HEADER, header("m", 1, 2)},
                           {PART_TEXT_A, "a"},
                           {PART_ARCHITECTURE, "i386"},
                           {PART_DESCRIPTION, "member"},
                           {PART_NOTE, "n"},
                           {PART_DEPENDS, entries({{"x", 1, 0, 0}, {"y", 0, 5, 0}})},
                           {PART_PROVIDES, entries({{"p", 0, 0, -1}})},
                           {PART_CONFLICTS, entries({})},
                           {PART_OPAQUE, "o"},
                           {PART_FILES, std::string(300, 'f')}});
  ::string r(img.data(), unsigned(img.size()));
  EXPECT_TRUE(signPackageImage(r, testPrivate().data()));
  return fromRuntime(r);
}

std::string mutate(std::mt19937_64& rng, std::string s) {
  const int edits = 1 + int(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!s.empty())
          s[at] = char(s[at] ^ (1 << (rng() % 8)));
        break;
      case 1:  // a random byte
        if (!s.empty())
          s[at] = char(rng());
        break;
      case 2:  // an interesting 32-bit value, often a length
        if (s.size() >= 4) {
          static const uint32_t values[] = {0, 1, 5, 6, 31, 32, 36, 67, 68, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFF};
          uint32_t v = values[rng() % 12];
          s.replace(at > s.size() - 4 ? s.size() - 4 : at, 4, le32(v));
        }
        break;
      case 3:  // cut the end off
        s.resize(at);
        break;
      case 4:  // drop a stretch
        s.erase(at, rng() % 40);
        break;
      case 5:  // repeat a stretch
        s.insert(at, s.substr(at, rng() % 40));
        break;
      default:  // a type byte from the list of known ones
        if (!s.empty()) {
          static const uint8_t types[] = {1, 2, 3, 4, 9, 16, 17, 18, 19, 20, 21, 23, 24, 0};
          s[at] = char(types[rng() % 14]);
        }
        break;
    }
  }
  return s;
}

}  // namespace

TEST(PackageFuzz, MutantsNeverCrashAndNeverPassAsSigned) {
  const std::string good = seed();
  ASSERT_TRUE(exercise(good));
  std::mt19937_64 rng(20261214);
  // The signature covers the member from its type 1 header through the trailer; the file
  // header, the bundle head before the member, and bytes after the trailer are not signed.
  const std::string signedPart = good.substr(good.find(partBytes({PART_PACKAGE_HEADER, header("m", 1, 2)})));
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string m = mutate(rng, good);
    if (exercise(m)) {
      ASSERT_NE(m.find(signedPart), std::string::npos) << round;
      ++accepted;
    }
  }
  RecordProperty("accepted", accepted);
}

TEST(PackageFuzz, SeedsAndKeptRegressionInputs) {
  int seen = 0, verified = 0;
  for (std::string dir : {std::string(ZORV_SOURCE_DIR) + "/installer/fuzz/installer_package_fuzz",
                          std::string(ZORV_TEST_DATA) + "/installer_package_fuzz"}) {
    DIR* d = opendir(dir.c_str());
    if (!d)
      continue;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.')
        continue;
      verified += exercise(cryptotest::readFile(dir + "/" + e->d_name));
      ++seen;
    }
    closedir(d);
  }
  EXPECT_GE(seen, 3);
  EXPECT_EQ(verified, 2);  // the two signed seeds
}
