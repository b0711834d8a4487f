// The disk search on the fake system's virtual clock, and the mounting of "/flash" with its
// fallbacks.
#include "FakeSystem.h"

#include "installer/disk/DiskTable.h"
#include "installer/disk/FindHarddrive.h"
#include "installer/disk/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>

using installer::InstallContext;

namespace {

// These tests run the disk search and the mounting of the new system against a FakeSystem that
// ScopedSystem puts in place. Its fields say beforehand which devices open, which of them answer
// as CD drives and which mounts fail. After the call each test reads the result from the
// InstallContext and from what the fake recorded: output, calls, clock, signal actions and open
// descriptors. The table test pins the order of the disks, which decides the disk found first and
// the name printed for it.
TEST(DiskTableTest, FourteenDisksInSearchOrder) {
  size_t count = 0;
  // The table ends with an entry whose device is null, so it is walked without a size.
  while (installer::diskTable[count].device)
    ++count;
  // An assertion that ends the test here, because the indexes 11 and 13 below would reach past a
  // shorter table.
  ASSERT_EQ(count, 14u);
  EXPECT_STREQ(installer::diskTable[0].device, "/dev/hda");
  EXPECT_STREQ(installer::diskTable[0].description, "IDE Primary master (disk C)");
  EXPECT_STREQ(installer::diskTable[11].device, "/dev/sdh");
  EXPECT_STREQ(installer::diskTable[11].description, "SATA 8");
  EXPECT_STREQ(installer::diskTable[13].device, "/dev/vda");
  EXPECT_STREQ(installer::diskTable[13].description, "Virtual Disk");
}

TEST(FindHarddriveTest, SkipsDrivesThatAnswerTheCdromRequest) {
  FakeSystem fake;
  // Four devices open, but the first two answer as CD drives. Both "/dev/sdb" and "/dev/vda" would
  // then do, and the first one in table order has to win.
  fake.devices = {"/dev/hda", "/dev/hdc", "/dev/sdb", "/dev/vda"};
  fake.cdDrives = {"/dev/hda", "/dev/hdc"};
  installer::sys::ScopedSystem scoped(fake);
  InstallContext context;
  // The search leaves the disk null when it fails, so the test must stop here before the next line
  // dereferences it.
  ASSERT_TRUE(installer::findHarddrive(context));
  EXPECT_STREQ(context.disk->device, "/dev/sdb");
  EXPECT_EQ(fake.output, "\nLooking for harddrives...\n\nFound harddrive as SATA 2\n");
  // Every device that opened was closed again, the chosen one too.
  EXPECT_EQ(fake.fds.size(), 3u);
  // The default action of SIGALRM ends the process, so an alarm still pending after the search
  // must find the signal ignored.
  EXPECT_EQ(fake.actions[SIGALRM].sa_handler, SIG_IGN);
}

TEST(FindHarddriveTest, GivesUpAfterTwentySecondsOfDots) {
  FakeSystem fake;
  fake.devices = {"/dev/hdb", "/dev/sr0"};  // sr0 is not in the table
  fake.cdDrives = {"/dev/hdb"};
  // Each probe costs 7 ms of virtual time, which is where the upper bound below comes from: 20000
  // + 20 * 7 = 20140 ms.
  fake.ioctlMs = 7;
  installer::sys::ScopedSystem scoped(fake);
  InstallContext context;
  // The counter is global and keeps its value between searches, so only the difference over this
  // one is compared.
  int before = installer::progressSeconds;
  EXPECT_FALSE(installer::findHarddrive(context));
  EXPECT_EQ(context.disk, nullptr);
  EXPECT_EQ(installer::progressSeconds - before, 20);
  EXPECT_GE(fake.clockMs, 20000);
  EXPECT_LT(fake.clockMs, 20000 + 20 * 7);  // each alarm is re-armed a call late at most
  // One dot per second gives 20, and the heading "Looking for harddrives..." adds 3, so 23 in all.
  // The error line has none.
  EXPECT_EQ(std::count(fake.output.begin(), fake.output.end(), '.'), 3 + 20);  // "..." and the dots
  EXPECT_NE(fake.output.find("\nFATAL ERROR: no harddrives found\n"), std::string::npos);
  // Nothing unopened is probed; the walk never opens a device for writing.
  for (const std::string& call : fake.callsStartingWith({"open"}))
    EXPECT_EQ(call.substr(call.size() - 2), " r") << call;
}

// An entry of `failing` is "device target type" without the leading "mount", while `calls` holds
// the calls as recorded. A failed mount is recorded too, so it belongs in `calls`.
struct MountCase {
  const char* name;
  std::set<std::string> failing;
  bool boot;
  bool result;
  std::vector<std::string> calls;
};

class MountFlashTest : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountFlashTest, TriesInOrder) {
  const MountCase& c = GetParam();
  FakeSystem fake;
  fake.failingMounts = c.failing;
  installer::sys::ScopedSystem scoped(fake);
  // The context holds only a pointer to the entry, so the entry must outlive it. The partitions
  // are this name with 1 or 2 added, as in "/dev/vda2".
  static const installer::DiskEntry disk{"/dev/vda", "Virtual Disk"};
  InstallContext context;
  context.disk = &disk;
  EXPECT_EQ(installer::mountFlashFs(context, c.boot), c.result);
  // The whole list is compared, so an extra attempt or a forgotten unmount fails the test just as
  // a wrong order does.
  EXPECT_EQ(fake.callsStartingWith({"mount", "umount", "mkdir"}), c.calls);
}

