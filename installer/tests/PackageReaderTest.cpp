// PackageReader and PackagePartReader: walking parts, the digest's byte range (checked with
// sha1sum), the copy target, seeking, put-back, and malformed files.
#include "installer/package/PackageReader.h"

#include "installer/crypto/Sha1.h"
#include "installer/package/PackageSigner.h"

#include "PackageTestSupport.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>

using cryptotest::hex;
using namespace pkgtest;

namespace {

// Part types ascend from 1 to 4 in file order. The files part comes last, so its data ends the
// image and its offset can be computed from the image size.
std::string sampleImage() {
  return image({
      {PART_PACKAGE_HEADER, header("system", version(6, 43, 'f', 0), 1700000000, true, 1)},
      {PART_DESCRIPTION, "the base system"},
      {PART_DEPENDS, entries({{"kernel", version(6, 0, 'f', 0), 0, 0}})},
      {PART_FILES, std::string(40000, 'z')},
  });
}

struct Seen {
  int type;
  uint32_t length;
  uint64_t offset;
};

std::vector<Seen> walk(PackageReader& r) {
  std::vector<Seen> seen;
  for (int t; (t = r.nextPart()) >= 0;)
    seen.push_back({t, r.currentLength(), r.currentOffset()});
  return seen;
}

// sha1sum over [from, to) of a file, as the independent reference for the digest's range.
std::string sha1sumRange(const std::string& path, size_t from, size_t to) {
  // tail counts bytes from 1, hence the plus one: for the range 20 to 30 it runs tail -c +21 and
  // head -c 10. The 40 characters kept are the hex digits without the newline.
  return cryptotest::run("tail -c +" + std::to_string(from + 1) + " " + testshell::quote(path) +
                         " | head -c " + std::to_string(to - from) + " | sha1sum | cut -d' ' -f1")
      .substr(0, 40);
}

// A stream buffer that collects what the reader copies.
class CollectBuf : public streambuf {
 public:
  unsigned xsputn(const char* bytes, unsigned n) override {
    data.append(bytes, n);
    return n;
  }
  int overflow(int c) override {
    if (c != eof)
      data += char(c);
    return c;
  }
  std::string data;
};

}  // namespace

TEST(PackageReader, WalksWantedPartsAndSkipsTheOthers) {
  const std::string img = sampleImage();
  for (bool digest : {false, true}) {
    cryptotest::TempDir dir;
    FileStream file(dir, img);
    MemoryStream mem(img);
    for (istream* source : {static_cast<istream*>(&file.stream), static_cast<istream*>(&mem.stream)}) {
      PackageReader r(*source, digest);
      ASSERT_TRUE(r.good());
      EXPECT_EQ(r.totalSize(), img.size());
      EXPECT_FALSE(r.isNewForm());
      // The files type is named first here, yet the header part is answered first: the list is a
      // filter, and the order comes from the file.
      r.setWantedTypes({PART_FILES, PART_PACKAGE_HEADER});
      auto seen = walk(r);
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[0].type, PART_PACKAGE_HEADER);
      // 14 is the 8-byte file header plus the 6-byte part header (2 of type, 4 of length): offsets
      // point at a part's data, counted from the start of the file.
      EXPECT_EQ(seen[0].offset, 14u);
      EXPECT_EQ(seen[1].type, PART_FILES);
      EXPECT_EQ(seen[1].length, 40000u);
      EXPECT_EQ(seen[1].offset, img.size() - 40000);
      EXPECT_TRUE(r.eof());
      EXPECT_STREQ(r.errorText(), "");
      EXPECT_EQ(r.nextPart(), -1);
    }
  }
}

TEST(PackageReader, ReadsStopAtThePartsEnd) {
  MemoryStream mem(sampleImage());
  PackageReader r(mem.stream, true);
  r.setWantedTypes({PART_DESCRIPTION, PART_DEPENDS});
  ASSERT_EQ(r.nextPart(), PART_DESCRIPTION);
  char buf[64];
  r.read(buf, 15);
  EXPECT_EQ(std::string(buf, 15), "the base system");
  EXPECT_TRUE(r.good());
  EXPECT_EQ(r.nextPart(), PART_DEPENDS);
  // Reading past a part's end fails the stream, and the walk ends there.
  r.read(buf, sizeof buf);
  // The depends part holds 34 bytes against the 64 requested. The 40000 bytes of the files part
  // behind it must not fill the rest of the buffer.
  EXPECT_EQ(r.gcount(), 34u);
  EXPECT_TRUE(r.eof());
  EXPECT_TRUE(r.fail());
  EXPECT_EQ(r.nextPart(), -1);
}

