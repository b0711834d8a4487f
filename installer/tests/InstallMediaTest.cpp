// The local installation media: the search for the self-installing FAT disk and the CD on the
// fake system's clock, and whole files read into memory.
#include "FakeSystem.h"

#include "installer/disk/DiskTable.h"
#include "installer/disk/HardDiskMedium.h"
#include "installer/disk/InstallMedia.h"
#include "runtime/Alloc.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstring>

using installer::InstallContext;

namespace {

// Every whole disk of the table but `except` fails to mount as vfat.
std::set<std::string> vfatFailsBut(const std::string& except) {
  std::set<std::string> failing;
  // The keys have the form the fake expects, such as "/dev/hda /floppy vfat". Of the table's 14
  // disks, 13 end up in the set when `except` names one of them.
  for (const installer::DiskEntry* entry = installer::diskTable; entry->device; ++entry)
    if (entry->device != except)
      failing.insert(std::string(entry->device) + " /floppy vfat");
  return failing;
}

TEST(HardDiskMediumTest, FirstDiskWithTheScriptStaysMounted) {
  FakeSystem fake;
  fake.failingMounts = vfatFailsBut("/dev/sdb");
  // An empty script is enough, since the search asks only whether the file is there.
  fake.files["/floppy/autorun.scr"] = "";
  installer::sys::ScopedSystem scoped(fake);
  InstallContext context;
  ASSERT_TRUE(installer::findHardDiskMedium(context));
  EXPECT_STREQ(context.disk->device, "/dev/sdb");
  // Unmounts and pauses are collected too. The count of 6 then also proves that the found disk
  // stays mounted and that it was found in the first walk.
  std::vector<std::string> mounts = fake.callsStartingWith({"mount", "umount", "sleep"});
  // "/dev/sdb" is the sixth disk of the table, so there are five failed mounts and then the one
  // that works.
  ASSERT_EQ(mounts.size(), 6u);
  // Read-only, every time: a cancelled or failed run must leave the medium's FAT clean.
  const std::string readOnly = " flags=" + std::to_string(MS_RDONLY);
  EXPECT_EQ(mounts.front(), "mount /dev/hda /floppy vfat" + readOnly);
  EXPECT_EQ(mounts.back(), "mount /dev/sdb /floppy vfat" + readOnly);
  EXPECT_EQ(fake.output, "Looking for harddrives...\n");
}

TEST(HardDiskMediumTest, DisksWithoutTheScriptAreUnmountedAndTheSearchEnds) {
  FakeSystem fake;
  // This disk mounts, but no script is entered in the fake's files, so it is a readable medium of
  // the wrong kind.
  fake.failingMounts = vfatFailsBut("/dev/hdc");
  installer::sys::ScopedSystem scoped(fake);
  InstallContext context;
  EXPECT_FALSE(installer::findHardDiskMedium(context));
  EXPECT_EQ(context.disk, nullptr);
  // Only the mounts of "/dev/hdc" are picked out, so each walk adds the same three calls: mount,
  // unmount, sleep. Twenty walks make 60.
  std::vector<std::string> hdc = fake.callsStartingWith({"mount /dev/hdc", "umount", "sleep"});
  ASSERT_EQ(hdc.size(), 20u * 3) << "twenty walks a second apart";
  EXPECT_EQ(hdc[0], "mount /dev/hdc /floppy vfat flags=" + std::to_string(MS_RDONLY));
  EXPECT_EQ(hdc[1], "umount /floppy");
  EXPECT_EQ(hdc[2], "sleep 1");
  EXPECT_NE(fake.output.find("\nFATAL ERROR: No hard disk found\n"), std::string::npos) << fake.output;
}

TEST(CdromTest, FirstDriveThatMountsReadOnly) {
  FakeSystem fake;
  // The list of CD devices ends with a null pointer. Its entries are C strings, so they are
  // compared by content with strcmp.
  for (const char* const* device = installer::cdDevices; *device; ++device)
    if (std::strcmp(*device, "/dev/sr1") != 0)
      fake.failingMounts.insert(std::string(*device) + " /floppy iso9660");
  installer::sys::ScopedSystem scoped(fake);
  ASSERT_TRUE(installer::mountCdrom());
  std::vector<std::string> mounts = fake.callsStartingWith({"mount"});
  ASSERT_EQ(mounts.size(), 6u);
  // The flags value 1 is MS_RDONLY. The drive before the one that works is checked as well, which
  // pins the order of the list.
  EXPECT_EQ(mounts[4], "mount /dev/sr0 /floppy iso9660 flags=1");
  EXPECT_EQ(mounts[5], "mount /dev/sr1 /floppy iso9660 flags=1");
}

TEST(CdromTest, TwentyPassesThenFails) {
  FakeSystem fake;
  for (const char* const* device = installer::cdDevices; *device; ++device)
    fake.failingMounts.insert(std::string(*device) + " /floppy iso9660");
  installer::sys::ScopedSystem scoped(fake);
  EXPECT_FALSE(installer::mountCdrom());
  // Eight devices tried in 20 passes make 160 mounts. The pause follows each pass, including the
  // last, so there are 20 of those and not 19.
  EXPECT_EQ(fake.callsStartingWith({"mount"}).size(), 20u * 8);
  EXPECT_EQ(fake.callsStartingWith({"sleep 1"}).size(), 20u);
  EXPECT_EQ(fake.output, "\nFATAL ERROR: no CD-ROM found\n");
}

TEST(ReadWholeFileTest, ReadsEveryByte) {
  FakeSystem fake;
  std::string content(70000, '\0');
  // 253 divides no power of two, so a block read twice or skipped would show. After 65536 bytes,
  // for example, the pattern stands at 9 and not at 0.
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = char(i % 253);
  fake.files["/floppy/pkg.ulm"] = content;
  fake.files["/floppy/autorun.scr"] = "";
  installer::sys::ScopedSystem scoped(fake);

  installer::PackageImage image;
  ASSERT_TRUE(installer::readWholeFile(image, "/floppy/pkg.ulm"));
  ASSERT_EQ(image.size, 70000);
  // The length is given explicitly because the content has zero bytes, the very first one
  // included.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data), 70000), content);

  // The same image is used again, so the size and pointer of the previous file must be replaced.
  // An empty file counts as success with null data, which means that callers must go by the return
  // value and not by the pointer.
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
  // From here the next allocation fails. The fake and its file are set up before this line so that
  // the failure hits the reading.
  failAllocationsAfter(0);
  bool read = installer::readWholeFile(image, "/floppy/pkg.ulm");
  // Switched off before the checks, so that the failure cannot reach any code after the call under
  // test.
  failAllocationsAfter(-1);
  EXPECT_FALSE(read);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(fake.fds.size(), 3u);
}

}  // namespace

