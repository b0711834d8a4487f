// The file set: recording and replacing actions, temporaries placed by free space (on tmpfs
// file systems of chosen sizes, mounted in a private user and mount namespace), applying with
// the copy across file systems, directories kept for their dot-files, and the journal.
#include "installer/fileset/FileSet.h"
#include "runtime/StringBuf.h"

#include "CryptoTestSupport.h"
#include "ScratchNamespace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <libgen.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using scratch::exists;
using scratch::inScratchNamespace;
using scratch::mountTmpfs;
using scratch::readFile;

// Drives a file set through its life: actions are recorded per target path, a later action on the
// same path replaces the earlier one, and the set is then applied, discarded or written to a
// journal and read back. Tests that depend on free space or on a move between devices mount small
// tmpfs file systems inside a scratch namespace. Their bodies report through CHECK_OR_FAIL and a
// return value of 0 or 1, while the other tests use gtest assertions directly.
bool writeText(const std::string& path, const std::string& text) {
  return cryptotest::writeFile(path, text);
}

// Copies by length rather than up to a zero byte, so a comparison sees the whole project string.
std::string toStd(const string& s) {
  return std::string(s.data(), s.size());
}

// Returns 1 from the enclosing function, so it fits only in a body that returns int, such as the
// lambdas given to inScratchNamespace. The do-while wrapper makes it one statement, which keeps it
// usable in an unbraced if.
#define CHECK_OR_FAIL(condition)                                             \
  do {                                                                       \
    if (!(condition)) {                                                      \
      fprintf(stderr, "%s:%d: %s failed\n", __FILE__, __LINE__, #condition); \
      return 1;                                                              \
    }                                                                        \
  } while (0)

}  // namespace

TEST(FileSet, DirNameAgreesWithTheCLibrary) {
  for (const char* path :
       {"/a/b", "/a/b/", "/a/b//", "a/b", "a", "a/", "/", "/a", "", ".", "..", "/a//b", "a//b/c"}) {
    // The C library's dirname may modify its argument and return a pointer into it, so it gets a
    // writable copy, and the result becomes a std::string while that copy is still alive.
    char copy[64];
    snprintf(copy, sizeof copy, "%s", path);
    EXPECT_EQ(toStd(dirName(string(path))), std::string(dirname(copy))) << "'" << path << "'";
  }
  // The prefix is the first argument and the text to search is the second. An empty prefix
  // matches, and "/flash/" does not match "/flash" because it is one character longer.
  EXPECT_TRUE(startsWith(string("/flash"), string("/flash/etc")));
  EXPECT_TRUE(startsWith(string(""), string("x")));
  EXPECT_FALSE(startsWith(string("/flash/"), string("/flash")));
}