TEST(PackageReader, NewFormMagicReadsAlike) {
  MemoryStream mem(image({{PART_PACKAGE_HEADER, header("a", 1, 2)}}, kPackageMagicNewForm));
  PackageReader r(mem.stream, false);
  EXPECT_TRUE(r.isNewForm());
  r.setWantedTypes({PART_PACKAGE_HEADER});
  EXPECT_EQ(r.nextPart(), PART_PACKAGE_HEADER);
}

TEST(PackageReader, DigestCoversTheRangeThatSha1sumSees) {
  // Two members in one stream, each signed: the second digest starts at the second type 1
  // header; neither includes the file header or a trailer.
  std::string img = image({{PART_TEXT_A, "before"},
                           {PART_PACKAGE_HEADER, header("one", 1, 1)},
                           {PART_FILES, std::string(70000, 'a')}});
  auto key = testPrivate();
  ::string rimg(img.data(), unsigned(img.size()));
  ASSERT_TRUE(signPackageImage(rimg, key.data()));
  img = fromRuntime(rimg);
  // 20 in all: the file header (8), the first part's header (6) and its text "before" (6).
  const size_t firstHeader = 8 + 6 + 6;
  // Signing appended a part of 6 + 68 bytes. The digest runs through that part's own 6-byte header
  // and stops where the 68-byte trailer starts.
  const size_t firstSigEnd = img.size() - 68;
  img += partBytes({PART_PACKAGE_HEADER, header("two", 2, 2)}) + partBytes({PART_NOTE, "n"});
  const size_t secondHeader = firstSigEnd + 68;
  // Re-sign the whole stream: the signer digests from the last type 1 header.
  img.replace(4, 4, le32(uint32_t(img.size() - 8)));
  rimg = ::string(img.data(), unsigned(img.size()));
  ASSERT_TRUE(signPackageImage(rimg, key.data()));
  img = fromRuntime(rimg);
  const size_t secondSigEnd = img.size() - 68;

  cryptotest::TempDir dir;
  FileStream file(dir, img);
  PackageReader r(file.stream, true);
  r.setVerificationKey(testPublic().data());
  // Headers and files are not asked for here, yet their bytes must enter the digest while they are
  // skipped.
  r.setWantedTypes({PART_SIGNATURE});
  uint8_t d[20];
  ASSERT_EQ(r.nextPart(), PART_SIGNATURE);
  EXPECT_TRUE(r.verifyTrailer());
  ASSERT_TRUE(r.takeDigest(d));
  EXPECT_FALSE(r.takeDigest(d));  // taken once
  EXPECT_EQ(hex(d, 20), sha1sumRange(file.path, firstHeader, firstSigEnd));
  ASSERT_EQ(r.nextPart(), PART_SIGNATURE);
  EXPECT_TRUE(r.verifyTrailer());
  ASSERT_TRUE(r.takeDigest(d));
  EXPECT_EQ(hex(d, 20), sha1sumRange(file.path, secondHeader, secondSigEnd));
  // And the first digest's range started after the part before the first header.
  EXPECT_NE(sha1sumRange(file.path, 8, firstSigEnd), sha1sumRange(file.path, firstHeader, firstSigEnd));
}

