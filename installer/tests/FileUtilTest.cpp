// File routines on a private temporary tree, and the system-information answers inside the
// installer.
#include "installer/util/FileUtil.h"
#include "installer/util/SystemInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

using namespace installer;

namespace {

// Checks the file helpers in two groups: functions that work on names and text alone run from
// tables of cases, and those that touch the disk run under a fresh directory that the fixture
// makes and removes for each test. The small functions here convert between the project's string
// and std::string, and they read and write through the same library routines that are being
// tested. The last test covers the system information, part of which comes from an environment
// variable.
std::vector<std::string> toStd(const vector<string>& pieces) {
  std::vector<std::string> result;
  for (const string& piece : pieces)
    result.emplace_back(piece.data(), piece.size());
  return result;
}

// A missing file and an empty one both give an empty result, so a test that must tell them apart
// also calls fileExists.
std::string readAll(const std::string& path) {
  string content = readFileToString(string(path.c_str()));
  return std::string(content.data(), content.size());
}

// A failed ASSERT returns from this helper alone: the test is marked as failed, but its next
// statements still run.
void writeRaw(const std::string& path, const std::string& content) {
  ASSERT_TRUE(writeStringToFile(string(path.c_str()), string(content.data(), unsigned(content.size()))));
}

class FileUtilTest : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and
    // root is taken from it afterwards.
    char pattern[] = "/tmp/fileutil-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
  }
  // FTW_DEPTH visits the contents before their directory, which remove needs because it cannot
  // delete a directory that still has entries. FTW_PHYS keeps the walk from following symbolic
  // links, so a link is removed and its target is not entered through it.
  void TearDown() override {
    ::nftw(
        root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
  }
  string at(const std::string& relative) const { return string((root + relative).c_str()); }
};

