// The kept configuration's block chain: block boundaries for paths, records and contents, the
// 88-byte record, limits and allocation failures, and the magic check of the write-back.
#include "Ext2TestSupport.h"

#include "installer/disk/ConfigBuffer.h"
#include "installer/disk/ConfigKeeping.h"
#include "installer/disk/ConfigRecord.h"
#include "runtime/Alloc.h"

#include <cstring>
#include <fstream>

using namespace ext2test;
using installer::configBlockBytes;
using installer::ConfigBuffer;
using installer::configRecordSize;

namespace {

// Copies the four bytes in the machine's own order; memcpy makes any offset valid, aligned or not.
uint32_t at32(const uint8_t* raw, size_t offset) {
  uint32_t value;
  std::memcpy(&value, raw + offset, 4);
  return value;
}

// Each checked field gets its own byte pattern, so a swapped field, a wrong offset or a reversed
// byte order cannot pass by chance.
TEST(ConfigRecordTest, I386LayoutOnEveryMachine) {
  struct stat status {};
  status.st_mode = S_IFREG | 0640;
  status.st_uid = 0x01020304;
  status.st_gid = 0x05060708;
  status.st_size = 0x0A0B0C0D;
  status.st_atime = 0x11121314;
  status.st_mtime = 0x21222324;
  installer::ConfigRecord record;
  ASSERT_TRUE(record.assign(status));
  uint8_t raw[configRecordSize];
  record.encode(raw);
  EXPECT_EQ(sizeof raw, 88u);
  EXPECT_EQ(at32(raw, 16), uint32_t(S_IFREG | 0640));
  EXPECT_EQ(at32(raw, 24), 0x01020304u);
  EXPECT_EQ(at32(raw, 28), 0x05060708u);
  EXPECT_EQ(at32(raw, 44), 0x0A0B0C0Du);
  EXPECT_EQ(at32(raw, 56), 0x11121314u);
  EXPECT_EQ(at32(raw, 64), 0x21222324u);
  installer::ConfigRecord back = installer::ConfigRecord::decode(raw);
  EXPECT_EQ(back.mode, record.mode);
  EXPECT_EQ(back.size, record.size);
  EXPECT_EQ(back.modifyTime, record.modifyTime);

  // 2^32 is the first size that needs 33 bits. Cut to 32 bits it would become 0, and the file
  // would look empty.
  status.st_size = off_t(1) << 32;
  EXPECT_FALSE(record.assign(status)) << "a file the record cannot describe is not kept";
}

// Appends paths until `room` bytes are left in the current block; answers the last path.
std::string fillUntil(ConfigBuffer& buffer, uint32_t room) {
  // Expects a freshly started buffer, since it counts down from a whole block without asking the
  // buffer.
  std::string path;
  uint32_t left = configBlockBytes;
  while (left > room) {
    // Each path takes at most 4096 bytes in the block. Two of them are the slash and the
    // terminating NUL, hence the name of take - 2 letters; the last piece must therefore be at
    // least two bytes.
    uint32_t take = left - room > 4096 ? 4096 : left - room;
    // Named: g++ 12 -O3 warned of an overlapping memcpy in "/" put before a temporary string.
    std::string const name(take - 2, 'f');
    path = "/" + name;
    EXPECT_TRUE(buffer.appendString(path.c_str()));
    left -= take;
  }
  return path;
}

// The path needs 31 bytes with its NUL and only 10 are left. Unlike a record, a path is not split:
// the current block is closed early and the path goes whole into the next one.
TEST(ConfigBufferTest, PathThatDoesNotFitGetsABlockOfExactlyItsSize) {
  ConfigBuffer buffer;
  ASSERT_TRUE(buffer.start());
  std::string filler = fillUntil(buffer, 10);
  ASSERT_EQ(buffer.first()->used, configBlockBytes - 10);
  std::string path = "/flash/oblu/store/thirty-chars";
  ASSERT_EQ(path.size(), 30u);
  ASSERT_TRUE(buffer.appendString(path.c_str()));
  installer::ConfigBlock* first = buffer.first();
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->capacity, configBlockBytes - 10) << "closed: capacity is what was written";
  // While a block is being written, used counts the bytes in it. Once the block is closed that
  // count is in capacity, and used is back at zero.
  EXPECT_EQ(first->used, 0u);
  EXPECT_EQ(first->next->capacity, 31u);
  EXPECT_EQ(first->next->used, 31u);
  EXPECT_EQ(first->next->magic, installer::configBlockMagic);

