// Temporary names and directories in the private per-user directory, the leftover clean-up and
// its lock between processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ScratchDir.h"
#include "TextValues.h"
#include "common/files/FileTool.h"
#include "common/files/TempFiles.h"
#include "message/tests/TransportFakes.h"

using namespace testing_files;

namespace {

using testing_text::str;

// lstat describes a symbolic link itself, not its target. If the path cannot be read, the result
// has all bits set, which no masked mode can equal, so a missing directory fails a comparison with
// 0700.
unsigned modeOf(std::string const& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

TEST(TempFiles, PrivateDirectoryPerUserWithMode0700) {
  TempRoot temp;
  // TempRoot only settles the path; the directory does not exist until tempDirectory makes it, as
  // the mkdir of the next test relies on.
  EXPECT_EQ(str(tempDirectory()), temp.root());
  EXPECT_EQ(modeOf(temp.root()), 0700u);
}

TEST(TempFiles, ADirectoryOpenToOthersIsNeverUsed) {
  TempRoot temp;
  ASSERT_EQ(::mkdir(temp.root().c_str(), 0777), 0);
  // The umask takes bits away from the mode given to mkdir, 0777 becoming 0755 with a umask of
  // 022, so the mode is set again explicitly.
  ASSERT_EQ(::chmod(temp.root().c_str(), 0777), 0);
  testing_transport::CoutCapture log;
  std::string chosen = str(tempDirectory());
  EXPECT_NE(chosen, temp.root());
  // The replacement is a sibling: the refused path without its final slash, then "-" and a further
  // part.
  EXPECT_EQ(chosen.rfind(temp.root().substr(0, temp.root().size() - 1) + "-", 0), 0u) << chosen;
  EXPECT_EQ(modeOf(chosen), 0700u);
  EXPECT_NE(log.text().find("is not a private directory"), std::string::npos);
}

TEST(TempFiles, ALinkInPlaceOfTheDirectoryIsNeverFollowed) {
  TempRoot temp;
  ScratchDir elsewhere;
  // The link's target has the right mode, so being a link is the only thing that can rule it out.
  ASSERT_EQ(::chmod(elsewhere.dir().c_str(), 0700), 0);
  // The final slash is cut off because the link is to be created under the directory's own name.
  ASSERT_EQ(::symlink(elsewhere.dir().c_str(), temp.root().substr(0, temp.root().size() - 1).c_str()), 0);
  testing_transport::CoutCapture log;
  std::string chosen = str(tempDirectory());
  EXPECT_NE(chosen, temp.root());
  EXPECT_FALSE(chosen.empty());
}

// The three parts of a temporary file's name, "zorv<pid>.<tick, 8 digits>.<counter>.tmp" in
// lower-case hexadecimal with ".fileop" or nothing after it; false for any other name.
bool nameParts(std::string const& name, std::string part[3]) {
  // The text required after each of the three numbers.
  static char const* const after[3] = {".", ".", ".tmp"};
  if (name.rfind("zorv", 0) != 0)
    return false;
  size_t at = 4;
  for (int i = 0; i < 3; ++i) {
    // The end of the run of hex digits. In "zorv1a2b.0001f00d.1.tmp" the runs are 1a2b, 0001f00d
    // and 1. A run that is empty or reaches the end of the name is refused, and so is a middle one
    // without exactly eight digits.
    size_t end = name.find_first_not_of("0123456789abcdef", at);
    size_t n = std::strlen(after[i]);
    if (end == std::string::npos || end == at || (i == 1 && end - at != 8) ||
        name.compare(end, n, after[i]) != 0)
      return false;
    part[i] = name.substr(at, end - at);
    at = end + n;
  }
  // After ".tmp" either the name ends or exactly ".fileop" follows, so trailing text of another
  // kind is not accepted.
  return at == name.size() || name.compare(at, std::string::npos, ".fileop") == 0;
}

TEST(TempFiles, NamesCarryPidTickAndCounter) {
  TempRoot temp;
  std::string a = str(tempFileName("", "fileop"));
  std::string b = str(tempFileName("", "fileop"));
  // A directory passed in takes the place of the private one. It need not exist, since only a name
  // is made.
  std::string c = str(tempFileName("/some/dir/", ""));
  std::string ma[3], mb[3];
  std::string na = a.substr(temp.root().size()), nb = b.substr(temp.root().size());
  ASSERT_EQ(a.rfind(temp.root(), 0), 0u) << a;
  ASSERT_TRUE(nameParts(na, ma)) << na;
  ASSERT_TRUE(nameParts(nb, mb)) << nb;
  // The first part is this process's id, written in hexadecimal.
  EXPECT_EQ(std::stoul(ma[0], nullptr, 16), unsigned(::getpid()));
  // Names made in the same millisecond still differ: the counter moves on.
  EXPECT_EQ(std::stoul(mb[2], nullptr, 16), std::stoul(ma[2], nullptr, 16) + 1);
  // The extension is added after ".tmp" with a dot of its own; ".tmp.fileop" has 11 characters.
  EXPECT_TRUE(a.size() > 11 && a.compare(a.size() - 11, 11, ".tmp.fileop") == 0) << a;
  EXPECT_EQ(c.rfind("/some/dir/zorv", 0), 0u);
  EXPECT_EQ(c.substr(c.size() - 4), ".tmp");
  // Asking for a name creates no file.
  EXPECT_FALSE(exists(a));
}

TEST(TempFiles, OwnNamePatternIsAnchored) {
  // The name has to start with the pattern, have a process part and exactly eight tick digits, and
  // end at ".tmp" or go on with a dot. So ".icon-1.png" may follow but "~" and "x" may not, and
  // 0000000 fails for being seven digits long.
  struct {
    char const* name;
    bool own;
  } const cases[] = {
      {"zorv1a2b.0001f00d.1.tmp", true},
      {"zorv1a2b.0001f00d.1f.tmp.fileop", true},
      {"zorv1.00000000.0.tmp.icon-1.png", true},
      {"old-zorv1.00000000.1.tmp", false},
      {"zorv1.00000000.1.tmp~", false},
      {"zorv1.00000000.1.tmpx", false},
      {"zorvnotes.tmp", false},
      {"zorv1.0000000.1.tmp", false},
      {"zorv.00000000.1.tmp", false},
      {"zorv-tempdir.lock", false},
      {"zorv1.0000000g.1.tmp", false},
  };
  for (auto const& c : cases)
    EXPECT_EQ(isOwnTempName(c.name), c.own) << c.name;
}

TEST(TempFiles, TempDirectoryIsPrivateAndGoesWithItsLastReference) {
  TempRoot temp;
  std::string path;
  {
    ref_ptr<TempDirectory> dir = new TempDirectory("fileop");
    // Copied out, because the path is still needed after the object is gone.
    path = str(dir->path());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(modeOf(path), 0700u);
    // With a file in a subdirectory, deleting has to be recursive; a plain rmdir would fail.
    writeFile(path + "x/y", "data");
    testing_transport::CoutCapture log;
    // Drops the only reference, which destroys the object and with it the directory on disk. The
    // capture above is still in place for anything printed meanwhile.
    dir = nullptr;
  }
  EXPECT_FALSE(exists(path));
}

TEST(TempFiles, CleanUpDeletesOnlyOurOwnLeftovers) {
  TempRoot temp;
  ScratchDir outside;
  writeFile(outside / "keep", "precious");
  std::string root = str(tempDirectory());
  writeFile(root + "zorv10.00000001.1.tmp", "old file");
  // A leftover may also be a directory with contents, not just a file.
  writeFile(root + "zorv10.00000001.2.tmp.fileop/icon.png", "old dir");
  writeFile(root + "notes-zorv1.00000001.1.tmp", "not ours");
  writeFile(root + "zorv10.00000001.3.tmp~", "not ours");
  // The link's own name fits the pattern, so it has to go, but the clean-up must delete the link
  // and not reach through it into the other directory.
  ASSERT_EQ(::symlink(outside.dir().c_str(), (root + "zorv10.00000001.4.tmp").c_str()), 0);
  testing_transport::CoutCapture log;
  cleanTempFiles();
  EXPECT_FALSE(exists(root + "zorv10.00000001.1.tmp"));
  EXPECT_FALSE(exists(root + "zorv10.00000001.2.tmp.fileop"));
  EXPECT_FALSE(exists(root + "zorv10.00000001.4.tmp"));
  EXPECT_TRUE(exists(root + "notes-zorv1.00000001.1.tmp"));
  EXPECT_TRUE(exists(root + "zorv10.00000001.3.tmp~"));
  // The lock file stays in place, as its name does not fit the pattern of temporary files.
  EXPECT_TRUE(exists(root + "zorv-tempdir.lock"));
  EXPECT_EQ(readFile(outside / "keep"), "precious");
  EXPECT_NE(log.text().find("WARNING: leftover temp node zorv10.00000001.1.tmp\n"), std::string::npos);

  // A second clean-up in the same process (another session) leaves the first one's files.
  writeFile(root + "zorv10.00000001.5.tmp", "in use");
  cleanTempFiles();
  EXPECT_TRUE(exists(root + "zorv10.00000001.5.tmp"));
}

TEST(TempFiles, ASecondInstanceLeavesTheFirstInstancesFiles) {
  TempRoot temp;
  std::string root = str(tempDirectory());
  // Two pipes put the processes in step: through ready the child says that it holds the lock,
  // through stop the parent lets it end.
  int ready[2], stop[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first instance: takes the lock and runs until told to stop.
    testing_transport::CoutCapture quiet;
    // This has to come before the write to ready, or the parent could clean up first and take the
    // lock itself.
    cleanTempFiles();
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(stop[0], &c, 1);
    ::_exit(0);
  }
  char c;
  // Blocks until the child has finished its clean-up, so the file written next cannot be removed
  // by the child.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // The name fits the pattern of a leftover, so only the child's lock keeps this file from being
  // deleted.
  writeFile(root + "zorv99.00000001.1.tmp", "the first instance's file");
  {
    testing_transport::CoutCapture log;
    cleanTempFiles();
    EXPECT_EQ(log.text().find("leftover"), std::string::npos);
  }
  EXPECT_TRUE(exists(root + "zorv99.00000001.1.tmp"));
  // Sent only after the checks, so that the child holds its lock throughout them.
  ASSERT_EQ(::write(stop[1], &c, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], stop[0], stop[1]})
    ::close(fd);
}

// Looks, whenever the clean-up reports a leftover, whether another instance could take the lock
// shared at that moment (and so start making temporary files the clean-up would delete).
class LockProbe : public streambuf {
 public:
  explicit LockProbe(std::string lockPath) : lockPath_(std::move(lockPath)) {}
  unsigned xsputn(char const* bytes, unsigned n) override {
    // The text is collected because one message may arrive in several pieces, with the word looked
    // for split between them.
    text_.append(bytes, n);
    if (text_.find("leftover") != std::string::npos && !probed_) {
      probed_ = true;
      // flock belongs to the opened file, not to the process, so a second open here competes for
      // the lock just as another instance would.
      int fd = ::open(lockPath_.c_str(), O_RDWR | O_CLOEXEC);
      // LOCK_NB is essential: this runs inside the clean-up that holds the lock, and waiting for
      // it would never end.
      othersCouldEnter_ = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      if (fd >= 0)
        ::close(fd);
    }
    return n;
  }
  // Single characters go through the same path, so the collected text has no gaps.
  int overflow(int c) override {
    char b = char(c);
    return xsputn(&b, 1) == 1 ? c : -1;
  }
  // Tells a refused lock from a probe that never ran; without it, othersCouldEnter_ staying false
  // would prove nothing.
  bool probed_ = false;
  bool othersCouldEnter_ = false;

