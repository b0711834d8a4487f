// Writes an ext2 file system, optionally with an ext3 journal, onto an open descriptor one
// 4096-byte block per step, so that the disk preparation can show a percentage between steps.
#pragma once

#include <cstdint>

#include "runtime/String.h"

// A formatter is driven by calling step() until it answers 101 (done) or -1 (failed).
class Formatter {
 public:
  virtual ~Formatter();
  // Answers the progress in percent (0..100), 101 when finished, -1 on failure.
  [[nodiscard]] virtual int step() = 0;
};

// The fixed geometry of one file system: 4096-byte blocks, 32768 blocks per group, 128-byte
// inodes, one inode per 16 KiB. All counts are in blocks unless named otherwise.
struct Ext2Geometry {
  uint32_t blocks = 0;
  uint32_t groups = 0;
  uint32_t inodesPerGroup = 0;
  uint32_t inodeTableBlocks = 0;
  uint32_t inodes = 0;
  uint32_t headBlocks = 0;  // superblock block + group descriptor blocks, in backup groups
  uint32_t journalBlocks = 0;
  uint32_t indirectBlocks = 0;
  uint32_t doubleIndirectBlocks = 0;
  uint32_t journalArea = 0;  // journal blocks and the blocks that map them
  uint32_t backupGroups = 0;
  uint32_t usedBlocks = 0;  // every block the format writes

  // Blocks in group g: 32768, or what is left for the last group.
  [[nodiscard]] uint32_t groupSize(uint32_t group) const;
  // Blocks at the start of group g taken by its metadata (and, in group 0, the root and
  // lost+found directories and the journal).
  [[nodiscard]] uint32_t groupUsedBlocks(uint32_t group) const;
};

// Groups 0, 1 and the powers of 3, 5 and 7 carry a superblock and group descriptor copy.
[[nodiscard]] bool isBackupSuperblockGroup(uint32_t group);

// The geometry for a device of sizeBytes. A trailing group too small to hold its own bitmaps and
// inode table (with some room to spare) is left out of the file system, and the size is capped
// at what 32-bit block numbers address.
[[nodiscard]] Ext2Geometry computeExt2Geometry(uint64_t sizeBytes, bool withJournal);

// Fills out with 16 random bytes from source, marked as a version-4 UUID. When source cannot be
// read, says so on stderr and leaves out as it was.
void randomUuid(uint8_t* out, const char* source = "/dev/urandom");

// Reads 4096 bytes at the device's current position and, when they hold a plausible primary
// superblock at byte 1024, answers its UUID as "%8.8x-%8.8x-%8.8x-%8.8x" (four little-endian
// words) and gives the volume name in label. Anything else answers the empty text; a failed read
// is reported on stderr.
[[nodiscard]] string readExt2Superblock(int device, string* label = nullptr);

class Ext2Formatter : public Formatter {
 public:
  static constexpr uint32_t kBlockSize = 4096;
  static constexpr uint32_t kBlocksPerGroup = 32768;

  // Takes ownership of device (closed by the destructor). label: at most 16 bytes are kept.
  Ext2Formatter(int device, uint64_t deviceSize, string_view label, uint64_t byteOffset, bool withJournal);
  ~Ext2Formatter() override;
  Ext2Formatter(const Ext2Formatter&) = delete;
  Ext2Formatter& operator=(const Ext2Formatter&) = delete;

  [[nodiscard]] int step() override;

  [[nodiscard]] const Ext2Geometry& geometry() const { return geometry_; }
  [[nodiscard]] const uint8_t* uuid() const { return uuid_; }

 private:
  enum class Next { Block, Moved, Failed };

  [[nodiscard]] Next nextBlock(uint8_t* block);
  [[nodiscard]] bool writeFsBlocks(const uint8_t* block);
  [[nodiscard]] bool skipZeroBlockInHole();
  [[nodiscard]] int progress() const;

  void fillSuperblock(uint8_t* block) const;
  void fillDescriptorBlock(uint8_t* block, uint32_t index) const;
  void fillBlockBitmap(uint8_t* block) const;
  void fillInodeBitmap(uint8_t* block) const;
  void fillFirstInodeTableBlock(uint8_t* block) const;
  void fillDirectoryBlock(uint8_t* block, uint32_t index) const;
  void fillJournalAreaBlock(uint8_t* block, uint32_t index) const;

  [[nodiscard]] uint32_t rootBlock() const;

  int device_;
  uint64_t byteOffset_;
  Ext2Geometry geometry_;
  uint8_t uuid_[16];
  uint8_t hashSeed_[16];
  uint32_t creationTime_;
  char label_[16];

  uint32_t group_ = 0;
  uint64_t blocksWritten_ = 0;
  uint32_t subStep_ = 0;
  bool failed_ = false;
  int state_ = 0;

  // Image files: a zero block that lands in a hole of the file is passed over instead of
  // written, which leaves the same bytes. Block devices have no holes and get every block.
  bool mayHaveHoles_ = false;
  uint64_t holeFrom_ = 0, holeTo_ = 0;  // a known hole [from, to) ahead of the position
  uint32_t unsyncedBlocks_ = 0;
};
