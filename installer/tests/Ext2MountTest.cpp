// The kernel's own reading of a formatted image: mount it through a loop device, write to it,
// unmount, and check it again. Runs only where a loop device can be had without privileges
// beyond this process's own mount namespace (root, /dev/loop-control, unshare); elsewhere the
// installer's qemu run covers mounting. The mount lives in a private namespace, so the host's
// mount table never sees it, and the loop device is released when the mount goes.
#include "Ext2TestSupport.h"

using namespace ext2test;

namespace {

constexpr uint64_t kBlock = 4096;

// Empty when loop mounts can be tried here, else why not.
std::string loopUnavailable() {
  if (getenv("ZORV_NO_LOOP"))
    return "ZORV_NO_LOOP is set";
  if (geteuid() != 0)
    return "not root";
  if (access("/dev/loop-control", R_OK | W_OK) != 0)
    return "no /dev/loop-control";
  if (run("unshare -m --propagation private true").exitCode != 0)
    return "cannot make a private mount namespace";
  if (run(tool("losetup") + " -f").exitCode != 0)
    return "no free loop device";
  return "";
}

struct MountCase {
  uint64_t blocks;
  bool journal;
  const char* type;
};

std::ostream& operator<<(std::ostream& out, const MountCase& c) {
  return out << c.blocks << " blocks as " << c.type;
}

class Ext2Mount : public ::testing::TestWithParam<MountCase> {};

TEST_P(Ext2Mount, KernelMountsWritesAndLeavesItClean) {
  std::string why = loopUnavailable();
  if (!why.empty())
    GTEST_SKIP() << "loop mount not possible here: " << why;
  const MountCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("fs.img");
  std::string point = dir.file("mnt");
  ASSERT_EQ(mkdir(point.c_str(), 0700), 0);
  ASSERT_TRUE(formatFile(image, c.blocks * kBlock, c.journal));

  std::string script = "set -e; mount -o loop -t " + std::string(c.type) + " " + quote(image) + " " +
                       quote(point) + "; cd " + quote(point) +
                       "; test -d lost+found; mkdir -p a/b; "
                       "head -c 1048576 /dev/zero > a/b/data; echo hello > note; sync; cd /; "
                       "grep -q ' " +
                       std::string(c.type) + " rw' /proc/self/mounts; umount " + quote(point);
  CommandResult mounted = run("unshare -m --propagation private sh -c " + quote(script));
  ASSERT_EQ(mounted.exitCode, 0) << mounted.output;

  EXPECT_TRUE(fsckClean(image));
  CommandResult note = run(tool("debugfs") + " -R 'cat /note' " + quote(image));
  EXPECT_NE(note.output.find("hello"), std::string::npos) << note.output;
  CommandResult data = run(tool("debugfs") + " -R 'stat /a/b/data' " + quote(image));
  EXPECT_NE(data.output.find("Size: 1048576"), std::string::npos) << data.output;
}

INSTANTIATE_TEST_SUITE_P(Table, Ext2Mount,
                         ::testing::Values(MountCase{8192, false, "ext2"}, MountCase{57343, true, "ext3"},
                                           MountCase{98304, true, "ext3"}, MountCase{32868, true, "ext3"}));

}  // namespace
