// readPackageHeader and loadPackageFile: header fields, optional parts in their fixed order,
// entry lists, bundles, and the ways a header can be broken.
#include "installer/package/PackageHeader.h"

#include "PackageTestSupport.h"

#include <gtest/gtest.h>

using namespace pkgtest;

namespace {

// The leading :: picks the runtime's global string type, not std::string. Converting here lets the
// expectations below compare by content with plain literals.
std::string str(const ::string& s) {
  return fromRuntime(s);
}

// Reads the header of an image held in memory, with every descriptive part wanted.
bool readHeader(const std::string& img, Package& p, int* typeAfter = nullptr) {
  // Declared before the reader, so the stream it works on is destroyed after it.
  MemoryStream mem(img);
  PackageReader r(mem.stream, true);
  r.setWantedTypes({18, 1, 24, 16, 2, 23, 3, 19, 17, 21});
  // readPackageHeader works from the part the reader already stands on, so this step has to come
  // first. An image whose first part is not a header, or that has no part, therefore makes the
  // call below fail.
  r.nextPart();
  bool ok = readPackageHeader(p, r);
  // Recorded whether or not the header could be read, so a test can check where the reader was
  // left for whoever reads on.
  if (typeAfter)
    *typeAfter = r.currentType();
  return ok;
}

}  // namespace

TEST(PackageHeader, ReadsEveryFieldAndOptionalPart) {
  // The parts follow the one order in which readPackageHeader takes them. An entry is name, lowest
  // version, highest version and preference, so ospf has lowest version 1, no highest version and
  // preference -5.
  std::string img = image({
      {PART_PACKAGE_HEADER, header("routing", version(6, 43, 'b', 2), 1700000123, true, 3)},
      {PART_TEXT_A, "text a"},
      {PART_ARCHITECTURE, "x86_64"},
      {PART_DESCRIPTION, "dynamic routing"},
      {PART_NOTE, "note"},
      {PART_DEPENDS, entries({{"system", version(6, 43, 'f', 0), version(6, 44, 'f', 0), 0}})},
      {PART_PROVIDES, entries({{"ospf", 1, 0, -5}, {"bgp", 0, 0, 7}})},
      {PART_CONFLICTS, entries({{"old-routing", 0, 0, 0}})},
      {PART_OPAQUE, "opaque bytes"},
      {PART_FILES, "zzz"},
  });
  Package p;
  int after = 0;
  ASSERT_TRUE(readHeader(img, p, &after));
  EXPECT_EQ(str(p.name), "routing");
  EXPECT_EQ(p.version, version(6, 43, 'b', 2));
  EXPECT_EQ(p.buildTime, 1700000123u);
  EXPECT_EQ(p.headerFlags, 3u);
  EXPECT_EQ(str(p.textA), "text a");
  EXPECT_EQ(str(p.architecture), "x86_64");
  EXPECT_EQ(str(p.description), "dynamic routing");
  EXPECT_EQ(str(p.note), "note");
  // The size is asserted, not just expected, because the next lines index into the list.
  ASSERT_EQ(p.depends.size(), 1u);
  EXPECT_EQ(str(p.depends[0].name), "system");
  EXPECT_EQ(p.depends[0].minVersion, version(6, 43, 'f', 0));
  EXPECT_EQ(p.depends[0].maxVersion, version(6, 44, 'f', 0));
  ASSERT_EQ(p.provides.size(), 2u);
  // The negative value shows that the preference is read back as a signed number; read as unsigned
  // it would come out as a huge one.
  EXPECT_EQ(p.provides[0].preference, -5);
  EXPECT_EQ(str(p.provides[1].name), "bgp");
  EXPECT_EQ(p.provides[1].preference, 7);
  ASSERT_EQ(p.conflicts.size(), 1u);
  // Presence of the part is enough to set this flag. BundleMembersKeepTheirOwnFields gets it from
  // a part with no data.
  EXPECT_TRUE(p.opaque);
  EXPECT_FALSE(p.isBundle);
  EXPECT_EQ(after, PART_OPAQUE);  // the reader stays on the opaque part
}