TEST(PackageReader, AFileOfOnlyTheHeaderDigestsTheEmptyMessage) {
  MemoryStream mem(image({}));
  PackageReader r(mem.stream, true);
  r.setWantedTypes({PART_PACKAGE_HEADER});
  EXPECT_EQ(r.nextPart(), -1);
  EXPECT_STREQ(r.errorText(), "");
  uint8_t d[20];
  // No type 1 header starts a range here, and the 8 file header bytes stay out of it, so
  // takeDigest still succeeds and gives the SHA-1 of zero bytes.
  ASSERT_TRUE(r.takeDigest(d));
  EXPECT_EQ(hex(d, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(PackageReader, CopyTargetReceivesEveryByteInFileOrder) {
  std::string img = sampleImage();
  ::string rimg(img.data(), unsigned(img.size()));
  ASSERT_TRUE(signPackageImage(rimg, testPrivate().data()));
  img = fromRuntime(rimg);
  for (bool digest : {false, true}) {
    CollectBuf copy;
    MemoryStream mem(img);
    PackageReader r(mem.stream, digest, &copy);
    r.setVerificationKey(testPublic().data());
    r.setWantedTypes({PART_DESCRIPTION, PART_SIGNATURE});
    ASSERT_EQ(r.nextPart(), PART_DESCRIPTION);
    // One byte is fetched, put back and fetched again by the read of 4; copied twice, it would
    // make the copy one byte too long. The 11 description bytes left are skipped by nextPart.
    char c = char(r.get());
    r.putback(c);
    char buf[4];
    r.read(buf, 4);
    ASSERT_EQ(r.nextPart(), PART_SIGNATURE);
    // The trailer can be checked only against a running digest, so the expected answer is the
    // loop's own flag.
    EXPECT_EQ(r.verifyTrailer(), digest);
    EXPECT_EQ(r.nextPart(), -1);
    EXPECT_EQ(copy.data.size(), img.size());
    EXPECT_TRUE(copy.data == img);
  }
}

TEST(PackageReader, APutBackByteIsDigestedOnce) {
  const std::string img = sampleImage();
  auto digestAfter = [&](bool putBack) {
    MemoryStream mem(img);
    PackageReader r(mem.stream, true);
    r.setWantedTypes({PART_DESCRIPTION, PART_PACKAGE_HEADER});
    EXPECT_EQ(r.nextPart(), PART_PACKAGE_HEADER);
    EXPECT_EQ(r.nextPart(), PART_DESCRIPTION);
    if (putBack) {
      // The first byte is read twice and returned twice, by putback and then by unget, which
      // leaves the position at 0 for the read of all 15 bytes.
      int c = r.get();
      r.putback(char(c));
      EXPECT_EQ(r.get(), c);
      r.unget();
    }
    char buf[15];
    r.read(buf, 15);
    EXPECT_EQ(std::string(buf, 15), "the base system");
    // With no type wanted, nextPart runs through the remaining parts to the end, which feeds them
    // to the digest before it is taken.
    r.setWantedTypes({});
    EXPECT_EQ(r.nextPart(), -1);
    uint8_t d[20];
    EXPECT_TRUE(r.takeDigest(d));
    return hex(d, 20);
  };
  EXPECT_EQ(digestAfter(true), digestAfter(false));
}

TEST(PackageReader, SeekingIsBoundedByThePart) {
  const std::string img = sampleImage();
  cryptotest::TempDir dir;
  struct Case {
    bool digest;
    bool file;
    // Going back works only with a file and no digest: a running digest cannot take back bytes it
    // has consumed, and the memory stream refuses even without one.
    bool backwardWorks;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
  for (const Case& c : cases) {
    FileStream file(dir, img);
    MemoryStream mem(img);
    PackageReader r(c.file ? static_cast<istream&>(file.stream) : static_cast<istream&>(mem.stream),
                    c.digest);
    r.setWantedTypes({PART_DESCRIPTION, PART_FILES});
    ASSERT_EQ(r.nextPart(), PART_DESCRIPTION);
    // Offsets count from the part's start: in "the base system" 4 is 'b', and one further from 5
    // is the 's' at 6.
    r.seekg(4, ios::beg);
    EXPECT_EQ(r.tellg(), 4);
    EXPECT_EQ(r.get(), 'b');
    r.seekg(1, ios::cur);
    EXPECT_EQ(r.get(), 's');
    // From the end: part length minus the offset.
    r.seekg(3, ios::end);
    // 15 - 3 = 12, the 't' of "system". A standard C++ stream would need -3 for this.
    EXPECT_EQ(r.tellg(), 12);
    EXPECT_EQ(r.get(), 't');
    r.seekg(16, ios::beg);  // beyond the part
    EXPECT_TRUE(r.fail());
    // The flags are cleared so that the next seek is judged by itself. The last byte read was at
    // 12, so offset 1 lies behind.
    r.clear();
    r.seekg(1, ios::beg);
    EXPECT_EQ(!r.fail(), c.backwardWorks) << c.digest << c.file;
    r.clear();
    EXPECT_EQ(r.nextPart(), PART_FILES) << c.digest << c.file;
    EXPECT_EQ(r.nextPart(), -1);
    EXPECT_STREQ(r.errorText(), "");
  }
}

namespace {

struct Malformed {
  const char* what;
  std::string bytes;
  // Set when the file header itself is refused, which bad() reports right after construction;
  // later damage shows up during the walk.
  bool badAtStart;
  std::vector<int> types;  // what nextPart answers, in order (then -1)
  const char* error;
};

}  // namespace

TEST(PackageReader, MalformedFilesFailCleanly) {
  const std::string good = sampleImage();
  const std::string hdr = partBytes({PART_PACKAGE_HEADER, header("x", 1, 1)});
  // Overwrites the length at bytes 4 to 7, which counts what follows the 8-byte file header, so a
  // row can claim more than it holds.
  auto withLength = [](std::string img, uint32_t rest) {
    img.replace(4, 4, le32(rest));
    return img;
  };
  // Claimed and real sizes select the error. A part of 100 in a file claiming 9 runs past the end;
  // a part of 50 in one claiming 59 fits (6 + 50 = 56), but with 3 bytes present it is truncated.
  // Row 7 is replaced by index below, so a row added before it shifts that index.
  std::vector<Malformed> cases = {
      {"empty file", "", true, {}, "truncated file header"},
      {"seven bytes", le32(kPackageMagic) + "abc", true, {}, "truncated file header"},
      {"bad magic", le32(0xBAD0F11F) + le32(0), true, {}, "bad magic"},
      {"only the file header", image({}), false, {}, ""},
      {"truncated part header", withLength(image({}) + "\x01\x00\x05", 3), false, {}, "truncated part"},
      {"part longer than the file",
       withLength(image({}) + le16(1) + le32(100) + "abc", 9),
       false,
       {},
       "part runs past the end of the file"},
      {"oversized length",
       withLength(image({}) + le16(4) + le32(0xFFFFFFFF), 6),
       false,
       {},
       "part runs past the end of the file"},
      {"header claims more than there is",
       withLength(hdr + partBytes({2, "d"}), 100),
       false,
       {1, 2},
       "truncated part"},
      {"data cut short in a skipped part",
       withLength(image({}) + le16(5) + le32(50) + "abc", 59),
       false,
       {},
       "truncated part"},
      {"good file", good, false, {1, 2, 3, 4}, ""},
  };
  // The header-less cases: the image() helper adds a file header, so give "hdr" one too.
  cases[7].bytes = withLength(le32(kPackageMagic) + le32(0) + hdr + partBytes({2, "d"}), 100);
  for (const Malformed& c : cases) {
    for (bool digest : {false, true}) {
      cryptotest::TempDir dir;
      FileStream file(dir, c.bytes);
      PackageReader r(file.stream, digest);
      EXPECT_EQ(r.bad(), c.badAtStart) << c.what;
      r.setWantedTypes({1, 2, 3, 4, 9});
      std::vector<int> got;
      for (int t; (t = r.nextPart()) >= 0;) {
        got.push_back(t);
        char sink[64];
        // good() ends the loop when a read fails while bytes are still counted as left; bytesLeft
        // alone might never reach zero.
        while (r.bytesLeft() > 0 && r.good())
          r.read(sink, r.bytesLeft() < sizeof sink ? r.bytesLeft() : sizeof sink);
      }
      EXPECT_EQ(got, c.types) << c.what;
      EXPECT_STREQ(r.errorText(), c.error) << c.what << " digest " << digest;
      EXPECT_EQ(r.nextPart(), -1) << c.what;
      EXPECT_FALSE(r.verifyTrailer()) << c.what;
    }
  }
}
