// The ext2/ext3 formatter, checked against e2fsprogs: every image must pass e2fsck -fn without a
// problem line and show the expected geometry; plus the step protocol and failing devices.
#include "Ext2TestSupport.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <cerrno>
#include <csignal>
#include <cstring>

using namespace ext2test;

namespace {

constexpr uint64_t kBlock = 4096;

struct SizeCase {
  uint64_t blocks;  // device size in blocks
  bool journal;
  // Expected, worked out by hand from the layout rules (independently of the code):
  uint32_t fsBlocks;
  uint32_t inodes;
  uint32_t inodesPerGroup;
  uint32_t inodeTableBlocks;
  uint32_t freeBlocks;
  uint32_t journalBlocks;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
  return out << c.blocks << (c.journal ? " blocks, ext3" : " blocks, ext2");
}

const SizeCase kSizes[] = {
    // smallest accepted: one group, never a journal
    {16, false, 16, 32, 32, 1, 6, 0},
    {16, true, 16, 32, 32, 1, 6, 0},
    // the boot partition of the test disk: 73 blocks written
    {8192, false, 8192, 2048, 2048, 64, 8119, 0},
    {8192, true, 8192, 2048, 2048, 64, 8119, 0},
    // 64 MiB: 1024 journal blocks, one indirect block
    {16384, false, 16384, 4096, 4096, 128, 16247, 0},
    {16384, true, 16384, 4096, 4096, 128, 15222, 1024},
    {32767, false, 32767, 8192, 8192, 256, 32502, 0},
    {32767, true, 32767, 8192, 8192, 256, 28401, 4096},
    {32768, false, 32768, 8192, 8192, 256, 32503, 0},
    {32768, true, 32768, 8192, 8192, 256, 28402, 4096},
    // a last group of 100 blocks cannot hold its 133 blocks of metadata: left out
    {32868, false, 32768, 8192, 8192, 256, 32503, 0},
    {32868, true, 32768, 8192, 8192, 256, 28402, 4096},
    // the boundary: 182 blocks are dropped, 183 (metadata + 50) make a group
    {32950, false, 32768, 8192, 8192, 256, 32503, 0},
    {32951, false, 32951, 8256, 4128, 129, 32680, 0},
    {32951, true, 32951, 8256, 4128, 129, 28579, 4096},
    // a tiny last group that is not a backup group
    {65636, true, 65536, 16384, 8192, 256, 60910, 4096},
    // the data partition of the test disk: 4562 blocks written, 4 indirect + 1 double
    {57343, false, 57343, 14336, 7168, 224, 56882, 0},
    {57343, true, 57343, 14336, 7168, 224, 52781, 4096},
    // an exact multiple of 32768: the last group is full
    {98304, false, 98304, 24576, 8192, 256, 97521, 0},
    {98304, true, 98304, 24576, 8192, 256, 93420, 4096},
    {262143, false, 262143, 65536, 8192, 256, 260064, 0},
    {262143, true, 262143, 65536, 8192, 256, 243663, 16384},
    {262144, false, 262144, 65536, 8192, 256, 260065, 0},
    {262144, true, 262144, 65536, 8192, 256, 243664, 16384},
    // 17 GiB, sparse: 136 groups need two descriptor blocks
    {4456448, false, 4456448, 1114112, 8192, 256, 4421322, 0},
    {4456448, true, 4456448, 1114112, 8192, 256, 4404921, 16384},
};

class Ext2FormatSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Ext2FormatSizes, PassesE2fsckAndShowsTheGeometry) {
  const SizeCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("fs.img");
  ASSERT_TRUE(formatFile(image, c.blocks * kBlock, c.journal));

  EXPECT_TRUE(fsckClean(image));