  // Writing ends with close() before the first take. The four strings skipped next are the filler
  // paths, so the fifth is the one under test.
  buffer.close();
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(buffer.takeString(), nullptr);
  EXPECT_STREQ(buffer.takeString(), path.c_str());
  EXPECT_TRUE(buffer.atEnd());
}

// A record may be split: 40 of its 88 bytes fill the first block to the end and the other 48 open
// the next, which has the normal size.
TEST(ConfigBufferTest, RecordSpansTwoBlocks) {
  ConfigBuffer buffer;
  ASSERT_TRUE(buffer.start());
  (void)fillUntil(buffer, 40);
  uint8_t record[configRecordSize];
  // The bytes 1 to 88 are all different and none is zero, so a gap or a wrong order at the seam
  // would show.
  for (size_t i = 0; i < sizeof record; ++i)
    record[i] = uint8_t(i + 1);
  ASSERT_TRUE(buffer.appendConfigRecord(record));
  ASSERT_NE(buffer.first()->next, nullptr);
  EXPECT_EQ(buffer.first()->capacity, configBlockBytes);
  EXPECT_EQ(buffer.first()->next->capacity, configBlockBytes);
  EXPECT_EQ(buffer.first()->next->used, 48u);

  buffer.close();
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(buffer.takeString(), nullptr);
  uint8_t back[configRecordSize] = {};
  ASSERT_TRUE(buffer.takeBytes(back, sizeof back));
  EXPECT_EQ(0, std::memcmp(back, record, sizeof record));
  EXPECT_TRUE(buffer.atEnd());
  EXPECT_FALSE(buffer.takeBytes(back, 1)) << "running out of data fails";
}

// One record of the stream, as read back.
struct Entry {
  std::string path;
  // Only the file type bits; readBack masks the permissions off, so the umask does not matter.
  uint32_t mode;
  std::string content;
};

// Reads in the order of writing: path, 88-byte record, then as many content bytes as the record's
// size says. Nothing in the stream marks where a record begins, so one wrong length would shift
// everything after it.
std::vector<Entry> readBack(ConfigBuffer& buffer) {
  std::vector<Entry> entries;
  while (!buffer.atEnd()) {
    const char* path = buffer.takeString();
    uint8_t raw[configRecordSize];
    // After a failed read the position can no longer be relied on, so the loop stops instead of
    // reading on.
    if (!path || !buffer.takeBytes(raw, sizeof raw)) {
      ADD_FAILURE() << "damaged stream";
      break;
    }
    installer::ConfigRecord record = installer::ConfigRecord::decode(raw);
    // Only regular files have content in the stream. A directory's record may hold a size too, but
    // no bytes follow it.
    std::string content(S_ISREG(record.mode) ? record.size : 0, '\0');
    if (!content.empty() && !buffer.takeBytes(content.data(), content.size()))
      ADD_FAILURE() << "short content";
    entries.push_back({path, record.mode & S_IFMT, content});
  }
  return entries;
}

TEST(ConfigBufferTest, TreeWithContentAcrossBlocks) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string root = dir.file("store");
  std::filesystem::create_directories(root + "/sub");
  // More than two blocks, so the content crosses at least two block boundaries.
  std::string big(2 * configBlockBytes + 123, '\0');
  // 251 is prime, so the pattern does not line up with power-of-two lengths and a lost or repeated
  // piece is noticed.
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = char(i % 251);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the tree is read.
  std::ofstream(root + "/sub/big", std::ios::binary) << big;
  std::ofstream(root + "/empty", std::ios::binary);
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);

  ConfigBuffer buffer;
  ASSERT_TRUE(buffer.start());
  ASSERT_TRUE(buffer.readConfigTree(root.c_str()));
  buffer.close();
  std::vector<Entry> entries = readBack(buffer);
  ASSERT_EQ(entries.size(), 4u) << "the fifo is left out";
  EXPECT_EQ(entries[0].path, root);
  EXPECT_EQ(entries[0].mode, uint32_t(S_IFDIR));
  // The order of entries within a directory is up to the file system, so all but the root are
  // looked up by path.
  std::map<std::string, Entry> byPath;
  for (size_t i = 1; i < entries.size(); ++i)
    byPath[entries[i].path] = entries[i];
  EXPECT_EQ(byPath[root + "/sub/big"].content, big);
  EXPECT_EQ(byPath[root + "/empty"].content, "");
  EXPECT_EQ(byPath[root + "/sub"].mode, uint32_t(S_IFDIR));
  // sub holds nothing but big, so its own entry must come directly before that of big.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].path == root + "/sub/big") {
      EXPECT_EQ(entries[i - 1].path, root + "/sub") << "a directory comes before its entries";
    }
  }
}

