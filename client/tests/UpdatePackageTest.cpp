// The checks a downloaded package passes before it is used, against packages made by GNU tar,
// sha256sum and the openssl command: the signature over the whole archive is checked before
// anything is unpacked, then the tar path rules, then every MANIFEST entry and its hash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UpdateFixture.h"
#include "client/update/UpdatePackage.h"

using namespace update_testing;

namespace {

// Passing the size keeps bytes after an embedded NUL, so a comparison sees the whole message and
// not just its start.
std::string errorOf(string const& s) {
  return std::string(s.c_str(), s.size());
}

// Gives each test its own temporary directory. Inside it, pkg holds the files to be packed,
// zorv.tgz and zorv.tgz.sig stand for what the vendor serves, and new/ is the staging folder that
// stage() fills from them. Tests change the served files first and stage afterwards, since stage()
// copies whatever is there at that moment.
class UpdatePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = makeTempDir("zpkg");
    ASSERT_FALSE(work_.empty());
  }
  void TearDown() override { run("rm -rf '" + work_ + "'"); }

  // A fresh staging folder with the archive and its signature as the download leaves them.
  std::string stage() {
    // The trailing slash matters: callers append bare file names to the returned path, as in dir +
    // "zorv.tgz".
    std::string dir = work_ + "/new/";
    run("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    run("cp '" + work_ + "/zorv.tgz' '" + work_ + "/zorv.tgz.sig' '" + dir + "' 2>/dev/null");
    return dir;
  }

  std::string work_;
};

