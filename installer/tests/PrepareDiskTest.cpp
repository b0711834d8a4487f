// The disk preparation on file-backed disks: partition tables read back with sfdisk, the file
// systems checked with e2fsck, faults injected into the re-read, the formatting and the mounts,
// and the old configuration carried across a second installation.
#include "Ext2TestSupport.h"
#include "ScratchSystem.h"

#include "installer/disk/DiskTable.h"
#include "installer/disk/Partitioning.h"
#include "installer/disk/PrepareDisk.h"

#include <sys/stat.h>
#include <utime.h>
#include <fstream>
#include <map>

using namespace ext2test;
using installer::InstallContext;

namespace {

const installer::DiskEntry virtualDisk{"/dev/vda", "Virtual Disk"};

// Each test gets a fresh temporary directory whose "root" subdirectory plays the target machine.
// Disks are plain files in it, partition devices are files named like the disk plus a number, and
// system_ records the installer's messages and system calls for the tests to compare.
class PrepareDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    system_ = std::make_unique<ScratchSystem>(dir_.file("root"));
    context_.disk = &virtualDisk;
  }

  void makeDisk(const std::string& size) {
    ASSERT_EQ(run("truncate -s " + size + " " + quote(image())).exitCode, 0);
  }
  std::string image() const { return dir_.file("root/dev/vda"); }
  std::string partition(int n) const { return image() + std::to_string(n); }

  bool prepare(bool keep) {
    // The scratch system stands in only for this call, so the test's own sfdisk, e2fsck and stat
    // calls work on the real files.
    installer::sys::ScopedSystem scoped(*system_);
    return installer::prepareDisk(context_, keep);
  }
  // Unmounts what prepareDisk left mounted, as the post-install step would.
  void unmountAll() {
    (void)system_->umount("/flash/boot");
    (void)system_->umount("/flash");
  }

  // sfdisk starts each partition line with the image path. Cutting that off leaves text such as "1
  // : start=", so the expected lines do not depend on the temporary directory, and the header
  // lines of the dump drop out.
  std::vector<std::string> partitions() const {
    std::vector<std::string> result;
    for (const std::string& line : lines(run(tool("sfdisk") + " --dump " + quote(image())).output))
      if (line.rfind(image(), 0) == 0)
        result.push_back(line.substr(image().size()));
    return result;
  }
  void expectCleanFileSystem(int n) { EXPECT_TRUE(fsckClean(partition(n))) << "partition " << n; }

  TempDir dir_;
  std::unique_ptr<ScratchSystem> system_;
  InstallContext context_;
};

TEST_F(PrepareDiskTest, LargeDiskGetsBootAndDataFileSystems) {
  makeDisk("256M");
  ASSERT_TRUE(prepare(false)) << system_->output;
  // 256 MiB are 524288 sectors. Sector 0 holds the table, the boot partition takes the next 65536
  // (32 MiB), and the data partition gets the rest: 524288 - 65537 = 458751.
  EXPECT_EQ(partitions(),
            (std::vector<std::string>{"1 : start=           1, size=       65536, type=83, bootable",
                                      "2 : start=       65537, size=      458751, type=83"}));
  EXPECT_EQ(run(tool("sfdisk") + " --verify " + quote(image())).exitCode, 0);
  expectCleanFileSystem(1);
  expectCleanFileSystem(2);
  auto fields = superblockFields(partition(2));
  // The journal is what tells ext3 from ext2; below, the data partition is mounted as ext3 and the
  // boot partition as ext2.
  EXPECT_NE(fields["Filesystem features"].find("has_journal"), std::string::npos);
  EXPECT_EQ(fields["Filesystem volume name"], "system");

  const std::string& out = system_->output;
  size_t creating = out.find("Creating partition...\n");
  size_t data = out.find("\rFormatting data partition 100%\n");
  size_t boot = out.find("\rFormatting boot partition 100%\n");
  EXPECT_TRUE(creating != std::string::npos && data > creating && boot != std::string::npos && boot > data)
      << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;

  // The data file system has to be mounted first, because /flash/boot is a directory inside it;
  // the other way round, the boot mount would be hidden under /flash.
  EXPECT_EQ(system_->calls, (std::vector<std::string>{"reread /dev/vda", "mount /dev/vda2 /flash ext3",
                                                      "mount /dev/vda1 /flash/boot ext2"}));
  for (const char* directory : {"rw", "oblu", "oblu/etc", "var", "var/pdb", "boot"}) {
    struct stat status;
    ASSERT_EQ(::stat((system_->fileSystem("/dev/vda2") + "/" + directory).c_str(), &status), 0) << directory;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
  }
}

