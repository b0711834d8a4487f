// Path texts, tree helpers and the directory walker, on scratch directories.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "TextValues.h"
#include "common/files/DirectoryWalker.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"
#include "message/tests/TransportFakes.h"

using namespace testing_files;

namespace {

using testing_text::str;

struct PathCase {
  char const* input;
  char const* parent;
  char const* base;
};

TEST(PathText, ParentAndBaseIgnoreOneTrailingSeparator) {
  // The parent keeps its separator, so parent and base put together give the path again. One
  // trailing slash is dropped before the split: "a/b/c/" splits like "a/b/c", while "a//" becomes
  // "a/" and so has an empty base, and "/" becomes empty and has neither part.
  PathCase const cases[] = {
      {"a/b/c", "a/b/", "c"}, {"a/b/c/", "a/b/", "c"},
      {"/x", "/", "x"},       {"abc", "", ""},
      {"", "", ""},           {"/", "", ""},
      {"a//", "a/", ""},      {"dir/file.txt", "dir/", "file.txt"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(str(parentDirectory(c.input)), c.parent) << c.input;
    EXPECT_EQ(str(baseName(c.input)), c.base) << c.input;
  }
}

TEST(PathText, SeparatorsAndJoins) {
  // The separator added is a forward slash. An empty path stays empty, since a slash added to it
  // would turn it into the root directory.
  EXPECT_EQ(str(withTrailingBackslash("a")), "a/");
  EXPECT_EQ(str(withTrailingBackslash("a/")), "a/");
  EXPECT_EQ(str(withTrailingBackslash("")), "");
  // The join adds no separator, so a caller has to pass a directory that already ends in one.
  EXPECT_EQ(str(joinPath("a", "b")), "ab");
  EXPECT_EQ(str(toWindowsPath("a/b/c")), "a\\b\\c");
  EXPECT_EQ(str(toUnixPath("a\\b\\c")), "a/b/c");
}

TEST(PathText, SafeFileNameReplacesReservedBytesOnly) {
  // Each reserved byte becomes one dash, so the length stays the same: the seven in the icon name
  // give seven dashes. The tab row has length 10 to take in the literal's closing zero byte, which
  // is replaced like the control bytes. Bytes of multi-byte characters pass unchanged, and dots
  // are replaced only where the whole name is "." or "..".
  struct {
    std::string in, out;
  } const cases[] = {
      {"a:b?c", "a-b-c"},
      {"icon\\/*\"<>|.png", "icon-------.png"},
      {std::string("tab\there\x01", 10), "tab-here--"},
      {"Z\xc3\xbcrich \xe6\x9d\xb1.txt", "Z\xc3\xbcrich \xe6\x9d\xb1.txt"},
      {".", "-"},
      {"..", "--"},
      {"...", "..."},
      {"", ""},
  };
  for (auto const& c : cases)
    EXPECT_EQ(str(safeFileName(string(c.in.data(), unsigned(c.in.size())))), c.out) << c.in;
}

TEST(FileTool, ExistenceSizesAndLinks) {
  ScratchDir dir;
  writeFile(dir / "f", "12345");
  writeFile(dir / "t/a", std::string(1000, 'x'));
  writeFile(dir / "t/sub/b", std::string(24, 'y'));
  // The link points to a file of 5 bytes, so a treeSize that followed it would give 1029 below and
  // not 1000 + 24.
  ASSERT_EQ(::symlink((dir / "f").c_str(), (dir / "t/link").c_str()), 0);
  EXPECT_TRUE(fileExists(dir.z("f")));
  // A directory counts as existing too; callers that need a plain file have to ask isDirectory as
  // well.
  EXPECT_TRUE(fileExists(dir.z("t")));
  EXPECT_FALSE(fileExists(dir.z("none")));
  EXPECT_TRUE(isDirectory(dir.z("t")));
  EXPECT_FALSE(isDirectory(dir.z("f")));
  EXPECT_TRUE(isSymlink(dir.z("t/link")));
  EXPECT_FALSE(isSymlink(dir.z("f")));
  EXPECT_EQ(fileSize(dir.z("f")), 5u);
  EXPECT_EQ(fileSize(dir.z("none")), noFileSize);
  // The link is not counted: trees are measured as they would be packed.
  EXPECT_EQ(treeSize(dir.z("t")), 1024u);
  EXPECT_EQ(treeSize(dir.z("f")), 5u);
}

TEST(FileTool, CreateDirectoryParentsThroughAFileNamesThePrefix) {
  ScratchDir dir;
  writeFile(dir / "a/file", "x");
  testing_transport::CoutCapture log;
  EXPECT_FALSE(createDirectoryParents(dir.z("a/file/b/c")));
  // The whole log is compared, so the failure prints exactly one line. It names the full path
  // asked for and then the prefix that is in the way, which is the part a reader of the log has to
  // act on.
  EXPECT_EQ(log.text(), "filetool: createDirectoryParents(" + (dir / "a/file/b/c") +
                            "): not a directory: " + (dir / "a/file") + "\n");
  EXPECT_TRUE(createDirectoryParents(dir.z("x/y/z")));
  EXPECT_TRUE(isDirectory(dir.z("x/y/z")));
  // Directories that are already there count as success, with or without a trailing slash, so
  // callers need no check beforehand.
  EXPECT_TRUE(createDirectoryParents(dir.z("x/y/z/")));
  EXPECT_TRUE(createDirectory(dir.z("x")));
}

TEST(DirectoryWalker, RecursiveWalkYieldsADirectoryBeforeItsContentsAndNeverEntersLinks) {
  ScratchDir dir;
  ScratchDir outside;
  // This file lies behind the link made below. A walker that entered the link would report it
  // under "out/" and break the comparison of names.
  writeFile(outside / "secret", "s");
  writeFile(dir / "root/a/one", "1");
  writeFile(dir / "root/a/deep/two", "2");
  writeFile(dir / "root/b", "3");
  ASSERT_EQ(::symlink(outside.dir().c_str(), (dir / "root/out").c_str()), 0);

  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(dir.z("root"), true);
  std::vector<std::string> names;
  // An empty string marks the end of the walk.
  for (string n = walker->next(); !n.empty(); n = walker->next())
    names.push_back(str(n));
  // Gives the position of a name in the walk, or the number of names if it is missing; the
  // comparison of the sorted list shows that none is.
  auto at = [&](std::string const& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  // No order among siblings is promised, so the set of names is compared sorted, and the order of
  // the walk is checked only between a directory and what lies in it.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "a/deep", "a/deep/two", "a/one", "b", "out"}));
  EXPECT_LT(at("a"), at("a/one"));
  EXPECT_LT(at("a"), at("a/deep"));
  EXPECT_LT(at("a/deep"), at("a/deep/two"));
  // Depth first: a's three entries follow a directly, and two follows deep directly.
  EXPECT_EQ(std::max({at("a/one"), at("a/deep"), at("a/deep/two")}), at("a") + 3);
  EXPECT_EQ(at("a/deep/two"), at("a/deep") + 1);

  ref_ptr<DirectoryWalker> flat = new DirectoryWalker(dir.z("root"), false);
  std::vector<std::string> top;
  for (string n = flat->next(); !n.empty(); n = flat->next())
    top.push_back(str(n));
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"a", "b", "out"}));
  EXPECT_FALSE(isDirectoryEmpty(dir.z("root")));
}