// The two limits act differently: a directory beyond the depth is skipped and reading still
// succeeds, while too many bytes make the whole read fail.
TEST(ConfigBufferTest, LimitsStopTheTree) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string deep = dir.file("store");
  std::filesystem::create_directories(deep + "/1/2/3/4");
  std::ofstream(deep + "/file", std::ios::binary) << std::string(30000, 'x');

  // Too deep: that directory is left out and named, the rest is kept.
  ConfigBuffer shallow(ConfigBuffer::Limits{3, 1 << 20});
  ASSERT_TRUE(shallow.start());
  EXPECT_TRUE(shallow.readConfigTree(deep.c_str()));
  // The store itself is level 0, so with a limit of 3 the directory 4 is the first one too deep.
  // The limit of 4 further down lets it in.
  ASSERT_EQ(shallow.skipped().size(), 1u);
  EXPECT_STREQ(shallow.skipped()[0].path.c_str(), (deep + "/1/2/3/4").c_str());
  EXPECT_STREQ(shallow.skipped()[0].reason.c_str(), "too deep");
  shallow.close();
  std::vector<Entry> entries = readBack(shallow);
  EXPECT_EQ(entries.size(), 5u) << "the store, 1, 2, 3 and the file";
  // Too large: the buffer itself cannot be built.
  ConfigBuffer small(ConfigBuffer::Limits{64, 20000});
  // The file's 30000 bytes alone exceed the limit of 20000.
  ASSERT_TRUE(small.start());
  EXPECT_FALSE(small.readConfigTree(deep.c_str()));
  EXPECT_EQ(small.failure(), ConfigBuffer::Failure::tooLarge);
  ConfigBuffer enough(ConfigBuffer::Limits{4, 1 << 20});
  ASSERT_TRUE(enough.start());
  EXPECT_TRUE(enough.readConfigTree(deep.c_str()));
  EXPECT_TRUE(enough.skipped().empty());

  // A root that does not exist counts as skipped, not as a failure: the read succeeds with an
  // empty chain.
  ConfigBuffer missing;
  ASSERT_TRUE(missing.start());
  EXPECT_TRUE(missing.readConfigTree(dir.file("nothing").c_str()));
  ASSERT_EQ(missing.skipped().size(), 1u);
  missing.close();
  EXPECT_TRUE(missing.atEnd()) << "nothing was appended";
}

// A file that shrinks while it is read leaves nothing of itself in the chain, even when its
// path and record had already opened a new block.
TEST(ConfigBufferTest, FileThatReadsShortIsTakenBackWhole) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string root = dir.file("store");
  std::filesystem::create_directories(root);
  // With the paths and the two 88-byte records before it, this content ends close to a block
  // boundary. If a is read first, b therefore starts near the place where a new block is needed.
  std::ofstream(root + "/a", std::ios::binary) << std::string(configBlockBytes - 200, 'a');
  // A file in /proc says size 0 but has content; one in /sys says 4096 and has less.
  std::string shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
  // stat must report exactly 4096 bytes for a shorter text; otherwise the file would not read
  // short, and the test is skipped.
  struct stat status;
  if (::stat(shrinking.c_str(), &status) != 0 || status.st_size != 4096)
    GTEST_SKIP() << "no sysfs file of 4096 bytes here";
  // The link brings the sysfs file into the tree: the reader follows it and sees a regular file of
  // 4096 bytes.
  ASSERT_EQ(::symlink(shrinking.c_str(), (root + "/b").c_str()), 0);

  ConfigBuffer buffer;
  ASSERT_TRUE(buffer.start());
  ASSERT_TRUE(buffer.readConfigTree(root.c_str()));
  ASSERT_EQ(buffer.skipped().size(), 1u);
  EXPECT_STREQ(buffer.skipped()[0].path.c_str(), (root + "/b").c_str());
  EXPECT_STREQ(buffer.skipped()[0].reason.c_str(), "shorter than its size");
  buffer.close();
  std::vector<Entry> entries = readBack(buffer);
  // Any leftover of b would appear here as a third entry or as a damaged stream.
  ASSERT_EQ(entries.size(), 2u) << "the store and a";
  const Entry& a = entries[0].path == root ? entries[1] : entries[0];
  EXPECT_EQ(a.path, root + "/a");
  EXPECT_EQ(a.content, std::string(configBlockBytes - 200, 'a'));
}

