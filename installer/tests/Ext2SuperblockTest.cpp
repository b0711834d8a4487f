// Reading a superblock back: the UUID text and label of a formatted device, and the checks that
// turn away anything that is not a plausible primary superblock.
#include "Ext2TestSupport.h"

#include <sys/mman.h>
#include <cerrno>
#include <cstring>

using namespace ext2test;

namespace {

// Formats a small image, copies its first block into a memory file and checks what
// readExt2Superblock answers for it. The parameterised cases first overwrite one field of that
// block, so a changed answer can be traced to that field alone. A non-empty text counts as
// acceptance and an empty one as refusal. Each test makes its own block and closes the descriptor
// it reads from.
constexpr uint64_t kBlock = 4096;

// Copies by length, so a stray NUL inside a label would make a comparison fail instead of ending
// the text early.
std::string toStd(const string& s) {
  return std::string(s.data(), s.size());
}

// A memory file holding block, positioned at its start.
int memoryDevice(const std::vector<uint8_t>& block) {
  int fd = memfd_create("ext2-superblock", MFD_CLOEXEC);
  // Writing leaves the offset at the end, hence the seek back to byte 0. On success the caller
  // owns the descriptor.
  if (fd >= 0 &&
      (write(fd, block.data(), block.size()) != ssize_t(block.size()) || lseek(fd, 0, SEEK_SET) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The first block of a freshly formatted 32 MiB file system.
std::vector<uint8_t> formattedFirstBlock(uint8_t* uuid) {
  // The image vanishes with this directory on return, so the block must be copied out. An empty
  // vector means failure, which callers catch by checking the size.
  TempDir dir;
  std::vector<uint8_t> block(kBlock);
  std::string image = dir.file("fs.img");
  if (!dir.ok() || !formatFile(image, 8192 * kBlock, false, "system", uuid))
    return {};
  int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || pread(fd, block.data(), block.size(), 0) != ssize_t(block.size()))
    block.clear();
  if (fd >= 0)
    close(fd);
  return block;
}

TEST(Ext2Superblock, ReadsUuidAndLabelOfAFormattedDevice) {
  uint8_t uuid[16];
  std::vector<uint8_t> block = formattedFirstBlock(uuid);
  ASSERT_EQ(block.size(), kBlock);
  int fd = memoryDevice(block);
  ASSERT_GE(fd, 0);
  string label;
  std::string text = toStd(readExt2Superblock(fd, &label));
  close(fd);
  char expected[40];
  // The text is four little-endian 32-bit words in hex, not the standard UUID form: bytes 01 02 03
  // 04 print as 04030201. Four times 8 digits plus 3 dashes gives the 35 characters expected
  // below.
  auto word = [&](int i) {
    return uint32_t(uuid[i]) | uint32_t(uuid[i + 1]) << 8 | uint32_t(uuid[i + 2]) << 16 |
           uint32_t(uuid[i + 3]) << 24;
  };
  snprintf(expected, sizeof expected, "%08x-%08x-%08x-%08x", word(0), word(4), word(8), word(12));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(toStd(label), "system");
  EXPECT_EQ(text.size(), 35u);
}

struct Mutation {
  const char* what;
  unsigned offset;  // within the superblock
  unsigned width;   // bytes, little-endian
  uint32_t value;
  bool accepted;
};

std::ostream& operator<<(std::ostream& out, const Mutation& m) {
  return out << m.what;
}

class Ext2SuperblockChecks : public ::testing::TestWithParam<Mutation> {};

TEST_P(Ext2SuperblockChecks, AcceptOnlyAPlausiblePrimary) {
  const Mutation& m = GetParam();
  uint8_t uuid[16];
  std::vector<uint8_t> block = formattedFirstBlock(uuid);
  ASSERT_EQ(block.size(), kBlock);
  // The superblock starts at byte 1024. For the wrong magic, 0xEF54 at 0x38 puts 0x54 in byte 1080
  // and 0xEF in byte 1081. Width 0 changes nothing.
  for (unsigned i = 0; i < m.width; ++i)
    block[1024 + m.offset + i] = uint8_t(m.value >> (8 * i));
  int fd = memoryDevice(block);
  ASSERT_GE(fd, 0);
  string label("unchanged");
  std::string text = toStd(readExt2Superblock(fd, &label));
  close(fd);
  EXPECT_EQ(!text.empty(), m.accepted) << text;
  if (!m.accepted) {
    EXPECT_EQ(toStd(label), "unchanged");
  }
}

// Rows sit on both sides of a limit where there is one. The block size is 1024 shifted left: by 21
// it is 2^31 and still fits 32 bits, by 22 it wraps to zero.
const Mutation kMutations[] = {
    {"as written", 0, 0, 0, true},
    {"1 KiB blocks", 0x18, 4, 0, true},
    {"largest block size shift", 0x18, 4, 21, true},
    {"block size shifted to zero", 0x18, 4, 22, false},
    {"block size shift past the word", 0x18, 4, 40, false},
    {"wrong magic", 0x38, 2, 0xEF54, false},
    {"first data block 1", 0x14, 4, 1, true},
    {"first data block 2", 0x14, 4, 2, false},
    {"revision 0", 0x4C, 4, 0, true},
    {"revision 2", 0x4C, 4, 2, false},
    {"a backup copy", 0x5A, 2, 1, false},
    {"1024 blocks", 0x04, 4, 1024, true},
    {"1023 blocks", 0x04, 4, 1023, false},
};

INSTANTIATE_TEST_SUITE_P(Table, Ext2SuperblockChecks, ::testing::ValuesIn(kMutations));

TEST(Ext2Superblock, LabelOfSixteenBytesHasNoTerminator) {
  uint8_t uuid[16];
  std::vector<uint8_t> block = formattedFirstBlock(uuid);
  ASSERT_EQ(block.size(), kBlock);
  memcpy(&block[1024 + 0x78], "0123456789abcdef", 16);
  block[1024 + 0x88] = 'X';  // the next field must not leak into the name
  int fd = memoryDevice(block);
  ASSERT_GE(fd, 0);
  string label;
  EXPECT_FALSE(readExt2Superblock(fd, &label).empty());
  close(fd);
  EXPECT_EQ(toStd(label), "0123456789abcdef");
}

// The empty answer comes without a message here, unlike the failed read below.
TEST(Ext2Superblock, ShortDeviceAnswersEmpty) {
  int fd = memoryDevice(std::vector<uint8_t>(2048, 0));
  ASSERT_GE(fd, 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(readExt2Superblock(fd).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  close(fd);
}

TEST(Ext2Superblock, FailedReadIsReported) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("wo");
  // Reading a write-only descriptor fails with EBADF even for root, since the open mode decides
  // and not the file's permissions.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(readExt2Superblock(fd).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("read: ") + strerror(EBADF) + "\n");
  close(fd);
}

}  // namespace
