// The local installation media: the search for the self-installing FAT disk and the CD on the
// fake system's clock, and whole files read into memory.
#include "FakeSystem.h"

#include "installer/disk/DiskTable.h"
#include "installer/disk/InstallMedia.h"
#include "runtime/Alloc.h"

#include <gtest/gtest.h>

#include <cstring>

using installer::InstallContext;

namespace {

// Every whole disk of the table but `except` fails to mount as vfat.
std::set<std::string> vfatFailsBut(const std::string& except) {
  std::set<std::string> failing;
  for (const installer::DiskEntry* entry = installer::diskTable; entry->device; ++entry)
    if (entry->device != except)
      failing.insert(std::string(entry->device) + " /floppy vfat");
  return failing;
}

TEST(HardDiskMediumTest, FirstDiskWithTheScriptStaysMounted) {
  FakeSystem fake;
  fake.failingMounts = vfatFailsBut("/dev/sdb");
  fake.files["/floppy/autorun.scr"] = "";
  installer::sys::ScopedSystem scoped(fake);
  InstallContext context;
  ASSERT_TRUE(installer::findHardDiskMedium(context));
  EXPECT_STREQ(context.disk->device, "/dev/sdb");
  std::vector<std::string> mounts = fake.callsStartingWith({"mount", "umount", "sleep"});
  ASSERT_EQ(mounts.size(), 6u);
  EXPECT_EQ(mounts.front(), "mount /dev/hda /floppy vfat");
  EXPECT_EQ(mounts.back(), "mount /dev/sdb /floppy vfat");
  EXPECT_EQ(fake.output, "Looking for harddrives...\n");
}

TEST(HardDiskMediumTest, DisksWithoutTheScriptAreUnmountedAndTheSearchEnds) {
  FakeSystem fake;
  fake.failingMounts = vfatFailsBut("/dev/hdc");
  installer::sys::ScopedSystem scoped(fake);
  InstallContext context;
  EXPECT_FALSE(installer::findHardDiskMedium(context));
  EXPECT_EQ(context.disk, nullptr);
  std::vector<std::string> hdc = fake.callsStartingWith({"mount /dev/hdc", "umount", "sleep"});
  ASSERT_EQ(hdc.size(), 20u * 3) << "twenty walks a second apart";
  EXPECT_EQ(hdc[0], "mount /dev/hdc /floppy vfat");
  EXPECT_EQ(hdc[1], "umount /floppy");
  EXPECT_EQ(hdc[2], "sleep 1");
  EXPECT_NE(fake.output.find("\nFATAL ERROR: No hard disk found\n"), std::string::npos) << fake.output;
}

TEST(CdromTest, FirstDriveThatMountsReadOnly) {
  FakeSystem fake;
  for (const char* const* device = installer::cdDevices; *device; ++device)
    if (std::strcmp(*device, "/dev/sr1") != 0)
      fake.failingMounts.insert(std::string(*device) + " /floppy iso9660");
  installer::sys::ScopedSystem scoped(fake);
  ASSERT_TRUE(installer::mountCdrom());
  std::vector<std::string> mounts = fake.callsStartingWith({"mount"});
  ASSERT_EQ(mounts.size(), 6u);
  EXPECT_EQ(mounts[4], "mount /dev/sr0 /floppy iso9660 flags=1");
  EXPECT_EQ(mounts[5], "mount /dev/sr1 /floppy iso9660 flags=1");
}

TEST(CdromTest, TwentyPassesThenFails) {
  FakeSystem fake;
  for (const char* const* device = installer::cdDevices; *device; ++device)
    fake.failingMounts.insert(std::string(*device) + " /floppy iso9660");
  installer::sys::ScopedSystem scoped(fake);
  EXPECT_FALSE(installer::mountCdrom());
  EXPECT_EQ(fake.callsStartingWith({"mount"}).size(), 20u * 8);
  EXPECT_EQ(fake.callsStartingWith({"sleep 1"}).size(), 20u);
  EXPECT_EQ(fake.output, "\nFATAL ERROR: no CD-ROM found\n");
}

TEST(ReadWholeFileTest, ReadsEveryByte) {
  FakeSystem fake;
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = char(i % 253);
  fake.files["/floppy/pkg.ulm"] = content;
  fake.files["/floppy/autorun.scr"] = "";
  installer::sys::ScopedSystem scoped(fake);

  installer::PackageImage image;
  ASSERT_TRUE(installer::readWholeFile(image, "/floppy/pkg.ulm"));
  ASSERT_EQ(image.size, 70000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data), 70000), content);

  ASSERT_TRUE(installer::readWholeFile(image, "/floppy/autorun.scr"));
  EXPECT_EQ(image.size, 0);
  EXPECT_EQ(image.data, nullptr);

  EXPECT_FALSE(installer::readWholeFile(image, "/floppy/missing"));
  EXPECT_EQ(fake.fds.size(), 3u) << "every descriptor is closed";
}

TEST(ReadWholeFileTest, AllocationFailureClosesTheFile) {
  FakeSystem fake;
  fake.files["/floppy/pkg.ulm"] = std::string(100, 'x');
  installer::sys::ScopedSystem scoped(fake);
  installer::PackageImage image;
  failAllocationsAfter(0);
  bool read = installer::readWholeFile(image, "/floppy/pkg.ulm");
  failAllocationsAfter(-1);
  EXPECT_FALSE(read);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(fake.fds.size(), 3u);
}

}  // namespace