// Each case builds a served package, stages it and runs preparePackage for version 6.44. The
// result, the message, the marker and the presence of the program file are then compared. Together
// the message and the unpacked flag show how far a refused package got: signature failures leave
// no program file, MANIFEST failures come after unpacking.
TEST_F(UpdatePackageTest, OnlyASignedPackageWithAMatchingManifestIsMarked) {
  Keys const& keys = Keys::get();
  std::map<std::string, std::string> const files = {{"zorv", "#!/bin/sh\necho new\n"},
                                                    {"lib/libpart.so", "library bytes"},
                                                    {"share/readme.txt", "read me"}};
  struct Case {
    char const* name;
    // Receives work_, which the loop has just emptied, so a case can rely on nothing from the one
    // before it.
    std::function<void(std::string const& work)> make;  // leaves work/zorv.tgz and its .sig
    std::string error;                                  // empty: the package passes
    bool unpacked;                                      // the program file appeared in new/
  };
  std::string const key = keys.privateKey;
  const std::vector<Case> cases = {
      {"good",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "", true},
      {"signed by another key",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         packAndSign(w, w + "/zorv.tgz", keys.otherPrivateKey);
       },
       "the package signature does not verify", false},
      {"one byte changed after signing",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         packAndSign(w, w + "/zorv.tgz", key);
         std::string bytes = slurp(w + "/zorv.tgz");
         // Flips one bit and leaves the length as it was, so only the signed digest can tell the
         // difference.
         bytes[bytes.size() / 2] ^= 1;
         spit(w + "/zorv.tgz", bytes);
       },
       "the package signature does not verify", false},
      {"empty signature",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         packAndSign(w, w + "/zorv.tgz", key);
         spit(w + "/zorv.tgz.sig", "");
       },
       "the package signature does not verify", false},
      {"file changed after its hash was listed",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         // Changed after sha256sum ran but before signing: the signature is good and only the hash
         // comparison can refuse the package.
         spit(w + "/pkg/lib/libpart.so", "other library bytes");
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "\"lib/libpart.so\" does not match its MANIFEST hash", true},
      {"listed file missing",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         run("rm '" + w + "/pkg/share/readme.txt'");
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "\"share/readme.txt\" of the MANIFEST is no file of the package", true},
      {"no program file listed",
       [&](std::string const& w) {
         // The program file is still packed, because packAndSign takes the whole folder. It is
         // only absent from the list, which is why it appears in new/ although the package is
         // refused.
         writePackageFiles(w, files, {"lib/libpart.so"});
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "MANIFEST does not list \"zorv\"", true},
      {"name leaving the installation",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         std::string manifest = slurp(w + "/pkg/MANIFEST");
         // Sixty-four hex digits make a well-formed hash, so the line can be refused for its name
         // alone.
         manifest += std::string(64, 'a') + "  ../evil\n";
         spit(w + "/pkg/MANIFEST", manifest);
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "MANIFEST line 5: refused name \"../evil\"", true},
      {"name inside data",
       [&](std::string const& w) {
         writePackageFiles(w, {{"zorv", "x"}, {"data/zorv.conf", "update-host = evil.test\n"}});
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "MANIFEST line 1: refused name \"data/zorv.conf\"", true},
      {"archive member with ..",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         // Lies beside pkg, and new/ is a sibling of pkg, so ../outside.txt names this same path
         // when packing and when unpacking.
         spit(w + "/outside.txt", "written outside");
         // GNU tar keeps the leading ../ only when told to (-P).
         ASSERT_EQ(run("tar -czPf '" + w + "/zorv.tgz' -C '" + w + "/pkg' MANIFEST zorv ../outside.txt"), 0);
         // Signed here by hand, since packAndSign would build its own archive without the ../
         // member. The valid signature lets the package reach the unpacking step.
         ASSERT_EQ(
             run("openssl dgst -sha256 -sign " + key + " -out '" + w + "/zorv.tgz.sig' '" + w + "/zorv.tgz'"),
             0);
         // Removed once packed, so that finding the file after preparePackage would prove that
         // unpacking wrote outside new/. The member zorv comes earlier in the archive, hence the
         // program file is expected despite the failure.
         run("rm '" + w + "/outside.txt'");
       },
       "the package could not be unpacked", true},
      // A genuine signed package of another version, served in place of the one asked for.
      {"made for an older version",
       [&](std::string const& w) {
         writePackageFiles(w, files, {}, "6.40");
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "the package is for version 6.40, not the 6.44 asked for", true},
      {"made for a newer version",
       [&](std::string const& w) {
         writePackageFiles(w, files, {}, "6.45");
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "the package is for version 6.45, not the 6.44 asked for", true},
      {"naming no version",
       [&](std::string const& w) {
         writePackageFiles(w, files, {}, "");
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "the package names no version; 6.44 was asked for", true},
      {"naming two versions",
       [&](std::string const& w) {
         writePackageFiles(w, files);
         // The old text is read while the arguments are evaluated, before spit opens the file and
         // truncates it.
         spit(w + "/pkg/MANIFEST", slurp(w + "/pkg/MANIFEST") + "VERSION 6.40\n");
         packAndSign(w, w + "/zorv.tgz", key);
       },
       "MANIFEST line 5: a second VERSION", true},
      {"not gzip",
       [&](std::string const& w) {
         // Correctly signed, so the signature check passes and the failure comes from unpacking,
         // before any file is written.
         spit(w + "/zorv.tgz", "plain text, not an archive");
         ASSERT_EQ(
             run("openssl dgst -sha256 -sign " + key + " -out '" + w + "/zorv.tgz.sig' '" + w + "/zorv.tgz'"),
             0);
       },
       "the package could not be unpacked", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The star stands outside the quotes so that the shell expands it; the directory itself stays
    // for the next case.
    run("rm -rf '" + work_ + "'/*");
    c.make(work_);
    std::string dir = stage();
    string error;
    bool ok =
        preparePackage(string(dir.c_str()), string((dir + "zorv.tgz").c_str()),
                       string((dir + "zorv.tgz.sig").c_str()), string(keys.publicKey.c_str()), "6.44", error);
    EXPECT_EQ(ok, c.error.empty());
    EXPECT_EQ(errorOf(error), c.error);
    // The marker must exist for a passing package and for no other, even when the files were
    // already unpacked.
    EXPECT_EQ(present(dir + updateMarkerName), c.error.empty());
    EXPECT_EQ(present(dir + "zorv"), c.unpacked);
    EXPECT_FALSE(present(work_ + "/outside.txt"));
    if (ok) {
      struct stat st {};
      ASSERT_EQ(stat((dir + "zorv").c_str(), &st), 0);
      // The test files are written through ofstream, which sets no execute bit, so the archive
      // carries none for zorv. Preparing the package has to add it.
      EXPECT_TRUE(st.st_mode & S_IXUSR);
      EXPECT_EQ(slurp(dir + "lib/libpart.so"), "library bytes");
    }
  }
}

// The archive and signature stay valid throughout and only the key file changes, so every error
// must come from reading the key.
TEST_F(UpdatePackageTest, KeyProblemsAreReported) {
  Keys const& keys = Keys::get();
  writePackageFiles(work_, {{"zorv", "x"}});
  packAndSign(work_, work_ + "/zorv.tgz", keys.privateKey);
  string archive((work_ + "/zorv.tgz").c_str()), sig((work_ + "/zorv.tgz.sig").c_str());
  // A well-formed PEM public key of the wrong algorithm, which separates "no RSA key" from "no PEM
  // public key".
  ASSERT_EQ(run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + work_ +
                "/ec.pem' 2>/dev/null && openssl pkey -in '" + work_ + "/ec.pem' -pubout -out '" + work_ +
                "/ec.pub'"),
            0);
  spit(work_ + "/junk.pem", "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n");
  struct Case {
    std::string key, error;
  };
  // The signer's private key is refused too, although it belongs to the matching pair: the file
  // must hold a public key.
  const Case cases[] = {
      {keys.publicKey, ""},
      {work_ + "/ec.pub", "the update key " + work_ + "/ec.pub is no RSA key"},
      {work_ + "/junk.pem", "the update key " + work_ + "/junk.pem is no PEM public key"},
      {keys.privateKey, "the update key " + keys.privateKey + " is no PEM public key"},
  };
  for (Case const& c : cases) {
    string error;
    EXPECT_EQ(verifyPackageSignature(archive, sig, string(c.key.c_str()), error), c.error.empty()) << c.key;
    EXPECT_EQ(errorOf(error), c.error);
  }
  string error;
  EXPECT_FALSE(verifyPackageSignature(archive, sig, "/nonexistent/key.pem", error));
  // rfind with position 0 tests for a prefix; the reason after the colon is left uncompared.
  EXPECT_EQ(errorOf(error).rfind("cannot read the update key /nonexistent/key.pem: ", 0), 0u)
      << errorOf(error);
}

TEST_F(UpdatePackageTest, ALargeArchiveVerifiesOnlyByteForByte) {
  // Several megabytes, so the archive reaches the digest in many pieces: a change anywhere, or a
  // byte missing at the end, must be seen.
  Keys const& keys = Keys::get();
  std::string const archive = work_ + "/big.tgz";
  // 5,247,201 bytes. The size is no multiple of SHA-256's 64-byte block (33 bytes remain), so the
  // end of the data is a partial block.
  std::string bytes(5 * 1024 * 1024 + 4321, '\0');
  // A fixed seed gives the same bytes on every run.
  uint32_t x = 7;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    // Takes bits 23 to 30, because the low bits of such a generator repeat after short periods.
    // The first step from 7 gives 3429651764, which shifted by 23 is 408, stored as the byte 0x98.
    c = char(x >> 23);
  }
  spit(archive, bytes);
  ASSERT_EQ(
      run("openssl dgst -sha256 -sign " + keys.privateKey + " -out '" + archive + ".sig' '" + archive + "'"),
      0);
  struct Case {
    char const* name;
    // Takes its argument by value, so each case starts from the unchanged bytes.
    std::function<std::string(std::string)> change;
    bool verifies;
  };
  const Case cases[] = {
      {"as signed", [](std::string b) { return b; }, true},
      {"first byte changed",
       [](std::string b) {
         b.front() ^= 1;
         return b;
       },
       false},
      {"a middle byte changed",
       [](std::string b) {
         b[b.size() / 2 + 17] ^= 0x40;
         return b;
       },
       false},
      {"last byte changed",
       [](std::string b) {
         b.back() ^= 0x80;
         return b;
       },
       false},
      {"last byte missing",
       [](std::string b) {
         b.pop_back();
         return b;
       },
       false},
      {"a byte added", [](std::string b) { return b + "x"; }, false},
  };
  for (Case const& c : cases) {
    // Overwrites the archive but not the .sig beside it, which still belongs to the original
    // bytes.
    spit(archive, c.change(bytes));
    string error;
    EXPECT_EQ(verifyPackageSignature(string(archive.c_str()), string((archive + ".sig").c_str()),
                                     string(keys.publicKey.c_str()), error),
              c.verifies)
        << c.name;
    EXPECT_EQ(errorOf(error), c.verifies ? "" : "the package signature does not verify") << c.name;
  }
  // Something that is no file is refused before any digest.
  run("mkdir -p '" + work_ + "/folder.tgz'");
  string error;
  // Key and signature are both valid files, leaving the folder as the only cause of the refusal.
  EXPECT_FALSE(verifyPackageSignature(string((work_ + "/folder.tgz").c_str()),
                                      string((archive + ".sig").c_str()), string(keys.publicKey.c_str()),
                                      error));
  EXPECT_EQ(errorOf(error).rfind("cannot read " + work_ + "/folder.tgz: ", 0), 0u) << errorOf(error);
}

// Update keys as the openssl command writes them, and as editors and mail leave them: each must
// check a signature its private key made, and only that one.
TEST_F(UpdatePackageTest, UpdateKeysOfEverySizeAndLayoutAreRead) {
  Keys const& keys = Keys::get();
  std::string const file = work_ + "/data.bin";
  spit(file, "some package bytes\n");
  // Writes name.pem and name.pub under work_ and returns the private key's path. The options reach
  // the shell unquoted, so one string can hold several. EXPECT is used because a fatal ASSERT
  // returns no value and cannot stand in a lambda that returns a string.
  auto makeKey = [&](std::string const& name, std::string const& options) {
    std::string priv = work_ + "/" + name + ".pem";
    EXPECT_EQ(run("openssl genpkey " + options + " -out '" + priv + "' 2>/dev/null && openssl pkey -in '" +
                  priv + "' -pubout -out '" + work_ + "/" + name + ".pub' 2>/dev/null"),
              0)
        << name;
    return priv;
  };
  std::string const small =
      makeKey("small", "-algorithm RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:3");
  std::string const large = makeKey("large", "-algorithm RSA -pkeyopt rsa_keygen_bits:3072");
  // Its public key is marked as RSA-PSS instead of plain RSA, and must be refused as a key before
  // its signature counts.
  makeKey("pss", "-algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048");
  std::string const pem = slurp(keys.publicKey);
  std::string crlf, oneLine, body;
  for (char c : pem) {
    if (c == '\n')
      crlf += '\r';
    // Every line feed gets a carriage return before it, as in a file saved with Windows line ends.
    crlf += c;
  }
  // The base64 text runs from after the first line up to the END line. Without its line breaks it
  // becomes a single long line, longer than openssl writes.
  size_t begin = pem.find('\n') + 1, end = pem.find("-----END");
  for (size_t i = begin; i < end; ++i) {
    if (pem[i] != '\n')
      body += pem[i];
  }
  // No line feed follows the END line, so the reader must accept a file that stops there.
  oneLine = "-----BEGIN PUBLIC KEY-----\n" + body + "\n-----END PUBLIC KEY-----";
  spit(work_ + "/crlf.pub", crlf);
  spit(work_ + "/oneline.pub", oneLine);
  spit(work_ + "/comment.pub", "The update key of the test vendor\n" + pem + "trailing words\n");
  struct Case {
    std::string key, signer, error;
  };
  // The two mismatches differ in kind. A 1024-bit signature has 128 bytes where the 3072-bit key
  // needs 384, while the stranger's key is 2048 bits like the trusted one, so there the length
  // fits and only the content is wrong.
  const Case cases[] = {
      {work_ + "/small.pub", small, ""},
      {work_ + "/large.pub", large, ""},
      {keys.publicKey, keys.privateKey, ""},
      {work_ + "/crlf.pub", keys.privateKey, ""},
      {work_ + "/oneline.pub", keys.privateKey, ""},
      {work_ + "/comment.pub", keys.privateKey, ""},
      {work_ + "/large.pub", small, "the package signature does not verify"},
      {keys.publicKey, keys.otherPrivateKey, "the package signature does not verify"},
      {work_ + "/pss.pub", keys.privateKey, "the update key " + work_ + "/pss.pub is no RSA key"},
  };
  for (Case const& c : cases) {
    // Signs the same file anew for each case, replacing the previous case's signature.
    ASSERT_EQ(run("openssl dgst -sha256 -sign '" + c.signer + "' -out '" + file + ".sig' '" + file + "'"), 0);
    string error;
    EXPECT_EQ(verifyPackageSignature(string(file.c_str()), string((file + ".sig").c_str()),
                                     string(c.key.c_str()), error),
              c.error.empty())
        << c.key << " signed by " << c.signer;
    EXPECT_EQ(errorOf(error), c.error) << c.key;
  }
}

TEST(UpdateManifestTest, InstallableNames) {
  struct Case {
    char const* name;
    bool ok;
  };
  // The folders data, new and old are refused only as the whole first part of a name: "data/x"
  // fails, "x/data/y" and "datafile" pass. Empty, "." and ".." parts are refused, as are
  // backslashes and line feeds.
  const Case cases[] = {
      {"zorv", true},           {"lib/a.so", true},  {"a/b/c", true},      {"", false},
      {"/etc/passwd", false},   {"../x", false},     {"a/../../x", false}, {"a//b", false},
      {"./a", false},           {"a/", false},       {"a\\b", false},      {"MANIFEST", false},
      {"data/x", false},        {"new/zorv", false}, {"old/zorv", false},  {"x/data/y", true},
      {".update-ready", false}, {"a\nb", false},     {"datafile", true},
  };
  for (Case const& c : cases)
    EXPECT_EQ(isInstallableName(c.name), c.ok) << c.name;
  vector<ManifestEntry> entries;
  string error;
  std::string const h(64, 'A');
  // One text covers several accepted forms: upper-case digits, which come back in lower case, a
  // CRLF line end, the " *" that sha256sum writes in binary mode, and a blank line. It also has no
  // VERSION line, so parsing alone does not demand one.
  EXPECT_TRUE(parseManifest(string((h + "  zorv\r\n" + h + " *lib/x\n\n").c_str()), entries, error));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::string(entries[0].hash.c_str()), std::string(64, 'a'));
  EXPECT_EQ(std::string(entries[1].name.c_str()), "lib/x");
  // Even the same hash does not excuse a repeated name.
  EXPECT_FALSE(parseManifest(string((h + "  zorv\n" + h + "  zorv\n").c_str()), entries, error));
  EXPECT_EQ(errorOf(error), "MANIFEST line 2: \"zorv\" listed twice");
  // 63 hex digits and a "g" keep the length at 64, so the line fails for the wrong digit and not
  // for its size.
  EXPECT_FALSE(parseManifest(string((h.substr(1) + "g  zorv\n").c_str()), entries, error));
  EXPECT_EQ(errorOf(error), "MANIFEST line 1: not a sha256sum line");
}

}  // namespace
