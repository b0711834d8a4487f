// The ext2/ext3 writer: geometry, the block contents of each step and the step machine itself.
// Every on-disk integer of the file system is little-endian; the journal's are big-endian.
#include "installer/ext2/Ext2Formatter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/ByteOrder.h"

namespace {

constexpr uint32_t kBlockSize = Ext2Formatter::kBlockSize;
constexpr uint32_t kBlocksPerGroup = Ext2Formatter::kBlocksPerGroup;
constexpr uint32_t kInodeSize = 128;
constexpr uint32_t kInodesPerBlock = kBlockSize / kInodeSize;
constexpr uint32_t kDescriptorsPerBlock = kBlockSize / 32;
constexpr uint32_t kPointersPerBlock = kBlockSize / 4;
constexpr uint32_t kFirstInode = 11;
constexpr uint32_t kRootInode = 2;
constexpr uint32_t kReservedInode7 = 7;
constexpr uint32_t kJournalInode = 8;
constexpr uint32_t kLostFoundInode = 11;
constexpr uint32_t kLostFoundBlocks = 4;
// Root directory block + lost+found blocks, which follow group 0's inode table.
constexpr uint32_t kDirectoryBlocks = 1 + kLostFoundBlocks;
// A trailing group must hold its metadata and at least this many blocks more, or it is dropped.
constexpr uint32_t kMinimumLastGroupSpare = 50;

// Feature bits: dir_index (+ has_journal); filetype; sparse_super + large_file. The resize
// inode bit stays clear: no descriptor blocks are reserved and inode 7 maps nothing.
constexpr uint32_t kCompatDirIndex = 0x20;
constexpr uint32_t kCompatHasJournal = 0x04;
constexpr uint32_t kIncompatFiletype = 0x02;
constexpr uint32_t kRoCompatSparseLarge = 0x03;

// Sets bits [from, to) of a bitmap block; bit n is bit n % 8 of byte n / 8.
void setBits(uint8_t* bitmap, uint32_t from, uint32_t to) {
  for (uint32_t bit = from; bit < to; ++bit) {
    if (bit % 8 == 0 && to - bit >= 8) {
      uint32_t bytes = (to - bit) / 8;
      memset(bitmap + bit / 8, 0xFF, bytes);
      bit += bytes * 8 - 1;
      continue;
    }
    bitmap[bit / 8] |= uint8_t(1u << (bit % 8));
  }
}

bool isPowerOf(uint32_t n, uint32_t base) {
  uint64_t p = base;
  while (p < n)
    p *= base;
  return p == n;
}

void reportSystemError(const char* what) {
  dprintf(2, "%s: %s\n", what, strerror(errno));
}

void writeDirectoryEntry(uint8_t* p, uint32_t inode, uint32_t recordLength, const char* name,
                         uint8_t fileType) {
  size_t nameLength = strlen(name);
  storeLe32(p, inode);
  storeLe16(p + 4, recordLength);
  p[6] = uint8_t(nameLength);
  p[7] = fileType;
  memcpy(p + 8, name, nameLength);
}

// Without a random source the identifiers must still differ between file systems and must not
// be whatever the stack held: mix the clocks, the process and a counter.
void fallbackUuid(uint8_t* out) {
  static uint64_t counter = 0;
  timespec real{}, mono{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  uint64_t state = uint64_t(real.tv_sec) * 1000000007u ^ uint64_t(real.tv_nsec) ^
                   (uint64_t(mono.tv_nsec) << 20) ^ (uint64_t(getpid()) << 40) ^ ++counter;
  for (int i = 0; i < 16; i += 8) {
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    memcpy(out + i, &z, 8);
  }
  out[6] = uint8_t((out[6] & 0x0F) | 0x40);
  out[8] = uint8_t((out[8] & 0x3F) | 0x80);
}

}  // namespace

Formatter::~Formatter() = default;

bool isBackupSuperblockGroup(uint32_t group) {
  return group <= 1 || isPowerOf(group, 3) || isPowerOf(group, 5) || isPowerOf(group, 7);
}

uint32_t Ext2Geometry::groupSize(uint32_t group) const {
  return group + 1 < groups ? kBlocksPerGroup : blocks - kBlocksPerGroup * (groups - 1);
}

uint32_t Ext2Geometry::groupUsedBlocks(uint32_t group) const {
  uint32_t used = (isBackupSuperblockGroup(group) ? headBlocks : 0) + 2 + inodeTableBlocks;
  if (group == 0)
    used += kDirectoryBlocks + journalArea;
  return used;
}

Ext2Geometry computeExt2Geometry(uint64_t sizeBytes, bool withJournal) {
  Ext2Geometry g;
  uint64_t blocks = sizeBytes / kBlockSize;
  // Block numbers are 32 bits wide; a larger device gets a file system of the addressable size.
  if (blocks > 0xFFFFFFFFu)
    blocks = 0xFFFFFFFFu;
  g.blocks = uint32_t(blocks);
  if (g.blocks <= 15)
    return g;  // refused by step(); nothing else is needed

  for (;;) {
    g.groups = uint32_t((uint64_t(g.blocks) + kBlocksPerGroup - 1) / kBlocksPerGroup);
    uint32_t perGroup = (g.blocks / 4 + g.groups - 1) / g.groups;
    g.inodesPerGroup = (perGroup + 31) / 32 * 32;
    g.inodeTableBlocks = g.inodesPerGroup / kInodesPerBlock;
    g.headBlocks = (g.groups + kDescriptorsPerBlock - 1) / kDescriptorsPerBlock + 1;
    if (g.groups == 1)
      break;
    // A last group that cannot hold its bitmaps and inode table would put them past the
    // end of the device; leave its blocks out and size the rest again.
    uint32_t last = g.groups - 1;
    uint32_t lastSize = g.blocks - kBlocksPerGroup * last;
    uint32_t lastOverhead = (isBackupSuperblockGroup(last) ? g.headBlocks : 0) + 2 + g.inodeTableBlocks;
    if (lastSize >= lastOverhead + kMinimumLastGroupSpare)
      break;
    g.blocks = kBlocksPerGroup * last;
  }
  g.inodes = g.inodesPerGroup * g.groups;

  if (withJournal && g.blocks > 16382) {
    if (g.blocks < 32767)
      g.journalBlocks = 1024;
    else if (g.blocks < 262143)
      g.journalBlocks = 4096;
    else
      g.journalBlocks = 16384;
    g.indirectBlocks = (g.journalBlocks + 1011) / 1024;
    g.doubleIndirectBlocks = (g.indirectBlocks + 1022) / 1024;
  }
  g.journalArea = g.journalBlocks + g.indirectBlocks + g.doubleIndirectBlocks;

  for (uint32_t group = 0; group < g.groups; ++group)
    g.backupGroups += isBackupSuperblockGroup(group) ? 1 : 0;
  g.usedBlocks =
      g.groups * (g.inodeTableBlocks + 2) + g.headBlocks * g.backupGroups + g.journalArea + kDirectoryBlocks;
  return g;
}

void randomUuid(uint8_t* out, const char* source) {
  int fd;
  do
    fd = open(source, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reportSystemError("urandom");
    return;
  }
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = read(fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += size_t(n);
  }
  close(fd);
  if (got < sizeof bytes) {
    if (got == 0 || errno == 0)
      errno = EIO;
    reportSystemError("urandom");
    return;
  }
  memcpy(out, bytes, sizeof bytes);
  out[6] = uint8_t((out[6] & 0x0F) | 0x40);
  out[8] = uint8_t((out[8] & 0x3F) | 0x80);
}

string readExt2Superblock(int device, string* label) {
  uint8_t block[kBlockSize];
  size_t got = 0;
  while (got < sizeof block) {
    ssize_t n = read(device, block + got, sizeof block - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      reportSystemError("read");
      return string();
    }
    if (n == 0)
      return string();  // too short to hold a file system
    got += size_t(n);
  }
  const uint8_t* s = block + 1024;
  // 1024 << log block size must stay a non-zero 32-bit value.
  bool accepted = loadLe32(s + 0x18) <= 21 && loadLe16(s + 0x38) == 0xEF53 && loadLe32(s + 0x14) <= 1 &&
                  loadLe32(s + 0x4C) <= 1 && loadLe16(s + 0x5A) == 0 && loadLe32(s + 0x04) >= 1024;
  if (!accepted)
    return string();
  if (label) {
    const char* name = reinterpret_cast<const char*>(s + 0x78);
    label->assign(name, unsigned(strnlen(name, 16)));
  }
  char text[40];
  snprintf(text, sizeof text, "%8.8x-%8.8x-%8.8x-%8.8x", loadLe32(s + 0x68), loadLe32(s + 0x6C),
           loadLe32(s + 0x70), loadLe32(s + 0x74));
  return string(text);
}

Ext2Formatter::Ext2Formatter(int device, uint64_t deviceSize, string_view label, uint64_t byteOffset,
                             bool withJournal)
    : device_(device),
      byteOffset_(byteOffset),
      geometry_(computeExt2Geometry(deviceSize, withJournal)),
      creationTime_(uint32_t(time(nullptr))) {
  fallbackUuid(uuid_);
  fallbackUuid(hashSeed_);
  randomUuid(uuid_);
  randomUuid(hashSeed_);
  memset(label_, 0, sizeof label_);
  memcpy(label_, label.data(), label.size() < sizeof label_ ? label.size() : sizeof label_);
  struct stat st {};
  mayHaveHoles_ = fstat(device_, &st) == 0 && S_ISREG(st.st_mode);
}

Ext2Formatter::~Ext2Formatter() {
  if (device_ >= 0)
    close(device_);
}

int Ext2Formatter::step() {
  if (failed_ || geometry_.blocks <= 15)
    return -1;
  // One block per step; states with nothing to write in this group pass on within the step,
  // so the step after the last block already answers 101.
  uint8_t block[kBlockSize];
  while (group_ < geometry_.groups) {
    switch (nextBlock(block)) {
      case Next::Moved:
        continue;
      case Next::Failed:
        return -1;
      case Next::Block:
        if (!writeFsBlocks(block))
          return -1;
        return progress();
    }
  }
  return 101;
}

int Ext2Formatter::progress() const {
  return int(blocksWritten_ * 100 / geometry_.usedBlocks);
}

Ext2Formatter::Next Ext2Formatter::nextBlock(uint8_t* block) {
  const Ext2Geometry& g = geometry_;
  bool backup = isBackupSuperblockGroup(group_);
  memset(block, 0, kBlockSize);
  switch (state_) {
    case 0: {
      off_t position = off_t(byteOffset_ + uint64_t(kBlockSize) * kBlocksPerGroup * group_);
      if (lseek(device_, position, SEEK_SET) != position) {
        reportSystemError("lseek");
        failed_ = true;
        return Next::Failed;
      }
      state_ = 1;
      subStep_ = 0;
      if (!backup)
        return Next::Moved;
      fillSuperblock(block);
      return Next::Block;
    }
    case 1:
      if (backup && subStep_ < g.headBlocks - 1) {
        fillDescriptorBlock(block, subStep_++);
        return Next::Block;
      }
      state_ = 2;
      return Next::Moved;
    case 2:
      fillBlockBitmap(block);
      state_ = 3;
      return Next::Block;
    case 3:
      fillInodeBitmap(block);
      state_ = 4;
      subStep_ = 0;
      return Next::Block;
    case 4:
      if (subStep_ < g.inodeTableBlocks) {
        if (group_ == 0 && subStep_ == 0)
          fillFirstInodeTableBlock(block);
        ++subStep_;
        return Next::Block;
      }
      state_ = 5;
      subStep_ = 0;
      return Next::Moved;
    case 5:
      if (group_ == 0 && subStep_ < kDirectoryBlocks) {
        fillDirectoryBlock(block, subStep_++);
        return Next::Block;
      }
      state_ = 6;
      subStep_ = 0;
      return Next::Moved;
    default:
      if (group_ == 0 && subStep_ < g.journalArea) {
        fillJournalAreaBlock(block, subStep_++);
        return Next::Block;
      }
      state_ = 0;
      subStep_ = 0;
      ++group_;
      return Next::Moved;
  }
}

bool Ext2Formatter::writeFsBlocks(const uint8_t* block) {
  if (mayHaveHoles_ && block[0] == 0 && memcmp(block, block + 1, kBlockSize - 1) == 0 &&
      skipZeroBlockInHole()) {
    ++blocksWritten_;
    return true;
  }
  ssize_t n;
  do
    n = write(device_, block, kBlockSize);
  while (n < 0 && errno == EINTR);
  if (n != ssize_t(kBlockSize)) {
    if (n >= 0)
      errno = ENOSPC;  // a short write: the device ended
    reportSystemError("write");
    failed_ = true;
    return false;
  }
  ++blocksWritten_;
  holeTo_ = 0;
  // Bounds the unwritten data a small install system keeps in its page cache. A failed
  // write-back would leave a broken file system behind a reported success, so it fails the
  // format; descriptors that cannot be synced at all (EINVAL) have nothing to lose.
  if (++unsyncedBlocks_ == 16) {
    unsyncedBlocks_ = 0;
    if (fdatasync(device_) != 0 && errno != EINVAL) {
      reportSystemError("fdatasync");
      failed_ = true;
      return false;
    }
  }
  return true;
}

// True when the block at the current position lies in a hole of the image file (and inside
// its size), after moving past it. Any doubt answers false and the block is written.
bool Ext2Formatter::skipZeroBlockInHole() {
  off_t here = lseek(device_, 0, SEEK_CUR);
  if (here < 0)
    return false;
  uint64_t position = uint64_t(here);
  if (position < holeFrom_ || position + kBlockSize > holeTo_) {
    holeFrom_ = holeTo_ = 0;
    struct stat st {};
    if (fstat(device_, &st) != 0 || position + kBlockSize > uint64_t(st.st_size))
      return false;  // past the end a skipped block would shorten the file
    off_t data = lseek(device_, here, SEEK_DATA);
    int error = errno;
    if (lseek(device_, here, SEEK_SET) != here) {
      mayHaveHoles_ = false;
      return false;
    }
    if (data < 0 && error != ENXIO) {
      mayHaveHoles_ = false;  // no hole queries here
      return false;
    }
    holeFrom_ = position;
    holeTo_ = data < 0 ? uint64_t(st.st_size) : uint64_t(data);
    if (position + kBlockSize > holeTo_)
      return false;
  }
  return lseek(device_, off_t(position + kBlockSize), SEEK_SET) == off_t(position + kBlockSize);
}

uint32_t Ext2Formatter::rootBlock() const {
  return geometry_.headBlocks + 2 + geometry_.inodeTableBlocks;
}

void Ext2Formatter::fillSuperblock(uint8_t* block) const {
  const Ext2Geometry& g = geometry_;
  uint8_t* s = block + (group_ == 0 ? 1024 : 0);
  storeLe32(s + 0x00, g.inodes);
  storeLe32(s + 0x04, g.blocks);
  storeLe32(s + 0x08, 0);
  storeLe32(s + 0x0C, g.blocks - g.usedBlocks);
  storeLe32(s + 0x10, g.inodes - kFirstInode);
  storeLe32(s + 0x14, 0);
  storeLe32(s + 0x18, 2);  // 1024 << 2 = 4096-byte blocks
  storeLe32(s + 0x1C, 2);
  storeLe32(s + 0x20, kBlocksPerGroup);
  storeLe32(s + 0x24, kBlocksPerGroup);
  storeLe32(s + 0x28, g.inodesPerGroup);
  storeLe32(s + 0x30, creationTime_);
  storeLe16(s + 0x36, 0xFFFF);  // no mount-count check
  storeLe16(s + 0x38, 0xEF53);
  storeLe16(s + 0x3A, 1);  // clean
  storeLe16(s + 0x3C, 1);  // continue on errors
  storeLe32(s + 0x40, creationTime_);
  storeLe32(s + 0x44, 0);
  storeLe32(s + 0x48, 0);  // Linux
  storeLe32(s + 0x4C, 1);  // dynamic revision
  storeLe16(s + 0x50, 0);
  storeLe16(s + 0x52, 0);
  storeLe32(s + 0x54, kFirstInode);
  storeLe16(s + 0x58, kInodeSize);
  storeLe16(s + 0x5A, group_);
  bool journal = g.journalBlocks != 0;
  storeLe32(s + 0x5C, kCompatDirIndex | (journal ? kCompatHasJournal : 0));
  storeLe32(s + 0x60, kIncompatFiletype);
  storeLe32(s + 0x64, kRoCompatSparseLarge);
  memcpy(s + 0x68, uuid_, 16);
  memcpy(s + 0x78, label_, 16);
  if (journal)
    storeLe32(s + 0xE0, kJournalInode);
  memcpy(s + 0xEC, hashSeed_, 16);
  s[0xFC] = 2;  // TEA
}

void Ext2Formatter::fillDescriptorBlock(uint8_t* block, uint32_t index) const {
  const Ext2Geometry& g = geometry_;
  uint32_t first = index * kDescriptorsPerBlock;
  for (uint32_t group = first; group < g.groups && group < first + kDescriptorsPerBlock; ++group) {
    uint8_t* d = block + (group - first) * 32;
    uint32_t bitmap = kBlocksPerGroup * group + (isBackupSuperblockGroup(group) ? g.headBlocks : 0);
    storeLe32(d + 0, bitmap);
    storeLe32(d + 4, bitmap + 1);
    storeLe32(d + 8, bitmap + 2);
    storeLe16(d + 12, g.groupSize(group) - g.groupUsedBlocks(group));
    storeLe16(d + 14, g.inodesPerGroup - (group == 0 ? kFirstInode : 0));
    storeLe16(d + 16, group == 0 ? 2 : 0);
  }
}

void Ext2Formatter::fillBlockBitmap(uint8_t* block) const {
  const Ext2Geometry& g = geometry_;
  setBits(block, 0, g.groupUsedBlocks(group_));
  // Bits past the end of a short last group stand for blocks that do not exist.
  setBits(block, g.groupSize(group_), kBlocksPerGroup);
}

void Ext2Formatter::fillInodeBitmap(uint8_t* block) const {
  if (group_ == 0)
    setBits(block, 0, kFirstInode);
  setBits(block, geometry_.inodesPerGroup, kBlockSize * 8);
}

void Ext2Formatter::fillFirstInodeTableBlock(uint8_t* block) const {
  const Ext2Geometry& g = geometry_;
  auto inode = [block](uint32_t number) { return block + (number - 1) * kInodeSize; };
  auto setTimes = [this](uint8_t* p) {
    storeLe32(p + 8, creationTime_);   // access
    storeLe32(p + 12, creationTime_);  // change
    storeLe32(p + 16, creationTime_);  // modification
  };
  uint32_t root = rootBlock();

  setTimes(inode(1));

  uint8_t* p = inode(kRootInode);
  storeLe16(p + 0, 0x41ED);
  storeLe32(p + 4, kBlockSize);
  setTimes(p);
  storeLe16(p + 26, 3);
  storeLe32(p + 28, kBlockSize / 512);
  storeLe32(p + 40, root);

  p = inode(kReservedInode7);
  storeLe16(p + 0, 0x8180);
  setTimes(p);
  storeLe16(p + 26, 1);

  if (g.journalBlocks) {
    p = inode(kJournalInode);
    storeLe16(p + 0, 0x8180);
    storeLe32(p + 4, g.journalBlocks * kBlockSize);
    setTimes(p);
    storeLe16(p + 26, 1);
    storeLe32(p + 28, g.journalArea * (kBlockSize / 512));
    uint32_t firstIndirect = root + kDirectoryBlocks + g.doubleIndirectBlocks;
    uint32_t firstJournal = firstIndirect + g.indirectBlocks;
    for (uint32_t i = 0; i < 12; ++i)
      storeLe32(p + 40 + 4 * i, firstJournal + i);
    storeLe32(p + 40 + 4 * 12, firstIndirect);
    if (g.doubleIndirectBlocks)
      storeLe32(p + 40 + 4 * 13, root + kDirectoryBlocks);
  }

  p = inode(kLostFoundInode);
  storeLe16(p + 0, 0x41C0);
  storeLe32(p + 4, kLostFoundBlocks * kBlockSize);
  setTimes(p);
  storeLe16(p + 26, 2);
  storeLe32(p + 28, kLostFoundBlocks * (kBlockSize / 512));
  for (uint32_t i = 0; i < kLostFoundBlocks; ++i)
    storeLe32(p + 40 + 4 * i, root + 1 + i);
}

void Ext2Formatter::fillDirectoryBlock(uint8_t* block, uint32_t index) const {
  constexpr uint8_t kDirectory = 2;
  if (index == 0) {
    writeDirectoryEntry(block, kRootInode, 12, ".", kDirectory);
    writeDirectoryEntry(block + 12, kRootInode, 12, "..", kDirectory);
    writeDirectoryEntry(block + 24, kLostFoundInode, kBlockSize - 24, "lost+found", kDirectory);
  } else if (index == 1) {
    writeDirectoryEntry(block, kLostFoundInode, 12, ".", kDirectory);
    writeDirectoryEntry(block + 12, kRootInode, kBlockSize - 12, "..", kDirectory);
  } else {
    writeDirectoryEntry(block, 0, kBlockSize, "", 0);
  }
}

void Ext2Formatter::fillJournalAreaBlock(uint8_t* block, uint32_t index) const {
  const Ext2Geometry& g = geometry_;
  uint32_t firstIndirect = rootBlock() + kDirectoryBlocks + g.doubleIndirectBlocks;
  uint32_t firstJournal = firstIndirect + g.indirectBlocks;
  if (index < g.doubleIndirectBlocks) {
    // The first indirect block hangs off the inode itself; the rest off this block.
    for (uint32_t k = 1; k < g.indirectBlocks; ++k)
      storeLe32(block + 4 * (k - 1), firstIndirect + k);
    return;
  }
  index -= g.doubleIndirectBlocks;
  if (index < g.indirectBlocks) {
    uint32_t from = 12 + kPointersPerBlock * index;
    for (uint32_t j = from; j < g.journalBlocks && j < from + kPointersPerBlock; ++j)
      storeLe32(block + 4 * (j - from), firstJournal + j);
    return;
  }
  index -= g.indirectBlocks;
  if (index == 0) {
    storeBe32(block + 0, 0xC03B3998);
    storeBe32(block + 4, 4);  // superblock, version 2
    storeBe32(block + 8, 0);
    storeBe32(block + 12, kBlockSize);
    storeBe32(block + 16, g.journalBlocks);
    storeBe32(block + 20, 1);  // first log block
    storeBe32(block + 24, 1);  // first expected transaction
    storeBe32(block + 28, 0);  // empty log
    memcpy(block + 48, uuid_, 16);
    storeBe32(block + 64, 1);
  }
}