// Sizes through the device's size request: the partition devices the kernel then makes follow.
TEST_F(PrepareDiskTest, PartitionsAtTheSizeBoundaries) {
  struct Case {
    const char* size;
    uint64_t bytes;
    std::vector<uint64_t> partitionBytes;
  };
  // At 128 MiB the layout changes from one partition to two. One byte less leaves 262143 whole
  // sectors, so 262142 after sector 0; exactly 128 MiB leaves 262144 - 65537 = 196607 for data.
  // The 3 TB disk has more sectors than a 32-bit table entry can count, so its size is cut to
  // 4294967295 sectors (0x1FFFFFFFE00 bytes), and data gets 4294967295 - 65537 = 4294901758.
  for (const Case& c : {Case{"134217727", 134217727, {262142ull * 512}},
                        Case{"134217728", 134217728, {65536ull * 512, 196607ull * 512}},
                        Case{"3000000000000", 0x1FFFFFFFE00, {65536ull * 512, 4294901758ull * 512}}}) {
    makeDisk(c.size);
    uint64_t size = 0;
    installer::sys::ScopedSystem scoped(*system_);
    ASSERT_TRUE(installer::createPartitions("/dev/vda", size)) << system_->output;
    EXPECT_EQ(size, c.bytes) << c.size;
    // All four primary slots are checked, so a partition too many fails the test as well as a
    // missing one.
    for (size_t i = 0; i < 4; ++i) {
      struct stat status;
      bool exists = ::stat(partition(int(i + 1)).c_str(), &status) == 0;
      ASSERT_EQ(exists, i < c.partitionBytes.size()) << c.size << " partition " << i + 1;
      if (exists) {
        EXPECT_EQ(uint64_t(status.st_size), c.partitionBytes[i]) << c.size << " partition " << i + 1;
      }
    }
    EXPECT_EQ(run(tool("sfdisk") + " --verify " + quote(image())).exitCode, 0);
    // The next round must start from a blank disk; makeDisk on the existing file would only change
    // its length and keep the old partition table.
    ASSERT_EQ(::unlink(image().c_str()), 0);
  }
}

TEST_F(PrepareDiskTest, SmallDiskGetsOneFileSystem) {
  makeDisk("100M");
  ASSERT_TRUE(prepare(false)) << system_->output;
  // 100 MiB are 204800 sectors, and all but sector 0 go to the one bootable partition.
  EXPECT_EQ(partitions(),
            std::vector<std::string>{"1 : start=           1, size=      204799, type=83, bootable"});
  expectCleanFileSystem(1);
  EXPECT_NE(system_->output.find("\rFormatting disk 100%\n"), std::string::npos) << system_->output;
  EXPECT_EQ(system_->output.find("ERROR"), std::string::npos) << system_->output;
  EXPECT_TRUE(system_->mounted("/flash"));
  EXPECT_FALSE(system_->mounted("/flash/boot"));
}

TEST_F(PrepareDiskTest, SignedFirstSectorKeepsItsBootCode) {
  makeDisk("100M");
  // The first 446 bytes of the sector are boot code, followed by 64 bytes of partition table and
  // the two signature bytes at 510. The pattern repeats only every 256 bytes, so zeroed or shifted
  // code would show. The table itself is left out of the comparison, as partitioning rewrites it.
  std::string code(446, '\0');
  for (size_t i = 0; i < code.size(); ++i)
    code[i] = char(i * 13 + 1);
  {
    std::fstream disk(image(), std::ios::in | std::ios::out | std::ios::binary);
    disk.write(code.data(), std::streamsize(code.size()));
    disk.seekp(510);
    disk.write("\x55\xAA", 2);
  }
  ASSERT_TRUE(prepare(false)) << system_->output;
  std::ifstream disk(image(), std::ios::binary);
  std::string first(512, '\0');
  disk.read(first.data(), 512);
  EXPECT_EQ(first.substr(0, 446), code);
  EXPECT_EQ(first.substr(510), "\x55\xAA");
}