TEST(FileSet, ReplacingATemporaryDeletesIt) {
  cryptotest::TempDir dir;
  FileSet set;
  set.fallbackDirectory = string(dir.path().c_str());
  const string target((dir.path() + "/target").c_str());
  ofstream out;
  // This records a FILE_MOVE_TEMP entry under the target whose text is the temporary's own path,
  // and opens the stream on that temporary. With size 0 the temporary goes to the fallback
  // directory, here the same directory as the target.
  makeTempFile(set, target, 0, 0640, out);
  ASSERT_TRUE(out.is_open());
  out << "content";
  out.close();
  const FileAction* action = set.entries.get(target);
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->code, FILE_MOVE_TEMP);
  const std::string temporary = toStd(action->text);
  EXPECT_EQ(toStd(dirName(action->text)), dir.path());
  struct stat status;
  // The requested mode is already on the temporary, before anything is applied.
  ASSERT_EQ(stat(temporary.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  // Replacing the entry has to delete the temporary, because its path was held in the entry's text
  // and would be lost with it.
  putSymlink(set, target, string("elsewhere"));
  EXPECT_FALSE(exists(temporary));
  EXPECT_EQ(set.entries.get(target)->code, FILE_SYMLINK);

  // Removing a path that does not exist only cancels what was pending there.
  ofstream again;
  makeTempFile(set, target, 0, 0, again);
  const std::string second = toStd(set.entries.get(target)->text);
  markRemove(set, target);
  EXPECT_EQ(set.entries.get(target), nullptr);
  EXPECT_FALSE(exists(second));

  // An existing one is deleted when applied.
  ASSERT_TRUE(writeText(dir.path() + "/old", "x"));
  markRemove(set, string((dir.path() + "/old").c_str()));
  EXPECT_EQ(set.entries.get(string((dir.path() + "/old").c_str()))->code, FILE_DELETE);
  // Discarding empties the set without carrying it out, so the file with a pending deletion is
  // still there afterwards.
  discardFileSet(set);
  EXPECT_EQ(set.entries.size(), 0u);
  EXPECT_TRUE(exists(dir.path() + "/old"));
}

TEST(FileSet, ApplyingDeletesLinksAndMoves) {
  cryptotest::TempDir dir;
  const std::string root = dir.path();
  auto path = [&](const std::string& name) { return string((root + "/" + name).c_str()); };
  ASSERT_TRUE(writeText(root + "/gone", "old"));
  mkdir((root + "/dots").c_str(), 0755);
  // The two directories differ only in this dot-file. Removing "dots" must delete its ordinary
  // file but keep .keep and the directory, while "plain" goes completely.
  ASSERT_TRUE(writeText(root + "/dots/.keep", "k"));
  ASSERT_TRUE(writeText(root + "/dots/file", "f"));
  mkdir((root + "/plain").c_str(), 0755);
  ASSERT_TRUE(writeText(root + "/plain/file", "f"));
  ASSERT_TRUE(writeText(root + "/source", "moved"));
  ASSERT_TRUE(writeText(root + "/first-source", "first"));

  FileSet set;
  markRemove(set, path("gone"));
  markRemove(set, path("dots"));
  markRemove(set, path("plain"));
  // Neither new nor new/dir exists yet, so applying has to create the missing parents before it
  // makes the link; deep/er and one below need the same.
  putSymlink(set, path("new/dir/link"), string("../target"));
  putMove(set, path("deep/er/moved"), path("source"));
  putMove(set, path("one/first"), path("first-source"));
  applyFileSet(set, (root + "/one/first").c_str(), false);

  EXPECT_FALSE(exists(root + "/gone"));
  EXPECT_TRUE(exists(root + "/dots/.keep"));  // a directory holding dot-files stays
  EXPECT_FALSE(exists(root + "/dots/file"));
  EXPECT_FALSE(exists(root + "/plain"));
  // readlink writes no terminating zero. The zero-filled buffer and the size reduced by one
  // guarantee that the text ends.
  char link[64] = {};
  ASSERT_GT(readlink((root + "/new/dir/link").c_str(), link, sizeof link - 1), 0);
  EXPECT_STREQ(link, "../target");
  EXPECT_EQ(readFile(root + "/deep/er/moved"), "moved");
  EXPECT_EQ(readFile(root + "/one/first"), "first");
  EXPECT_EQ(set.entries.get(path("one/first")), nullptr);  // the first path's entry left the set
  // Six actions were recorded and the one named as first was taken out, which leaves five:
  // applying does not clear the rest of the set.
  EXPECT_EQ(set.entries.size(), 5u);
}

TEST(FileSet, JournalRoundTrip) {
  cryptotest::TempDir dir;
  FileSet set;
  putMove(set, string("/flash/bin/b"), string("/ram/tmpA"));
  putSymlink(set, string("/flash/lib/l"), string("x.so"));
  // markRemove records a deletion only for a path that exists, so the temporary directory serves
  // as the target. The set is printed and saved here, never applied.
  markRemove(set, string(dir.path().c_str()));
  ostringstream printed;
  printFileSet(set, printed);
  const std::string expected = "M /flash/bin/b /ram/tmpA\nL /flash/lib/l x.so\nU " + dir.path() + "\n";
  EXPECT_EQ(toStd(printed.str()), expected);
  // The move's source lies under /ram and does not count against the set; the last check of this
  // test shows that a move target under /ram does.
  EXPECT_TRUE(allUnderFlash(set));

  const std::string journal = dir.path() + "/journal";
  ASSERT_TRUE(saveJournal(set, journal.c_str()));
  EXPECT_EQ(readFile(journal), expected);
  FileSet loaded;
  ASSERT_TRUE(loadJournal(loaded, journal.c_str()));
  ostringstream again;
  printFileSet(loaded, again);
  EXPECT_EQ(toStd(again.str()), expected);

  // A line with an unknown letter is skipped, an empty line ends the reading, and a last line
  // without a line end still counts. A move or link without its second field, or a deletion
  // without a path, makes the load fail.
  struct Case {
    const char* text;
    bool ok;
    unsigned entries;
  } cases[] = {
      {"U /a\nX ignored line\nM /b /c\n", true, 2},
      {"U /a\n\nU /after-the-end\n", true, 1},
      {"M /b\n", false, 0},
      {"L /b\n", false, 0},
      {"U\n", false, 0},
      {"U /last-without-line-end", true, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeText(journal, c.text));
    FileSet fromText;
    EXPECT_EQ(loadJournal(fromText, journal.c_str()), c.ok) << c.text;
    EXPECT_EQ(fromText.entries.size(), c.entries) << c.text;
  }
  FileSet none;
  EXPECT_FALSE(loadJournal(none, (dir.path() + "/absent").c_str()));
  putMove(none, string("/ram/x"), string("/ram/y"));
  EXPECT_FALSE(allUnderFlash(none));
}

// A path or text with a space or a line end reads back as other entries (a file moved under
// a cut name, an injected deletion): such a set is refused rather than saved.
TEST(FileSet, JournalRefusesEntriesItCannotReadBack) {
  cryptotest::TempDir dir;
  const std::string journal = dir.path() + "/journal";
  // Saved as it stands, the first case would give "M /flash/a b /ram/tmpA", which reads back as a
  // move to /flash/a from b. The third would add a second line that deletes /flash/etc. An empty
  // link text would leave an L line without its second field, which loading rejects.
  struct Case {
    const char* path;
    const char* text;
    bool link;
  } cases[] = {
      {"/flash/a b", "/ram/tmpA", false},
      {"/flash/a", "/ram/tmp A", false},
      {"/flash/l", "x\nU /flash/etc", true},
      {"/flash/a\nU /flash/etc", "/ram/t", false},
      {"/flash/l", "", true},
  };
  for (const Case& c : cases) {
    FileSet set;
    if (c.link)
      putSymlink(set, string(c.path), string(c.text));
    else
      putMove(set, string(c.path), string(c.text));
    // A journal is put in place first, so the check below can tell a refusal made before the file
    // is touched from one that has already truncated it.
    ASSERT_TRUE(writeText(journal, "U /flash/old\n"));
    EXPECT_FALSE(saveJournal(set, journal.c_str())) << c.path << " " << c.text;
    EXPECT_EQ(readFile(journal), "U /flash/old\n") << "the old journal stays: " << c.path;
  }
  FileSet gone;
  // putAction stores the deletion directly. Through markRemove this missing path would leave no
  // entry, and the set would be empty instead of holding a name with a space.
  putAction(gone, string("/flash/a b"), FileAction{FILE_DELETE, string()});
  EXPECT_FALSE(saveJournal(gone, journal.c_str()));
}

TEST(FileSet, TemporariesGoWhereThereIsRoom) {
  cryptotest::TempDir dir;
  const std::string root = dir.path();
  inScratchNamespace([&] {
    constexpr unsigned long MiB = 1024 * 1024;
    CHECK_OR_FAIL(mountTmpfs(root + "/ram", 4 * MiB));
    // The half MiB puts the two file systems on either side of the 11 MiB wanted for a 10 MiB
    // file: 10.5 falls short and 11.5 suffices.
    CHECK_OR_FAIL(mountTmpfs(root + "/tight", 10 * MiB + MiB / 2));
    CHECK_OR_FAIL(mountTmpfs(root + "/roomy", 11 * MiB + MiB / 2));
    FileSet set;
    set.fallbackDirectory = string((root + "/ram").c_str());
    // Nothing is written to the streams, so the temporaries stay empty and an earlier case takes
    // no room from a later one. The last case fits on the tight file system because it asks for
    // far less than the 10.5 MiB there.
    struct Case {
      const char* target;
      uint64_t size;
      const char* directory;
    } cases[] = {
        {"/tight/etc/new/file", 10 * MiB, "/ram"},    // 11 MiB wanted, 10.5 free
        {"/roomy/etc/new/file", 10 * MiB, "/roomy"},  // the walk climbs to the mounted root
        {"/roomy/etc/new/empty", 0, "/ram"},          // no size: the fallback
        {"/tight/small", 1 * MiB, "/tight"},
    };
    for (const Case& c : cases) {
      ofstream out;
      const string target((root + c.target).c_str());
      makeTempFile(set, target, c.size, 0600, out);
      CHECK_OR_FAIL(out.is_open());
      const std::string directory = toStd(dirName(set.entries.get(target)->text));
      if (directory != root + c.directory) {
        fprintf(stderr, "%s went to %s\n", c.target, directory.c_str());
        return 1;
      }
    }
    discardFileSet(set);
    return 0;
  });
}

TEST(FileSet, MoveAcrossFileSystemsCopiesWithPermissions) {
  cryptotest::TempDir dir;
  const std::string root = dir.path();
  inScratchNamespace([&] {
    CHECK_OR_FAIL(mountTmpfs(root + "/ram", 1 << 20));
    // A rename cannot cross from one mounted file system to another, so separate mounts force the
    // copying path.
    CHECK_OR_FAIL(mountTmpfs(root + "/flash", 1 << 20));
    const std::string source = root + "/ram/payload";
    std::string data;
    // The 26-letter pattern does not line up with power-of-two blocks (4096 leaves 14 over), so a
    // repeated or swapped block would change the text.
    for (int i = 0; i < 40000; ++i)
      data += char('a' + i % 26);
    CHECK_OR_FAIL(writeText(source, data));
    CHECK_OR_FAIL(chmod(source.c_str(), 0751) == 0);
    const std::string target = root + "/flash/usr/bin/payload";
    CHECK_OR_FAIL(writeText(root + "/flash/occupied", "old"));
    // The old file starts with a mode unlike the source's 0751, so the later check proves that
    // replacing it also brings over the source's permissions.
    chmod((root + "/flash/occupied").c_str(), 0600);
    FileSet set;
    putMove(set, string(target.c_str()), string(source.c_str()));
    // Both entries name the same source, so this works only while the copy made for one leaves the
    // source in place for the other.
    putMove(set, string((root + "/flash/occupied").c_str()), string(source.c_str()));
    applyFileSet(set, nullptr, false);
    CHECK_OR_FAIL(readFile(target) == data);
    CHECK_OR_FAIL(readFile(root + "/flash/occupied") == data);
    struct stat status;
    CHECK_OR_FAIL(stat(target.c_str(), &status) == 0 && (status.st_mode & 07777) == 0751);
    CHECK_OR_FAIL(stat((root + "/flash/occupied").c_str(), &status) == 0 && (status.st_mode & 07777) == 0751);
    // A directory and a missing file are both refused as sources.
    CHECK_OR_FAIL(!copyWithSpinner((root + "/ram").c_str(), (root + "/flash/dir").c_str(), false));
    CHECK_OR_FAIL(!copyWithSpinner((root + "/ram/absent").c_str(), (root + "/flash/x").c_str(), false));
    return 0;
  });
}

TEST(FileSet, RoomCheckCountsBlocksPerFileSystem) {
  cryptotest::TempDir dir;
  const std::string root = dir.path();
  inScratchNamespace([&] {
    constexpr unsigned long block = 4096;
    CHECK_OR_FAIL(mountTmpfs(root + "/ram", 128 * block));
    CHECK_OR_FAIL(mountTmpfs(root + "/flash", 128 * block));
    // Mounted after /flash, since a later mount on the parent would hide it. Its 32 blocks are
    // counted apart from the 128 of /flash.
    CHECK_OR_FAIL(mountTmpfs(root + "/flash/boot", 32 * block));
    CHECK_OR_FAIL(writeText(root + "/flash/old", std::string(10 * block, 'o')));
    CHECK_OR_FAIL(writeText(root + "/flash/same", std::string(30 * block, 's')));
    // One byte still takes a whole block, so /flash starts with 10 + 30 + 1 = 41 blocks used and
    // 87 free.
    CHECK_OR_FAIL(writeText(root + "/flash/tiny", "t"));
    CHECK_OR_FAIL(writeText(root + "/ram/big", std::string(80 * block, 'b')));
    CHECK_OR_FAIL(writeText(root + "/ram/kernel", std::string(20 * block, 'k')));
    const std::string boot = root + "/flash/boot", flash = root + "/flash";
    auto path = [&](const char* name) { return string((root + name).c_str()); };

    FileSet set;
    CHECK_OR_FAIL(roomCheck(set, boot.c_str(), flash.c_str()));
    putMove(set, path("/flash/new"), path("/ram/big"));  // 128 - 41 - 80: 7 blocks left
    // The sums in this test show a reserve: 7 blocks left on /flash or 12 on boot are refused,
    // while 17 on /flash are accepted.
    CHECK_OR_FAIL(!roomCheck(set, boot.c_str(), flash.c_str()));
    markRemove(set, path("/flash/old"));  // gives 10 back: 17, just enough
    CHECK_OR_FAIL(roomCheck(set, boot.c_str(), flash.c_str()));
    // The 30 blocks of the source exceed the 17 left, so the check fails.
    putMove(set, path("/flash/old2"), path("/flash/same"));  // missing target, same device: counted
    CHECK_OR_FAIL(!roomCheck(set, boot.c_str(), flash.c_str()));
    // Taking the entry out returns the balance to 17 blocks, so the next result depends on the new
    // move alone.
    set.entries.erase(path("/flash/old2"));
    putMove(set, path("/flash/tiny"), path("/flash/same"));  // a rename over an existing file
    CHECK_OR_FAIL(roomCheck(set, boot.c_str(), flash.c_str()));
    // /flash still has its 17 blocks, so the refusal comes from boot, where 32 - 20 leaves 12.
    putMove(set, path("/flash/boot/kernel"), path("/ram/kernel"));  // 12 of 32 left on boot
    CHECK_OR_FAIL(!roomCheck(set, boot.c_str(), flash.c_str()));
    return 0;
  });
}