// The endings .backup and .json count only with their dot and only at the end, so "x.json.old" is
// ordinary. The .sensitive. marker needs a dot on both sides and may stand anywhere.
TEST(FileUtilNames, SpecialConfigNames) {
  struct Case {
    const char* name;
    bool special;
  } cases[] = {
      {"a.backup", true},    {".backup", true},        {"backup", false},      {"x.json", true},
      {".json", true},       {"json", false},          {"x.json.old", false},  {"my.sensitive.txt", true},
      {".sensitive.", true}, {"sensitive.txt", false}, {"a.sensitive", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isSpecialConfigName(string(c.name)), c.special) << c.name;
}

// The result gains a leading slash and loses a trailing one, but empty input stays empty. A ".."
// with nothing left to remove is an error: "/a/b/../../.." drops b, then a, then fails. Three dots
// are an ordinary name.
TEST(FileUtilNames, NormalizePath) {
  struct Case {
    const char* path;
    bool ok;
    const char* result;
  } cases[] = {
      {"/a/./b/../c", true, "/a/c"},
      {"/../x", false, nullptr},
      {"//", true, "/"},
      {"", true, ""},
      {"/", true, "/"},
      {"a/b/", true, "/a/b"},
      {"/a/b/../..", true, "/"},
      {"/a/b/../../..", false, nullptr},
      {"/a//b///c", true, "/a/b/c"},
      {"/a/.../b", true, "/a/.../b"},
      {"./x/..", true, "/"},
  };
  for (const Case& c : cases) {
    // The preset value shows that a failed call leaves the output as it was.
    string out("untouched");
    EXPECT_EQ(normalizePath(string(c.path), out), c.ok) << c.path;
    EXPECT_STREQ(out.c_str(), c.ok ? c.result : "untouched") << c.path;
  }
}

TEST(FileUtilNames, SplitStringDropsEmptyPieces) {
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a//b/", '/', {"a", "b"}}, {"/usr/lib", '/', {"usr", "lib"}}, {"", '/', {}}, {"///", '/', {}},
      {"abc", '/', {"abc"}},      {"a b  c", ' ', {"a", "b", "c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toStd(installer::splitString(string(c.text), c.separator)), c.pieces) << c.text;
}

// The length belongs to the second text: "abc" equals "abcdef" when only 3 of its characters
// count. The last case needs bytes compared as unsigned, since a signed char would put 0xff below
// 0x01.
TEST(FileUtilNames, CompareTextOrdersByBytesThenLength) {
  struct Case {
    const char* text;
    const char* other;
    unsigned length;
    int sign;
  } cases[] = {
      {"abc", "abc", 3, 0}, {"abc", "abd", 3, -1}, {"abd", "abc", 3, 1},
      {"ab", "abc", 3, -1}, {"abc", "ab", 2, 1},   {"abc", "abcdef", 3, 0},
      {"", "", 0, 0},       {"", "a", 1, -1},      {"\xff", "\x01", 1, 1},
  };
  for (const Case& c : cases) {
    int order = compareText(string_view(c.text, unsigned(std::strlen(c.text))), c.other, c.length);
    // Reduces the result to -1, 0 or 1, because only the sign is expected and not a particular
    // size.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.text << " / " << c.other;
  }
}

// The target is not truncated: the three bytes of "new" replace "old", and " content" remains
// behind them.
TEST_F(FileUtilTest, CopyFileOntoALongerFileKeepsItsTail) {
  writeRaw(root + "/source", "new");
  writeRaw(root + "/target", "old content");
  EXPECT_TRUE(copyFile(at("/source"), at("/target")));
  EXPECT_EQ(readAll(root + "/target"), "new content");
}

TEST_F(FileUtilTest, CopyFileCopiesBlocksExactlyWithThePermissionBits) {
  std::string content;
  // 10000 is no multiple of a block size such as 4096, which would leave a last piece of 1808
  // bytes, so a short final read is covered too.
  for (int i = 0; i < 10000; ++i)
    content.push_back(char('a' + i % 26));
  writeRaw(root + "/source", content);
  ASSERT_EQ(::chmod((root + "/source").c_str(), 0640), 0);
  // With the mask cleared, the copy's mode is exactly what copyFile asked for. The old mask is put
  // back before the checks, because a failing ASSERT would leave the test without restoring it.
  mode_t old = ::umask(0);
  bool copied = copyFile(at("/source"), at("/copy"));
  ::umask(old);
  EXPECT_TRUE(copied);
  EXPECT_EQ(readAll(root + "/copy"), content);
  struct stat status {};
  ASSERT_EQ(::stat((root + "/copy").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(FileUtilTest, CopyFileNeedsARegularSource) {
  ASSERT_EQ(::mkdir((root + "/dir").c_str(), 0755), 0);
  // Nothing writes to this fifo, so a plain blocking open for reading would hang the test; the
  // source's type has to be checked before that.
  ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0644), 0);
  EXPECT_FALSE(copyFile(at("/dir"), at("/a")));
  EXPECT_FALSE(copyFile(at("/fifo"), at("/b")));
  EXPECT_FALSE(copyFile(at("/missing"), at("/c")));
  // A refused source must not leave an empty target behind.
  EXPECT_FALSE(fileExists(at("/a")));
  writeRaw(root + "/source", "x");
  EXPECT_FALSE(copyFile(at("/source"), at("/no/such/dir/target")));
}

TEST_F(FileUtilTest, CopyTreeCopiesEverythingItCanAndReportsTheRest) {
  ASSERT_TRUE(makeDirectory(at("/src")));
  ASSERT_TRUE(makeDirectory(at("/src/sub")));
  ASSERT_TRUE(makeDirectory(at("/src/sub/deeper")));
  writeRaw(root + "/src/top", "top");
  writeRaw(root + "/src/sub/deeper/leaf", "leaf");
  writeRaw(root + "/src/.hidden", "hidden");
  EXPECT_TRUE(copyTree(at("/src"), at("/dst")));
  EXPECT_EQ(readAll(root + "/dst/top"), "top");
  EXPECT_EQ(readAll(root + "/dst/sub/deeper/leaf"), "leaf");
  EXPECT_EQ(readAll(root + "/dst/.hidden"), "hidden");

  ASSERT_EQ(::mkfifo((root + "/src/pipe").c_str(), 0644), 0);  // not a regular file: fails
  writeRaw(root + "/src/late", "late");
  // The second copy goes to a new directory, so the files found there cannot be left from the
  // first. One failing entry makes the result false without stopping its siblings or the
  // subdirectories.
  EXPECT_FALSE(copyTree(at("/src"), at("/dst2")));
  EXPECT_EQ(readAll(root + "/dst2/late"), "late");
  EXPECT_EQ(readAll(root + "/dst2/sub/deeper/leaf"), "leaf");
}

TEST_F(FileUtilTest, CopyTreeOfAFileCopiesTheFile) {
  writeRaw(root + "/one", "1");
  EXPECT_TRUE(copyTree(at("/one"), at("/two")));
  EXPECT_EQ(readAll(root + "/two"), "1");
}

TEST_F(FileUtilTest, ReadAndWriteWholeFiles) {
  // 9000 bytes span more than two blocks of 4096. The marks sit on the last byte of the first
  // block and on the last byte of the file, where an error of one would show.
  std::string big(9000, 'q');
  big[4095] = 'X';
  big[8999] = 'Z';
  writeRaw(root + "/big", big);
  EXPECT_EQ(readAll(root + "/big"), big);
  writeRaw(root + "/big", "short");  // truncates
  EXPECT_EQ(readAll(root + "/big"), "short");
  EXPECT_EQ(readAll(root + "/missing"), "");
  EXPECT_FALSE(writeStringToFile(at("/missing/dir/file"), string("x")));
  writeRaw(root + "/empty", "");
  EXPECT_TRUE(fileExists(at("/empty")));
  EXPECT_EQ(readAll(root + "/empty"), "");
}

// An existing directory counts as success, but a file of that name does not, and a missing parent
// is not created.
TEST_F(FileUtilTest, MakeDirectoryAcceptsAnExistingDirectoryOnly) {
  EXPECT_TRUE(makeDirectory(at("/d")));
  EXPECT_TRUE(isDirectory(at("/d")));
  EXPECT_TRUE(makeDirectory(at("/d")));
  writeRaw(root + "/f", "");
  EXPECT_FALSE(makeDirectory(at("/f")));
  EXPECT_FALSE(isDirectory(at("/f")));
  EXPECT_FALSE(makeDirectory(at("/no/parent")));
}

TEST_F(FileUtilTest, FindPackageFileLooksInWritableAreasThenPackageDirectories) {
  for (const char* d : {"/rw", "/flash", "/pckg", "/pckg/.old", "/pckg/zz", "/elsewhere"})
    ASSERT_TRUE(makeDirectory(at(d)));
  // A link to a directory counts as a package directory. With .old skipped, zz empty and plainfile
  // no directory, it is the only place where the first search can find x.
  ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (root + "/pckg/linked").c_str()), 0);
  writeRaw(root + "/pckg/plainfile", "not a package directory");
  writeRaw(root + "/pckg/.old/x", "hidden entries are skipped");
  writeRaw(root + "/elsewhere/x", "through the link");
  writeRaw(root + "/elsewhere/y", "y");
  string found = findPackageFileUnder(at(""), string("/x"), true);
  EXPECT_STREQ(found.c_str(), (root + "/pckg/linked/x").c_str());

  writeRaw(root + "/flash/x", "flash");
  // The doubled slash is part of the expected text: the /flash result is compared as a string, not
  // as a path.
  EXPECT_STREQ(findPackageFileUnder(at(""), string("/x"), true).c_str(), (root + "/flash//x").c_str());
  // Passing false leaves out the writable areas, so the copy in /flash is ignored.
  EXPECT_STREQ(findPackageFileUnder(at(""), string("/x"), false).c_str(), (root + "/pckg/linked/x").c_str());
  // With x now in both areas, /rw wins over /flash.
  writeRaw(root + "/rw/x", "rw");
  EXPECT_STREQ(findPackageFileUnder(at(""), string("/x"), true).c_str(), (root + "/rw/x").c_str());

  // When nothing is found, the name comes back as given, without the root in front, so a non-empty
  // result does not prove that the file exists.
  EXPECT_STREQ(findPackageFileUnder(at(""), string("/nowhere"), true).c_str(), "/nowhere");
}

TEST_F(FileUtilTest, FindPackageDirectoriesListsEveryPackageThatHasIt) {
  for (const char* d : {"/pckg", "/pckg/a", "/pckg/a/etc", "/pckg/b", "/pckg/c", "/pckg/c/etc"})
    ASSERT_TRUE(makeDirectory(at(d)));
  writeRaw(root + "/pckg/b/etc", "a file, not a directory");
  std::vector<std::string> found = toStd(findPackageDirectoriesUnder(at(""), string("/etc")));
  std::sort(found.begin(), found.end());  // directory order is the file system's
  std::vector<std::string> expected = {root + "/pckg/a/etc", root + "/pckg/c/etc"};
  // This name is looked up without the test root, so the expectation depends on the machine that
  // runs the test.
  if (isDirectory(string("/etc")))
    expected.push_back("/etc");  // the name itself comes last, when it is a directory
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // Unlike the search for a file, this one returns nothing when there is no match, not the name
  // itself.
  EXPECT_TRUE(findPackageDirectoriesUnder(at(""), string("/no-such-thing")).empty());
}

TEST(SystemInfo, AnswersInsideTheInstaller) {
  EXPECT_STREQ(getPlatformName().c_str(), "x86");
  EXPECT_STREQ(queryDeviceInfo().c_str(), "N/A");
  EXPECT_EQ(getInstalledVersion(), 0u);
  ::unsetenv("board");
  // An unset variable gives an empty string. The next call sees the new value, so the name is read
  // from the environment again and not kept from the first call.
  EXPECT_STREQ(getBoardName().c_str(), "");
  ::setenv("board", "x86-board", 1);
  EXPECT_STREQ(getBoardName().c_str(), "x86-board");
  ::unsetenv("board");
}

}  // namespace
