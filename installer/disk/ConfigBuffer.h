// A copy of a directory tree in a chain of heap blocks: it carries the old system's configuration
// across the reformatting of the disk that held it. Memory only; never written anywhere.
//
// Stream, depth-first (a directory before its entries, entries in readdir order): the absolute
// path with its NUL (never split across blocks), the 88-byte ConfigRecord, and for a regular file
// its content. Records and contents may span blocks.
#pragma once

#include "runtime/String.h"
#include "runtime/Vector.h"

#include <sys/types.h>
#include <cstddef>
#include <cstdint>

namespace installer {

constexpr uint32_t configBlockMagic = 0x5a0937eb;
constexpr uint32_t configBlockBytes = 16000;  // data room of blocks for records and contents

// While a block is written `used` is the write position; once it is closed (a successor was
// chained, or the tree is complete) `capacity` holds what was written and `used` is the read
// position. The data follows the header.
struct ConfigBlock {
  uint32_t magic;
  uint32_t capacity;
  uint32_t used;
  ConfigBlock* next;

  [[nodiscard]] uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
  [[nodiscard]] uint32_t room() const { return capacity - used; }
};

// Allocates a block with `size` bytes of room; when previous is given, chains the block behind
// it and closes it. Null when memory runs out.
[[nodiscard]] ConfigBlock* allocBlock(uint32_t size, ConfigBlock* previous);
// Clears each block's header before freeing it, so a stale pointer finds no magic.
void freeAll(ConfigBlock* first);

class ConfigBuffer {
 public:
  // A directory deeper than maxDepth, or one a link leads back into (a loop), is left out; a
  // tree of more than maxBytes cannot be kept at all.
  struct Limits {
    unsigned maxDepth = 64;
    uint64_t maxBytes = 64u << 20;
  };

  // Why the buffer itself could not be built (readConfigTree answered false).
  enum class Failure { none, memory, tooLarge };

  // An entry of the tree that was left out, and why.
  struct Skipped {
    string path;
    string reason;
  };

  ConfigBuffer() = default;
  explicit ConfigBuffer(Limits limits) : limits_(limits) {}
  ~ConfigBuffer() { clear(); }
  ConfigBuffer(const ConfigBuffer&) = delete;
  ConfigBuffer& operator=(const ConfigBuffer&) = delete;

  // Writing. start allocates the first block; readConfigTree appends a path and everything
  // below it (links are followed; kinds other than files and directories are left out); close
  // ends writing and puts the cursor back on the first block for reading.
  //
  // readConfigTree answers false only when the buffer itself cannot be built (failure() says
  // why). An entry that cannot be read (a dangling link, a file that does not open or read, a
  // loop, a directory too deep) is left out with what was appended of it, noted in skipped(),
  // and the rest is kept: one bad entry used to throw away the whole configuration.
  [[nodiscard]] bool start();
  [[nodiscard]] bool appendString(const char* text);
  [[nodiscard]] bool appendConfigRecord(const uint8_t* record);
  [[nodiscard]] bool appendContent(int fd, uint32_t size);
  [[nodiscard]] bool readConfigTree(const char* path);
  void close();
  [[nodiscard]] Failure failure() const { return failure_; }
  [[nodiscard]] const vector<Skipped>& skipped() const { return skipped_; }
  [[nodiscard]] uint64_t maxBytes() const { return limits_.maxBytes; }

  // Reading. atEnd passes over fully read blocks. takeString answers the path at the cursor
  // (inside the chain; valid until clear), null when the block holds no complete one.
  [[nodiscard]] bool hasMagic() const { return first_ && first_->magic == configBlockMagic; }
  [[nodiscard]] bool atEnd();
  [[nodiscard]] const char* takeString();
  [[nodiscard]] bool takeBytes(void* out, size_t size);
  // Copies size bytes of content to fd; false when data or the write runs short.
  [[nodiscard]] bool copyContent(int fd, uint32_t size);
  [[nodiscard]] bool skip(uint32_t size);
  // Puts the cursor back on the first byte, for another pass over what was read.
  void rewind();

  void clear();
  [[nodiscard]] bool empty() const { return first_ == nullptr; }
  [[nodiscard]] ConfigBlock* first() const { return first_; }

 private:
  // Where writing stands, to take back what was appended of an entry that failed half-way.
  struct Mark {
    ConfigBlock* block;
    uint32_t capacity;
    uint32_t used;
    uint64_t allocated;
  };

  [[nodiscard]] bool chain(uint32_t size);
  [[nodiscard]] bool readTree(char* path, size_t length, unsigned depth);
  [[nodiscard]] Mark mark() const { return {current_, current_->capacity, current_->used, allocated_}; }
  void rollBack(const Mark& mark);
  void skip(const char* path, const char* reason);

  ConfigBlock* first_ = nullptr;
  ConfigBlock* current_ = nullptr;  // the cursor: the block being written, later read
  Limits limits_;
  uint64_t allocated_ = 0;
  Failure failure_ = Failure::none;
  vector<Skipped> skipped_;
  // The directories being read, outermost first, to recognise a link back into one of them.
  struct Ancestor {
    dev_t device;
    ino_t inode;
  };
  Ancestor ancestors_[128];
};

}  // namespace installer