namespace {

// `files` is all that the fake medium contains. A case without an error has an empty `output`,
// because reading the medium prints nothing when it succeeds.
struct MediumCase {
  const char* name;
  std::map<std::string, std::string> files;
  bool result;
  bool hasBootRecord;
  const char* output;
};

class HardDiskMediumFilesTest : public ::testing::TestWithParam<MediumCase> {};

TEST_P(HardDiskMediumFilesTest, ReadsWhatTheMediumNeeds) {
  const MediumCase& c = GetParam();
  FakeSystem fake;
  fake.files = c.files;
  installer::sys::ScopedSystem scoped(fake);
  installer::HardDiskMedium medium;
  // Must come before the reading: the CHOOSE and VM markers noted here decide whether a boot
  // record is needed at all.
  installer::noteMediumMarkers(medium);
  EXPECT_EQ(installer::readMediumFiles(medium), c.result);
  EXPECT_EQ(medium.hasBootRecord, c.hasBootRecord);
  EXPECT_EQ(fake.output, c.output);
  // Cases without a boot record may have no "/floppy/mbr" either, and then at() would throw.
  if (c.hasBootRecord) {
    EXPECT_EQ(std::string(reinterpret_cast<char*>(medium.bootRecord), 512),
              c.files.at("/floppy/mbr").substr(0, 512));
  }
  EXPECT_EQ(fake.fds.size(), 3u);
}

// 510 + 2 + 4 = 516 bytes, four more than a sector. The boot signature 55 AA sits at offset 510,
// and "tail" must never reach the medium's record.
const std::string mbr = std::string(510, 'm') + "\x55\xAA" + "tail";

// The script is required in every case, even when a good boot record is there. A record of 300
// bytes is refused because 512 are needed. With the VM marker the record is not taken even though
// the file exists.
INSTANTIATE_TEST_SUITE_P(
    Media, HardDiskMediumFilesTest,
    ::testing::Values(
        MediumCase{"OwnBootRecord", {{"/floppy/autorun.scr", "run\n"}, {"/floppy/mbr", mbr}}, true, true, ""},
        MediumCase{"NoScript",
                   {{"/floppy/mbr", mbr}},
                   false,
                   false,
                   "\nFATAL ERROR: could not read configuration\n"},
        MediumCase{"NoBootRecord",
                   {{"/floppy/autorun.scr", ""}},
                   false,
                   false,
                   "\nFATAL ERROR: Couldn't open mbr file\n"},
        MediumCase{"ShortBootRecord",
                   {{"/floppy/autorun.scr", ""}, {"/floppy/mbr", std::string(300, 'm')}},
                   false,
                   false,
                   "\nFATAL ERROR: Couldn't read mbr file\n"},
        MediumCase{"ChooseNeedsNoBootRecord",
                   {{"/floppy/autorun.scr", ""}, {"/floppy/CHOOSE", ""}},
                   true,
                   false,
                   ""},
        MediumCase{"VirtualMachineNeedsNoBootRecord",
                   {{"/floppy/autorun.scr", ""}, {"/floppy/VM", ""}, {"/floppy/mbr", mbr}},
                   true,
                   false,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HardDiskMediumTest, ScriptAndMarkerOnTheNewSystem) {
  FakeSystem fake;
  fake.files = {{"/flash/rw/autorun.scr", ""}, {"/flash/rw/ENABLE_X86_64", ""}};
  installer::sys::ScopedSystem scoped(fake);
  installer::HardDiskMedium medium;
  // Set by hand, as no medium is read in this first half. The flag is what makes the ENABLE_X86_64
  // marker appear below.
  medium.virtualMachine = true;
  ASSERT_TRUE(installer::writeMediumScript(medium));
  // The directory has to be made before the two files in it are opened.
  EXPECT_EQ(fake.callsStartingWith({"open", "mkdir"}),
            (std::vector<std::string>{"mkdir /flash/rw 0666", "open /flash/rw/autorun.scr w",
                                      "open /flash/rw/ENABLE_X86_64 w"}));
  EXPECT_EQ(fake.written.count("/flash/rw/autorun.scr"), 0u) << "an empty script gives an empty file";

  // Forgets the calls of the first half, where the marker was opened, so that the check for its
  // absence sees only the second half.
  fake.calls.clear();
  // Without the flag, the reading needs a boot record again, which is why the medium gets one
  // here.
  medium.virtualMachine = false;
  fake.files["/floppy/autorun.scr"] = "start\n";
  fake.files["/floppy/mbr"] = mbr;
  ASSERT_TRUE(installer::readMediumFiles(medium));
  ASSERT_TRUE(installer::writeMediumScript(medium));
  EXPECT_EQ(fake.written["/flash/rw/autorun.scr"], "start\n");
  EXPECT_EQ(fake.callsStartingWith({"open /flash/rw/ENABLE"}).size(), 0u);

  fake.devices.insert("/dev/vda");
  ASSERT_TRUE(installer::writeMediumBootRecord("/dev/vda", medium));
  // Exactly one sector goes to the disk, without the extra four bytes of the file.
  EXPECT_EQ(fake.written["/dev/vda"], mbr.substr(0, 512));
}

}  // namespace