TEST(ConfigBufferTest, AllocationFailureLeavesNothingBehind) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string root = dir.file("store");
  std::filesystem::create_directories(root);
  std::ofstream(root + "/file", std::ios::binary) << std::string(3 * configBlockBytes, 'y');
  // Created after the files are set up, and checked only after the inner block has destroyed the
  // buffer, so live() counts what the buffer left behind.
  AllocProbe probe;
  {
    ConfigBuffer buffer;
    // With 0 the very next allocation fails. The same buffer can be started again afterwards.
    failAllocationsAfter(0);
    EXPECT_FALSE(buffer.start());
    // Two allocations succeed, enough for start(), but content of three blocks needs more, so the
    // failure comes in the middle of reading the tree.
    failAllocationsAfter(2);
    EXPECT_TRUE(buffer.start());
    EXPECT_FALSE(buffer.readConfigTree(root.c_str()));
    // Turns the failures off again, before the buffer is destroyed and other tests run.
    failAllocationsAfter(-1);
  }
  EXPECT_EQ(probe.live(), 0);
}

TEST(ConfigBufferTest, WriteBackRefusesAChainWithoutItsMagic) {
  ConfigBuffer buffer;
  ASSERT_TRUE(buffer.start());
  ASSERT_TRUE(buffer.appendString("/flash/never"));
  buffer.close();
  buffer.first()->magic = 0;
  EXPECT_FALSE(installer::writeBackConfig(buffer));
  // A buffer that was never started has no chain at all and is refused too.
  ConfigBuffer empty;
  EXPECT_FALSE(installer::writeBackConfig(empty));
}

// Damaged chains end the write-back.
TEST(ConfigBufferTest, WriteBackStopsAtDamage) {
  uint8_t record[configRecordSize] = {};
  {
    ConfigBuffer truncated;  // a record cut short
    ASSERT_TRUE(truncated.start());
    ASSERT_TRUE(truncated.appendString("/nonexistent/dir/a"));
    // Raised before close(), so the closed block claims 40 bytes after the path where a record
    // needs 88.
    truncated.first()->used += 40;
    truncated.close();
    EXPECT_FALSE(installer::writeBackConfig(truncated));
  }
  {
    ConfigBuffer unterminated;  // a path without its NUL
    ASSERT_TRUE(unterminated.start());
    ASSERT_TRUE(unterminated.appendString("/nonexistent/dir/b"));
    ASSERT_TRUE(unterminated.appendConfigRecord(record));
    unterminated.close();
    // Cuts the readable part to "/nonexiste", ten characters without a NUL, although the rest
    // still lies in memory.
    unterminated.first()->capacity = 10;
    EXPECT_FALSE(installer::writeBackConfig(unterminated));
  }
  {
    TempDir dir;  // the file opens; its content runs out
    ASSERT_TRUE(dir.ok());
    ConfigBuffer shortContent;
    ASSERT_TRUE(shortContent.start());
    ASSERT_TRUE(shortContent.appendString(dir.file("c").c_str()));
    installer::ConfigRecord file;
    file.mode = S_IFREG | 0644;
    // The record promises 100 bytes and the chain ends right after it. The file has been created
    // by then, so it remains with size 0.
    file.size = 100;
    file.encode(record);
    ASSERT_TRUE(shortContent.appendConfigRecord(record));
    shortContent.close();
    EXPECT_FALSE(installer::writeBackConfig(shortContent));
    struct stat status;
    ASSERT_EQ(::stat(dir.file("c").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 0);
  }
}

}  // namespace