TEST(FileTool, DeleteNodeRemovesLinksNotWhatTheyPointTo) {
  ScratchDir dir;
  ScratchDir outside;
  writeFile(outside / "keep/me", "precious");
  writeFile(dir / "tree/x/y", "1");
  // One link lies inside a tree and the other is itself the node to delete; both have to be
  // removed as links, without a step into their target.
  ASSERT_EQ(::symlink((outside / "keep").c_str(), (dir / "tree/x/link").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "keep").c_str(), (dir / "toplink").c_str()), 0);
  testing_transport::CoutCapture log;
  EXPECT_TRUE(deleteNode(dir.z("tree")));
  EXPECT_TRUE(deleteNode(dir.z("toplink")));
  // A name that does not exist counts as deleted, so a cleanup can be repeated.
  EXPECT_TRUE(deleteNode(dir.z("never-was")));
  EXPECT_FALSE(exists(dir / "tree"));
  EXPECT_FALSE(exists(dir / "toplink"));
  EXPECT_EQ(readFile(outside / "keep/me"), "precious");
  EXPECT_TRUE(deleteFile(dir.z("never-was")));
  // An empty path is refused and not taken for some default directory.
  EXPECT_FALSE(clearDirectory(""));
}

TEST(FileTool, CopyAndMoveTrees) {
  ScratchDir dir;
  writeFile(dir / "src/a", "alpha");
  writeFile(dir / "src/sub/b", patternBytes(100000));
  testing_transport::CoutCapture log;
  ASSERT_TRUE(copyNode(dir.z("src"), dir.z("copy")));
  EXPECT_EQ(readFile(dir / "copy/a"), "alpha");
  EXPECT_EQ(readFile(dir / "copy/sub/b"), patternBytes(100000));

  // A move replaces its target: a file over a file, a tree over a tree with other contents.
  writeFile(dir / "target-file", "old");
  writeFile(dir / "new-file", "new");
  ASSERT_TRUE(moveNode(dir.z("new-file"), dir.z("target-file")));
  EXPECT_EQ(readFile(dir / "target-file"), "new");
  EXPECT_FALSE(exists(dir / "new-file"));

  // The stale file tells a replaced tree from a merged one: a merge would leave it beside the
  // moved files.
  writeFile(dir / "dest/stale", "stale");
  ASSERT_TRUE(moveNode(dir.z("copy"), dir.z("dest")));
  EXPECT_FALSE(exists(dir / "copy"));
  EXPECT_FALSE(exists(dir / "dest/stale"));
  EXPECT_EQ(readFile(dir / "dest/sub/b"), patternBytes(100000));

  EXPECT_FALSE(copyFile(dir.z("none"), dir.z("other")));
  // Only the start of the message is compared; what follows the last colon is left open.
  EXPECT_NE(log.text().find("copy file: " + (dir / "none") + "->" + (dir / "other") + ": "),
            std::string::npos);
}