TEST_F(PrepareDiskTest, RereadIsRetriedUntilTheKernelTakesTheTable) {
  makeDisk("100M");
  // Two refusals and then success make three attempts with a sleep between them. Failures that a
  // later attempt makes good must not be printed.
  system_->rereadFailures = 2;
  ASSERT_TRUE(prepare(false)) << system_->output;
  EXPECT_EQ(system_->output.find("BLKRRPART"), std::string::npos);
  std::vector<std::string> head(system_->calls.begin(), system_->calls.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"reread /dev/vda", "sleep 1", "reread /dev/vda", "sleep 1",
                                            "reread /dev/vda"}));
}

TEST_F(PrepareDiskTest, RefusedRereadStopsBeforeFormatting) {
  makeDisk("256M");
  // Five refusals use up the attempts. The partition devices may then not match the new table, so
  // nothing may be formatted or mounted.
  system_->rereadFailures = 5;
  EXPECT_FALSE(prepare(false));
  const std::string& out = system_->output;
  EXPECT_NE(out.find("BLKRRPART: Device or resource busy\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR: could not create partitions\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Formatting"), std::string::npos) << out;
  EXPECT_FALSE(system_->mounted("/flash"));
}

TEST_F(PrepareDiskTest, LargeDiskFailsWhenItsDataPartitionCannotBeFormatted) {
  makeDisk("256M");
  // This is the installer's device name, not the path of the file behind it. Partitioning still
  // succeeds, so the failure falls into the formatting.
  system_->unopenable = {"/dev/vda2"};
  EXPECT_FALSE(prepare(false));
  const std::string& out = system_->output;
  EXPECT_NE(out.find("ERROR: could not format partitions\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Formatting disk"), std::string::npos)
      << "the system must not land on the boot partition";
  EXPECT_FALSE(system_->mounted("/flash"));
}

TEST_F(PrepareDiskTest, UnreadableDiskIsReported) {
  EXPECT_FALSE(prepare(false));  // no /dev/vda at all
  EXPECT_NE(system_->output.find("could not open MBR: No such file or directory\n"), std::string::npos)
      << system_->output;
  EXPECT_NE(system_->output.find("ERROR: could not create partitions\n"), std::string::npos);
}

TEST_F(PrepareDiskTest, KeepingWithoutOldFileSystemOnlyWarns) {
  makeDisk("256M");
  ASSERT_TRUE(prepare(true)) << system_->output;
  // The disk is blank, so there is no old file system to mount. Position 0 means the warning comes
  // before any other output, and the installation still succeeds.
  EXPECT_EQ(system_->output.find("WARNING: couldn't keep config - couldn't mount file system\n"), 0u)
      << system_->output;
}