// A header without flags is 32 bytes: 16 for the name, two 4-byte numbers and 8 more. The flags
// are the 4 bytes at offset 32 and count only when all four are there, so a 34-byte header leaves
// two stray bytes and flags of 0.
TEST(PackageHeader, NamesFlagsAndDefaults) {
  struct Case {
    const char* what;
    // A std::string because the data holds NUL bytes. The row with a NUL inside passes the length
    // 5 for the same reason: without it the literal would end after "ab" and the name field would
    // be 13 bytes, not 5 + 11 = 16.
    std::string headerData;
    // The name ends at its first NUL or after 16 characters, whichever comes first, so "ab", NUL,
    // "cd" and eleven x give "ab".
    const char* name;
    uint32_t flags;
  } cases[] = {
      {"sixteen characters, no NUL", header("abcdefghijklmnop", 1, 1), "abcdefghijklmnop", 0},
      {"name of NULs", header("", 1, 1), "", 0},
      {"NUL inside", std::string("ab\0cd", 5) + std::string(11, 'x') + le32(1) + le32(1) + std::string(8, 0),
       "ab", 0},
      {"exactly 32 bytes: no flags", header("a", 1, 1), "a", 0},
      {"36 bytes: flags", header("a", 1, 1, true, 0x2), "a", 2},
      {"34 bytes: flags cannot be read, no failure", header("a", 1, 1) + "xy", "a", 0},
  };
  for (const Case& c : cases) {
    // A new package for each row, so that a name, flag or default can't be left over from the row
    // before.
    Package p;
    ASSERT_TRUE(readHeader(image({{PART_PACKAGE_HEADER, c.headerData}}), p)) << c.what;
    EXPECT_EQ(str(p.name), c.name) << c.what;
    EXPECT_EQ(p.headerFlags, c.flags) << c.what;
    // No row has an architecture part, so this is the value a package gets when the part is
    // absent.
    EXPECT_EQ(str(p.architecture), "i386") << c.what;
    EXPECT_FALSE(p.opaque);
  }
}

TEST(PackageHeader, PartsOutOfOrderAreNotTaken) {
  Package p;
  // The optional parts are matched in one forward pass. Once conflicts has been taken the place
  // for depends is behind, so the depends part and the description after it are left unread, and
  // the call still succeeds.
  ASSERT_TRUE(readHeader(image({{PART_PACKAGE_HEADER, header("a", 1, 1)},
                                {PART_CONFLICTS, entries({{"c", 0, 0, 0}})},
                                {PART_DEPENDS, entries({{"d", 0, 0, 0}})},
                                {PART_DESCRIPTION, "late"}}),
                         p));
  EXPECT_EQ(p.conflicts.size(), 1u);
  EXPECT_EQ(p.depends.size(), 0u);
  EXPECT_EQ(str(p.description), "");
}

// An entry list opens with a 2-byte count that has to agree with the data behind it. A count of 3
// over 64 bytes, a count of 65535 over nothing, and a one-byte part too small for the count itself
// all have to fail the whole header.
TEST(PackageHeader, BrokenHeadersFail) {
  struct Case {
    const char* what;
    std::string img;
  } cases[] = {
      {"not on a header part", image({{PART_DESCRIPTION, "x"}})},
      {"header shorter than 32 bytes", image({{PART_PACKAGE_HEADER, header("a", 1, 1).substr(0, 31)}})},
      {"entry count beyond the part",
       image({{PART_PACKAGE_HEADER, header("a", 1, 1)}, {PART_DEPENDS, le16(3) + std::string(64, 'e')}})},
      {"entry list without its count",
       image({{PART_PACKAGE_HEADER, header("a", 1, 1)}, {PART_PROVIDES, "e"}})},
      {"entry list of 65535 entries claimed",
       image({{PART_PACKAGE_HEADER, header("a", 1, 1)}, {PART_CONFLICTS, le16(0xFFFF)}})},
      {"empty file", image({})},
  };
  for (const Case& c : cases) {
    Package p;
    EXPECT_FALSE(readHeader(c.img, p)) << c.what;
  }
  // A text part cut short by the end of the stream (the file header claims more).
  std::string img =
      image({{PART_PACKAGE_HEADER, header("a", 1, 1)}, {PART_DESCRIPTION, std::string(100, 'd')}});
  // The part header still announces 100 bytes of description but 90 are left. That has to be an
  // error and not a description that is merely shorter.
  img.resize(img.size() - 10);
  Package p;
  EXPECT_FALSE(readHeader(img, p));
}