  CommandResult dump = run(tool("dumpe2fs") + " -h " + quote(image));
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  auto f = dumpFields(dump.output);
  EXPECT_EQ(f["Block count"], std::to_string(c.fsBlocks));
  EXPECT_EQ(f["Inode count"], std::to_string(c.inodes));
  EXPECT_EQ(f["Inodes per group"], std::to_string(c.inodesPerGroup));
  EXPECT_EQ(f["Inode blocks per group"], std::to_string(c.inodeTableBlocks));
  EXPECT_EQ(f["Free blocks"], std::to_string(c.freeBlocks));
  EXPECT_EQ(f["Free inodes"], std::to_string(c.inodes - 11));
  EXPECT_EQ(f["Block size"], "4096");
  EXPECT_EQ(f["Blocks per group"], "32768");
  EXPECT_EQ(f["Inode size"], "128");
  EXPECT_EQ(f["Filesystem volume name"], "system");
  EXPECT_EQ(f["Filesystem state"], "clean");
  EXPECT_EQ(f["Filesystem revision #"], "1 (dynamic)");
  EXPECT_EQ(f["Reserved block count"], "0");
  EXPECT_EQ(f["Maximum mount count"], "-1");
  if (c.journalBlocks) {
    EXPECT_EQ(f["Filesystem features"], "has_journal dir_index filetype sparse_super large_file");
    EXPECT_EQ(f["Journal inode"], "8");
    EXPECT_EQ(f["Total journal blocks"], std::to_string(c.journalBlocks));
    EXPECT_EQ(f["Journal sequence"], "0x00000001");
    EXPECT_EQ(f["Journal start"], "0");
  } else {
    EXPECT_EQ(f["Filesystem features"], "dir_index filetype sparse_super large_file");
    EXPECT_EQ(f.count("Journal inode"), 0u);
  }

  CommandResult root = run(tool("debugfs") + " -R 'ls -p /' " + quote(image));
  EXPECT_NE(root.output.find("/2/040755/0/0/.//"), std::string::npos) << root.output;
  EXPECT_NE(root.output.find("/2/040755/0/0/..//"), std::string::npos) << root.output;
  EXPECT_NE(root.output.find("/11/040700/0/0/lost+found//"), std::string::npos) << root.output;
  CommandResult lostFound = run(tool("debugfs") + " -R 'ls -p /lost+found' " + quote(image));
  EXPECT_NE(lostFound.output.find("/11/040700/0/0/.//"), std::string::npos) << lostFound.output;
  EXPECT_NE(lostFound.output.find("/2/040755/0/0/..//"), std::string::npos) << lostFound.output;

  if (c.journalBlocks) {
    CommandResult journal = run(tool("debugfs") + " -R 'stat <8>' " + quote(image));
    EXPECT_NE(journal.output.find("Type: regular    Mode:  0600"), std::string::npos) << journal.output;
    EXPECT_NE(journal.output.find("Size: " + std::to_string(c.journalBlocks * kBlock)), std::string::npos)
        << journal.output;
    CommandResult log = run(tool("debugfs") + " -R logdump " + quote(image));
    EXPECT_NE(log.output.find("Journal starts at block 0, transaction 1"), std::string::npos) << log.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Ext2FormatSizes, ::testing::ValuesIn(kSizes));

TEST(Ext2Format, BackupGroupsAreZeroOneAndPowersOfThreeFiveSeven) {
  const uint32_t backups[] = {0, 1, 3, 5, 7, 9, 25, 27, 49, 81, 125, 243, 343, 625, 729, 2187, 2401};
  const uint32_t others[] = {2, 4, 6, 8, 10, 15, 21, 35, 45, 50, 63, 75, 100, 126, 242, 244, 2400};
  for (uint32_t g : backups)
    EXPECT_TRUE(isBackupSuperblockGroup(g)) << g;
  for (uint32_t g : others)
    EXPECT_FALSE(isBackupSuperblockGroup(g)) << g;
}

// The superblock copies must sit where e2fsck looks for them: check each backup group's copy
// through e2fsck's -b option on a file system with 136 groups.
TEST(Ext2Format, BackupSuperblocksAreUsable) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("fs.img");
  ASSERT_TRUE(formatFile(image, 4456448 * kBlock, true));
  for (uint32_t group : {1u, 9u, 49u, 125u}) {
    EXPECT_TRUE(fsckClean(image, "-B 4096 -b " + std::to_string(group * 32768))) << "group " << group;
  }
}

TEST(Ext2Format, ProgressCountsEveryBlockThenAnswers101) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  // (device blocks, journal, blocks written, end of the last block written)
  for (auto [blocks, journal, used, end] :
       {std::tuple{8192u, false, 73u, 73u}, std::tuple{57343u, true, 4562u, 32768u + 228u}}) {
    std::string image = dir.file("fs.img");
    int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    Ext2Formatter formatter(fd, blocks * kBlock, "system", 0, journal);
    std::vector<int> expected;
    for (uint32_t written = 1; written <= used; ++written)
      expected.push_back(int(written * 100 / used));
    expected.push_back(101);
    EXPECT_EQ(drive(formatter), expected) << blocks;
    EXPECT_EQ(formatter.step(), 101) << "a finished formatter stays finished";
    struct stat st {};
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    // Free blocks are never written: the file ends with the last group's inode table.
    EXPECT_EQ(uint64_t(st.st_size), uint64_t(end) * kBlock);
  }
}