 private:
  std::string lockPath_;
  std::string text_;
};

// Leftovers go while the lock is held exclusively: an instance starting meanwhile waits, instead
// of making files that the clean-up then takes for leftovers.
TEST(TempFiles, LeftoversGoBeforeAnotherInstanceCanStart) {
  TempRoot temp;
  std::string root = str(tempDirectory());
  writeFile(root + "zorv10.00000001.1.tmp", "old file");
  LockProbe probe(root + "zorv-tempdir.lock");
  // The old buffer is put back right after the clean-up, since cout must not be left pointing at
  // the probe once that is destroyed.
  streambuf* old = cout.rdbuf(&probe);
  cleanTempFiles();
  cout.rdbuf(old);
  EXPECT_TRUE(probe.probed_);
  EXPECT_FALSE(probe.othersCouldEnter_);
  EXPECT_FALSE(exists(root + "zorv10.00000001.1.tmp"));
  // Once done, it holds the lock shared like every other instance.
  int fd = ::open((root + "zorv-tempdir.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Getting a shared lock shows that the exclusive one was given up; failing to get an exclusive
  // one shows that the clean-up still holds its shared lock.
  EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST(TempFiles, MakeTempDirectoryNeverReusesAName) {
  TempRoot temp;
  testing_transport::CoutCapture log;
  // Both calls pass the same text, so the names have to differ in another part.
  std::string a = str(makeTempDirectory("x"));
  std::string b = str(makeTempDirectory("x"));
  EXPECT_NE(a, b);
  EXPECT_TRUE(isDirectory(string(a.c_str())));
  EXPECT_EQ(modeOf(a), 0700u);
}

}  // namespace