TEST(PackageHeader, LoadsPackageFilesAndBundles) {
  cryptotest::TempDir dir;
  struct Case {
    const char* what;
    std::string img;
    bool ok;
    // Compared on failure too. The bundle with a broken member ends with 1, so a member is already
    // on the list when its header turns out to be bad.
    unsigned members;
    // The reason the loader reports. Success has to give an empty string, because EXPECT_STREQ
    // treats a null pointer as different from "".
    const char* why;
  } cases[] = {
      {"plain package",
       image({{PART_PACKAGE_HEADER, header("system", 7, 8)}, {PART_DESCRIPTION, "base"}, {PART_FILES, "f"}}),
       true, 0, ""},
      {"new form", image({{PART_PACKAGE_HEADER, header("system", 7, 8)}}, kPackageMagicNewForm), true, 0, ""},
      {"bundle with members",
       image({{PART_BUNDLE_HEADER, header("all", 1, 1)},
              {PART_OPAQUE, "o"},
              {PART_PACKAGE_HEADER, header("m1", 1, 1)},
              {PART_DESCRIPTION, "first"},
              {PART_OPAQUE, ""},
              {PART_FILES, "skipped"},
              {PART_PACKAGE_HEADER, header("m2", 1, 1)},
              {PART_SIGNATURE, std::string(68, 's')}}),
       true, 2, ""},
      {"bundle without members", image({{PART_BUNDLE_HEADER, header("all", 1, 1)}, {PART_FILES, "x"}}), false,
       0, "bundle without members"},
      {"bundle with a broken member",
       image({{PART_BUNDLE_HEADER, header("all", 1, 1)}, {PART_PACKAGE_HEADER, "short"}}), false, 1,
       "bad bundle member"},
      {"size differs from its header", image({{PART_PACKAGE_HEADER, header("a", 1, 1)}}) + "extra", false, 0,
       "file size differs from its header"},
      {"bad magic", le32(1) + le32(0), false, 0, "bad magic"},
      {"no header part", image({{PART_FILES, "x"}}), false, 0, "bad package header"},
  };
  for (const Case& c : cases) {
    // The same name is written again for each row, so the loader meets one file that changes its
    // content.
    std::string path = dir.file("p.ulm");
    cryptotest::writeFile(path, c.img);
    PackageFile p;
    const char* why = nullptr;
    EXPECT_EQ(loadPackageFile(p, path.c_str(), &why), c.ok) << c.what;
    EXPECT_STREQ(why, c.why) << c.what;
    EXPECT_EQ(p.members.size(), c.members) << c.what;
    // The path is filled in on failure as well, so a caller can name the file that did not load.
    EXPECT_EQ(str(p.path), path);
    if (c.ok) {
      EXPECT_EQ(p.totalSize, c.img.size());
      // The form is told by the first four bytes, which hold the magic in little-endian order.
      EXPECT_EQ(p.newForm, c.img.compare(0, 4, le32(kPackageMagicNewForm)) == 0) << c.what;
    }
  }
  PackageFile missing;
  const char* why = nullptr;
  EXPECT_FALSE(loadPackageFile(missing, dir.file("none.ulm").c_str(), &why));
  EXPECT_STREQ(why, "cannot open");
}

TEST(PackageHeader, BundleMembersKeepTheirOwnFields) {
  cryptotest::TempDir dir;
  std::string path = dir.file("b.ulm");
  // A part belongs to the nearest header before it. The depends and the empty opaque part go to
  // "one", while the architecture goes to "two" and must not reach back, so "one" keeps the
  // default i386.
  cryptotest::writeFile(path, image({{PART_BUNDLE_HEADER, header("bundle", 5, 6)},
                                     {PART_PACKAGE_HEADER, header("one", 1, 2)},
                                     {PART_DEPENDS, entries({{"x", 0, 0, 0}})},
                                     {PART_OPAQUE, ""},
                                     {PART_PACKAGE_HEADER, header("two", 3, 4, true, 1)},
                                     {PART_ARCHITECTURE, "mips"}}));
  PackageFile p;
  // Called without the third argument: a caller that does not need the reason may leave it out.
  ASSERT_TRUE(loadPackageFile(p, path.c_str()));
  EXPECT_TRUE(p.isBundle);
  EXPECT_EQ(str(p.name), "bundle");
  ASSERT_EQ(p.members.size(), 2u);
  EXPECT_EQ(str(p.members[0]->name), "one");
  EXPECT_EQ(p.members[0]->depends.size(), 1u);
  EXPECT_TRUE(p.members[0]->opaque);
  EXPECT_EQ(str(p.members[1]->name), "two");
  EXPECT_EQ(p.members[1]->headerFlags, 1u);
  EXPECT_EQ(str(p.members[1]->architecture), "mips");
  EXPECT_EQ(str(p.members[0]->architecture), "i386");
}