// The full order is partition 2 then 1 as ext3, then 2 and 1 as ext2. When partition 1 itself
// becomes "/flash", no boot mount follows even if one was asked for. When the boot mount fails,
// "/flash" is unmounted and the next try is partition 2 as ext2, with no attempt to use partition
// 1 as the root.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, MountFlashTest,
    ::testing::Values(MountCase{"Ext3WithBoot",
                                {},
                                true,
                                true,
                                {"mount /dev/vda2 /flash ext3", "mkdir /flash/boot 0755",
                                 "mount /dev/vda1 /flash/boot ext2"}},
                      MountCase{"Ext3WithoutBoot", {}, false, true, {"mount /dev/vda2 /flash ext3"}},
                      MountCase{"PartitionOneBeforeExt2",
                                {"/dev/vda2 /flash ext3"},
                                false,
                                true,
                                {"mount /dev/vda2 /flash ext3", "mount /dev/vda1 /flash ext3"}},
                      MountCase{"SinglePartitionAsExt2",
                                {"/dev/vda2 /flash ext3", "/dev/vda2 /flash ext2", "/dev/vda1 /flash ext3"},
                                true,
                                true,
                                {"mount /dev/vda2 /flash ext3", "mount /dev/vda1 /flash ext3",
                                 "mount /dev/vda2 /flash ext2", "mount /dev/vda1 /flash ext2"}},
                      MountCase{
                          "BootPartitionFailsBothTimes",
                          {"/dev/vda1 /flash/boot ext2"},
                          true,
                          false,
                          {"mount /dev/vda2 /flash ext3", "mkdir /flash/boot 0755",
                           "mount /dev/vda1 /flash/boot ext2", "umount /flash", "mount /dev/vda2 /flash ext2",
                           "mkdir /flash/boot 0755", "mount /dev/vda1 /flash/boot ext2", "umount /flash"}},
                      MountCase{"NothingMounts",
                                {"/dev/vda2 /flash ext3", "/dev/vda2 /flash ext2", "/dev/vda1 /flash ext3",
                                 "/dev/vda1 /flash ext2"},
                                false,
                                false,
                                {"mount /dev/vda2 /flash ext3", "mount /dev/vda1 /flash ext3",
                                 "mount /dev/vda2 /flash ext2", "mount /dev/vda1 /flash ext2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