TEST(Ext2Format, RefusesFifteenBlocksOrFewerBeforeWriting) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("small.img");
  for (uint64_t size : {uint64_t(0), uint64_t(4095), 15 * kBlock, 16 * kBlock - 1}) {
    int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
      Ext2Formatter formatter(fd, size, "system", 0, true);
      EXPECT_EQ(formatter.step(), -1) << size;
      EXPECT_EQ(formatter.step(), -1) << size;
    }
    struct stat st {};
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << size;
  }
}

// A device that ends early (a sealed memory file of n blocks): the first write past it fails,
// and from then on every step answers -1 without writing.
TEST(Ext2Format, FailedWriteAnswersMinusOneForever) {
  for (uint32_t room : {0u, 1u, 2u, 40u}) {
    int fd = memfd_create("ext2-short", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(room * kBlock)), 0);
    ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK), 0);
    int watch = dup(fd);
    Ext2Formatter formatter(fd, 8192 * kBlock, "system", 0, false);
    testing::internal::CaptureStderr();
    std::vector<int> answers = drive(formatter);
    int after = formatter.step();
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(answers.size(), room + 1u) << room;
    for (uint32_t i = 0; i < room; ++i)
      EXPECT_EQ(answers[i], int((i + 1) * 100 / 73));
    EXPECT_EQ(answers.back(), -1);
    EXPECT_EQ(after, -1);
    EXPECT_EQ(errors, std::string("write: ") + strerror(EPERM) + "\n");
    struct stat st {};
    ASSERT_EQ(fstat(watch, &st), 0);
    EXPECT_EQ(uint64_t(st.st_size), room * kBlock);
    close(watch);
  }
}

TEST(Ext2Format, ReadOnlyDescriptorFailsAtTheFirstBlock) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("ro.img");
  int make = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(make, 0);
  close(make);
  int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Ext2Formatter formatter(fd, 8192 * kBlock, "system", 0, true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(formatter.step(), -1);
  EXPECT_EQ(formatter.step(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("write: ") + strerror(EBADF) + "\n");
}

// A write cut short (here by the file size limit) is a failure too, not a partial success.
TEST(Ext2Format, ShortWriteIsAFailure) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("short.img");
  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit = saved;
  limit.rlim_cur = 3 * kBlock + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::vector<int> answers;
  testing::internal::CaptureStderr();
  {
    Ext2Formatter formatter(fd, 8192 * kBlock, "system", 0, false);
    answers = drive(formatter);
  }
  std::string errors = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(answers, (std::vector<int>{1, 2, 4, -1}));
  EXPECT_EQ(errors, std::string("write: ") + strerror(ENOSPC) + "\n");
}

TEST(Ext2Format, UuidIsRandomVersionFour) {
  uint8_t a[16], b[16];
  memset(a, 0, sizeof a);
  memset(b, 0, sizeof b);
  randomUuid(a);
  randomUuid(b);
  EXPECT_NE(memcmp(a, b, 16), 0);
  for (const uint8_t* u : {a, b}) {
    EXPECT_EQ(u[6] >> 4, 4);
    EXPECT_EQ(u[8] >> 6, 2);
  }
}

TEST(Ext2Format, UuidWithoutSourceReportsAndLeavesTheBytes) {
  uint8_t bytes[16];
  memset(bytes, 0x5A, sizeof bytes);
  testing::internal::CaptureStderr();
  randomUuid(bytes, "/nonexistent/urandom");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("urandom: ") + strerror(ENOENT) + "\n");
  for (uint8_t byte : bytes)
    EXPECT_EQ(byte, 0x5A);
}

// dumpe2fs shows the identity the formatter chose, in the standard UUID text.
TEST(Ext2Format, SuperblockCarriesTheUuid) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("fs.img");
  uint8_t uuid[16];
  ASSERT_TRUE(formatFile(image, 8192 * kBlock, false, "system", uuid));
  char text[40];
  snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid[0],
           uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9], uuid[10],
           uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
  auto f = superblockFields(image);
  EXPECT_EQ(f["Filesystem UUID"], text);
}

TEST(Ext2Format, LabelIsCutToSixteenBytes) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("fs.img");
  ASSERT_TRUE(formatFile(image, 8192 * kBlock, false, "a-label-longer-than-sixteen"));
  auto f = superblockFields(image);
  EXPECT_EQ(f["Filesystem volume name"], "a-label-longer-t");
  CommandResult check = fsck(image);
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