// Writes a file below the old system's data file system.
void put(const std::string& path, const std::string& content, mode_t mode, uid_t owner, gid_t group,
         time_t modified) {
  // The order of the steps matters: the temporary stream is closed at the end of its statement,
  // chown may clear the set-uid bit and so comes before chmod (one file has mode 04755), and the
  // times come last because writing would change them. Giving files to other owners needs root.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  // The access time lies 100 seconds before the modification time, so a test can tell if the two
  // were swapped or one was used for both.
  struct utimbuf times = {modified - 100, modified};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class KeepConfigTest : public PrepareDiskTest {
 protected:
  // A first installation, then an old configuration and package database put on it.
  void SetUp() override {
    PrepareDiskTest::SetUp();
    makeDisk("256M");
    ASSERT_TRUE(prepare(false)) << system_->output;
    unmountAll();
    system_->output.clear();
    system_->calls.clear();
    // Holds for the old file system only. After a second installation the tests ask for the
    // directory again, since the partition has been formatted anew.
    old_ = system_->fileSystem("/dev/vda2");
    std::string pdb = old_ + "/var/pdb/";
    put(pdb + "alpha/enabled", "", 0644, 0, 0, 1000);
    put(pdb + "alpha/disabled", "user\n", 0644, 0, 0, 1000);  // enabled wins
    put(pdb + "beta/disabled", "user choice\n", 0644, 0, 0, 1000);
    put(pdb + "gamma/disabled", "dependency\n", 0644, 0, 0, 1000);
    put(pdb + ".hidden/enabled", "", 0644, 0, 0, 1000);
    std::filesystem::create_directories(pdb + "delta");  // neither file
  }

  std::string old_;
};

TEST_F(KeepConfigTest, TreeComesBackWithModesOwnersAndTimes) {
  std::string store = old_ + "/oblu/store";
  std::string big(40000, '\0');
  // i * 31 alone repeats every 256 bytes; adding i / 977 shifts the pattern along the file, so
  // that a repeated or swapped block shows.
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = char(i * 31 + i / 977);
  put(store + "/net/big.cfg", big, 0640, 1234, 5678, 1500000000);
  put(store + "/net/empty", "", 0600, 7, 8, 1400000000);
  put(store + "/top", "top\n", 04755, 0, 0, 1300000000);
  ASSERT_EQ(::chown((store + "/net").c_str(), 99, 98), 0);
  ASSERT_EQ(::chmod((store + "/net").c_str(), 0751), 0);
  ASSERT_EQ(::symlink("net/big.cfg", (store + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("net", (store + "/dirlink").c_str()), 0);
  struct utimbuf netTimes = {1200000000, 1200000001};
  // Set after the files were created in it, as each new entry moves a directory's modification
  // time. Only that time, 1200000001, is checked for the directory later.
  ASSERT_EQ(::utime((store + "/net").c_str(), &netTimes), 0);

  ASSERT_TRUE(prepare(true)) << system_->output;
  const std::string& out = system_->output;
  EXPECT_NE(out.find("Reading old configuration...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Writing back old configuration...\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;

  std::string fresh = system_->fileSystem("/dev/vda2") + "/oblu/store";
  struct Expect {
    const char* path;
    mode_t mode;
    uid_t owner;
    gid_t group;
    time_t modified;
    std::string content;
  };
  // Links come back as what they point to: /link is a regular file with the content, mode, owner
  // and modification time of big.cfg, and the files of net can be reached below /dirlink too.
  for (const Expect& e : {Expect{"/net/big.cfg", S_IFREG | 0640, 1234, 5678, 1500000000, big},
                          Expect{"/net/empty", S_IFREG | 0600, 7, 8, 1400000000, ""},
                          Expect{"/top", S_IFREG | 04755, 0, 0, 1300000000, "top\n"},
                          Expect{"/link", S_IFREG | 0640, 1234, 5678, 1500000000, big},
                          Expect{"/dirlink/empty", S_IFREG | 0600, 7, 8, 1400000000, ""},
                          Expect{"/net", S_IFDIR | 0751, 99, 98, 1200000001, ""}}) {
    struct stat status;
    // lstat does not follow a link in the last path component, so a /link restored as a symbolic
    // link would fail the mode check, which includes the file type.
    ASSERT_EQ(::lstat((fresh + e.path).c_str(), &status), 0) << e.path;
    EXPECT_EQ(status.st_mode, e.mode) << e.path;
    EXPECT_EQ(status.st_uid, e.owner) << e.path;
    EXPECT_EQ(status.st_gid, e.group) << e.path;
    EXPECT_EQ(status.st_mtime, e.modified) << e.path;
    if (S_ISREG(e.mode)) {
      // Reading the old file through the link marks it accessed; the others keep their time.
      if (e.content != big) {
        EXPECT_EQ(status.st_atime, e.modified - 100) << e.path;
      }
      // Read only after lstat, because reading may itself move the access time checked above.
      std::ifstream in(fresh + e.path, std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(content, e.content) << e.path;
    }
  }

  std::vector<std::pair<std::string, bool>> states;
  for (const installer::PackageState& state : context_.previousPackageStates)
    states.emplace_back(state.name.c_str(), state.userDisabled);
  // alpha has both files and counts as enabled; beta was disabled by the user. gamma, disabled as
  // a dependency, delta with neither file and the hidden directory give no state.
  EXPECT_EQ(states, (std::vector<std::pair<std::string, bool>>{{"alpha", false}, {"beta", true}}));
}

// One entry that cannot be read used to throw away the whole kept configuration ("probably not
// enough memory") before the disk was repartitioned. Such entries are now named and left out;
// everything else comes back byte for byte.
TEST_F(KeepConfigTest, EntriesThatCannotBeReadAreNamedAndTheRestComesBack) {
  std::string store = old_ + "/rw/store";
  std::map<std::string, std::string> kept;
  // Eleven files go into each of five directories. File 0 is empty, file 20 has 19940 bytes, and
  // for file 21 the product 20937 wraps to 926. The content depends on i as well, so two files
  // mixed up would show.
  for (int i = 0; i < 55; ++i) {
    std::string content(size_t(i) * 997 % 20011, '\0');
    for (size_t b = 0; b < content.size(); ++b)
      content[b] = char(b * 13 + size_t(i) * 7 + b / 251);
    const std::string path = "/d" + std::to_string(i % 5) + "/f" + std::to_string(i);
    put(store + path, content, 0640, 0, 0, 1000);
    kept[path] = content;
  }
  ASSERT_EQ(::symlink("nowhere", (store + "/d0/dangling").c_str()), 0);
  put(store + "/d1/unreadable", "secret", 0600, 0, 0, 1000);
  // Mode 0600 would not stop root, so the failure is injected, under the path the installer uses:
  // the old file system is mounted on /flash while it is read.
  system_->unopenable.insert("/flash/rw/store/d1/unreadable");
  ASSERT_EQ(::mkfifo((store + "/d2/fifo").c_str(), 0600), 0);
  // Seen from d3, the target is the store itself, so following the link would walk the tree
  // without end.
  ASSERT_EQ(::symlink("..", (store + "/d3/up").c_str()), 0);  // a loop

  ASSERT_TRUE(prepare(true)) << system_->output;
  const std::string& out = system_->output;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_NE(out.find("WARNING: couldn't keep /rw/store/d0/dangling: No such file or directory\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("WARNING: couldn't keep /rw/store/d1/unreadable: Input/output error\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("WARNING: couldn't keep /rw/store/d3/up: a link back into the tree\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("fifo"), std::string::npos) << "other kinds are left out without a word: " << out;
  EXPECT_NE(out.find("Writing back old configuration...\n"), std::string::npos) << out;

  std::string fresh = system_->fileSystem("/dev/vda2") + "/rw/store";
  std::map<std::string, std::string> back;
  // Collects whatever regular files came back, not just the expected ones, so an extra file under
  // the name of a left-out entry fails the comparison too.
  for (const auto& item : std::filesystem::recursive_directory_iterator(fresh)) {
    if (!item.is_regular_file())
      continue;
    std::ifstream in(item.path(), std::ios::binary);
    back[item.path().string().substr(fresh.size())] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(back.size(), kept.size());
  EXPECT_TRUE(back == kept) << "the readable files come back byte for byte";
  EXPECT_EQ(context_.previousPackageStates.size(), 2u);
}

// A store the buffer cannot hold stops the installation before the disk is touched, saying why:
// going on used to repartition the disk that still held the configuration.
TEST_F(KeepConfigTest, StoreTooLargeToKeepLeavesTheDiskAlone) {
  std::string store = old_ + "/oblu/store";
  put(store + "/small", "small\n", 0644, 0, 0, 1000);
  put(store + "/huge", "", 0644, 0, 0, 1000);
  // 65 MiB is just over the 64 MiB limit; the file's length counts, not the little space it takes.
  std::filesystem::resize_file(store + "/huge", std::uintmax_t(65) << 20);  // sparse
  EXPECT_FALSE(prepare(true));
  const std::string& out = system_->output;
  EXPECT_NE(out.find("ERROR: couldn't keep config - it is larger than 64 MiB; the disk was not changed\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Creating partition"), std::string::npos) << out;
  for (const std::string& call : system_->calls)
    EXPECT_EQ(call.rfind("reread", 0), std::string::npos) << call;
  EXPECT_TRUE(std::filesystem::exists(store + "/small"));
  EXPECT_FALSE(system_->mounted("/flash"));
}

TEST_F(KeepConfigTest, NoStoreReadsNoPackageStates) {
  // No store is made here, so the package database from SetUp must not be read either. The stale
  // entry shows that the set is then neither filled nor cleared: one entry is left, not alpha and
  // beta.
  context_.previousPackageStates.insert(installer::PackageState{string("stale"), false});
  ASSERT_TRUE(prepare(true)) << system_->output;
  EXPECT_EQ(system_->output.find("Reading old configuration"), std::string::npos) << system_->output;
  EXPECT_EQ(context_.previousPackageStates.size(), 1u);
  // The old file systems were unmounted before the disk was partitioned.
  std::vector<std::string> head(system_->calls.begin(), system_->calls.begin() + 4);
  // /flash/boot is unmounted first, as it lies inside /flash, even though this run never mounted
  // it. The re-read of the new table must come after both.
  EXPECT_EQ(head, (std::vector<std::string>{"mount /dev/vda2 /flash ext3", "umount /flash/boot",
                                            "umount /flash", "reread /dev/vda"}));
}

}  // namespace