// A move that fails leaves its target and its source as they were: a missing source or a tree
// moved into itself once dropped the target or copied the tree into its own depths, and a copy
// across file systems that failed half-way had dropped the target before it began.
TEST(FileTool, AFailedMoveKeepsTargetAndSource) {
  ScratchDir dir;
  testing_transport::CoutCapture log;
  writeFile(dir / "target", "keep");
  // The missing source has to be noticed before the target is touched, or the old contents would
  // be lost with nothing to put in their place.
  EXPECT_FALSE(moveNode(dir.z("missing"), dir.z("target")));
  EXPECT_EQ(readFile(dir / "target"), "keep");

  writeFile(dir / "tree/inner/file", "tree");
  EXPECT_FALSE(moveNode(dir.z("tree"), dir.z("tree/inner/moved")));
  EXPECT_FALSE(exists(dir / "tree/inner/moved"));
  EXPECT_EQ(readFile(dir / "tree/inner/file"), "tree");

  // Across file systems, with a source the copy cannot read (a socket in the tree).
  struct stat here, shm;
  // With equal device numbers a plain rename would do, and the copying path that this part is
  // about would not run.
  if (::stat(dir.dir().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char pattern[] = "/dev/shm/zorv-move-XXXXXX";
  // mkdtemp writes the final name into pattern, so the copy into other has to come after it.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string other = pattern;
  // A destructor does the cleanup because a failed ASSERT returns from the test at once. The
  // error_code form of remove_all reports failures without throwing, which a destructor must not
  // do.
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } cleanup{other};
  writeFile(other + "/src/a", "alpha");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/src/socket", other.c_str());
  // Binding creates the socket's node in the tree. Its directory must exist by then, which writing
  // src/a has seen to.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  writeFile(dir / "dest/old", "old");
  EXPECT_FALSE(moveNode(string((other + "/src").c_str()), dir.z("dest")));
  EXPECT_EQ(readFile(dir / "dest/old"), "old");
  EXPECT_EQ(readFile(other + "/src/a"), "alpha");
  // A good copy across file systems replaces the target whole.
  ::close(sock);
  ::unlink(address.sun_path);
  // Closing a socket leaves its node in place, so it had to be unlinked as well; without it the
  // same move can succeed.
  ASSERT_TRUE(moveNode(string((other + "/src").c_str()), dir.z("dest")));
  EXPECT_EQ(readFile(dir / "dest/a"), "alpha");
  EXPECT_FALSE(exists(dir / "dest/old"));
  EXPECT_FALSE(exists(other + "/src"));
  // Lists the top of the scratch directory to show that neither the failed move nor the good one
  // left a temporary name beside the target.
  std::vector<std::string> left;
  ref_ptr<DirectoryWalker> walker = new DirectoryWalker(dir.zdir(), false);
  for (string n = walker->next(); !n.empty(); n = walker->next())
    left.push_back(str(n));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"dest", "target", "tree"}));
}

TEST(FileTool, ClearDirectoryKeepsTheDirectory) {
  ScratchDir dir;
  writeFile(dir / "d/a", "1");
  writeFile(dir / "d/s/b", "2");
  testing_transport::CoutCapture log;
  EXPECT_TRUE(clearDirectory(dir.z("d")));
  EXPECT_TRUE(isDirectory(dir.z("d")));
  EXPECT_TRUE(isDirectoryEmpty(dir.z("d")));
  // A search backwards from position 0 can match only at the start, so this tests a prefix and
  // allows further log lines.
  EXPECT_EQ(log.text().rfind("filetool: clearDirectory: " + (dir / "d") + "\n", 0), 0u);
}

TEST(FileTool, CreatePrivateFileRefusesExistingNamesAndLinks) {
  ScratchDir dir;
  writeFile(dir / "taken", "x");
  // The link points to a name that does not exist. An open that followed it would create that file
  // elsewhere, which the check on it below would catch.
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "link").c_str()), 0);
  EXPECT_LT(createPrivateFile(dir.z("taken")), 0);
  EXPECT_LT(createPrivateFile(dir.z("link")), 0);
  EXPECT_FALSE(exists(dir / "elsewhere"));
  int fd = createPrivateFile(dir.z("fresh"));
  ASSERT_GE(fd, 0);
  ::close(fd);
  struct stat st;
  ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
  // Only the owner may read and write the new file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileTool, WorkingDirectory) {
  ScratchDir dir;
  string before = currentDirectory();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(setCurrentDirectory(dir.zdir()));
  // Only the last parts are compared, because the system may report the directory with links
  // higher up in its path resolved.
  EXPECT_EQ(str(baseName(currentDirectory())), str(baseName(dir.zdir())));
  // The working directory belongs to the whole process, so it is put back before later tests run.
  ASSERT_TRUE(setCurrentDirectory(before));
  testing_transport::CoutCapture log;
  EXPECT_FALSE(setCurrentDirectory(dir.z("missing")));
  EXPECT_EQ(log.text().rfind("SetCurrentDirectory: ", 0), 0u);
}

}  // namespace