// Formatting must not rely on the device being zero: over a device full of old data every
// block that matters is written, and the free blocks may keep their contents.
TEST(Ext2Format, FormatsOverOldData) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (auto [blocks, journal] : {std::pair{8192u, false}, std::pair{40000u, true}}) {
    std::string image = dir.file("dirty.img");
    int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> junk(kBlock * 64);
    for (size_t i = 0; i < junk.size(); ++i)
      junk[i] = uint8_t(i * 131 + 7);
    for (uint32_t b = 0; b < blocks; b += 64)
      ASSERT_EQ(write(fd, junk.data(), junk.size()), ssize_t(junk.size()));
    ASSERT_EQ(ftruncate(fd, off_t(blocks * kBlock)), 0);
    Ext2Formatter formatter(fd, blocks * kBlock, "system", 0, journal);
    ASSERT_EQ(drive(formatter).back(), 101);
    EXPECT_TRUE(fsckClean(image));
  }
}

// An image file that is partly holes, partly old data: zero blocks may be passed over only where
// the file has a hole, so old data at any block boundary must still be overwritten.
TEST(Ext2Format, FormatsOverScatteredOldDataAndHoles) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("patchy.img");
  const uint32_t blocks = 40000;  // two groups, 4096 journal blocks
  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(blocks * kBlock)), 0);
  std::vector<uint8_t> junk(kBlock, 0xE7);
  auto dirty = [&](uint32_t from, uint32_t to, uint32_t every) {
    for (uint32_t b = from; b < to; b += every)
      ASSERT_EQ(pwrite(fd, junk.data(), kBlock, off_t(b * kBlock)), ssize_t(kBlock));
  };
  dirty(0, 4400, 7);             // group 0: metadata, directories, journal
  dirty(32768, 32768 + 170, 3);  // group 1: backup, bitmaps, inode table
  dirty(blocks - 1, blocks, 1);  // the very last block stays free
  Ext2Formatter formatter(fd, blocks * kBlock, "system", 0, true);
  ASSERT_EQ(drive(formatter).back(), 101);
  EXPECT_TRUE(fsckClean(image));
  CommandResult log = run(tool("debugfs") + " -R logdump " + quote(image));
  EXPECT_NE(log.output.find("Journal starts at block 0, transaction 1"), std::string::npos) << log.output;
}

// A sparse image keeps its holes: only blocks with content take space.
TEST(Ext2Format, SparseImageStaysSparse) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("sparse.img");
  ASSERT_TRUE(formatFile(image, uint64_t(1) << 30, true));
  struct stat st {};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_LT(uint64_t(st.st_blocks) * 512, uint64_t(2) << 20);
  CommandResult check = fsck(image);
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

// At a byte offset the file system starts there and the bytes before it stay as they were.
TEST(Ext2Format, WritesAtTheByteOffset) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("disk.img");
  const uint64_t offset = 512 * 65;  // a partition starting at sector 65
  const uint64_t size = 57343 * kBlock;
  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> head(offset, 0xC3);
  ASSERT_EQ(write(fd, head.data(), head.size()), ssize_t(head.size()));
  ASSERT_EQ(ftruncate(fd, off_t(offset + size)), 0);
  int reader = dup(fd);
  {
    Ext2Formatter formatter(fd, size, "system", offset, true);
    ASSERT_EQ(drive(formatter).back(), 101);
  }
  std::vector<uint8_t> back(offset);
  ASSERT_EQ(pread(reader, back.data(), back.size(), 0), ssize_t(back.size()));
  EXPECT_EQ(back, head);

  // Copy the partition out for e2fsck, which reads whole files.
  std::string part = dir.file("part.img");
  int out = open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t done = 0; done < size;) {
    size_t chunk = size_t(std::min<uint64_t>(buffer.size(), size - done));
    ASSERT_EQ(pread(reader, buffer.data(), chunk, off_t(offset + done)), ssize_t(chunk));
    ASSERT_EQ(write(out, buffer.data(), chunk), ssize_t(chunk));
    done += chunk;
  }
  close(out);
  close(reader);
  EXPECT_TRUE(fsckClean(part));
}

TEST(Ext2Format, DeviceLargerThanThirtyTwoBitBlocksIsCapped) {
  Ext2Geometry g = computeExt2Geometry(uint64_t(1) << 45, true);  // 32 TiB
  EXPECT_EQ(g.blocks, 0xFFFFFFFFu);
  EXPECT_EQ(g.groups, 131072u);
  EXPECT_EQ(g.groupSize(g.groups - 1), 32767u);
}

}  // namespace
