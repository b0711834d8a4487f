// The kept configuration's block chain (see ConfigBuffer.h).
#include "installer/disk/ConfigBuffer.h"

#include "installer/disk/ConfigRecord.h"
#include "installer/sys/System.h"
#include "runtime/Alloc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace installer {

namespace {

// Builds an in-memory copy of a directory tree as one byte stream over linked blocks, then plays
// it back. Writing runs start, readConfigTree, close; the append methods fill current_ and call
// chain when room is lacking. Reading uses the same cursor, so it works only after close has
// turned the last block's used from write into read position. Path, record and content must be
// taken in the order they were appended, since nothing in the stream marks where an entry begins.
constexpr size_t maxPathBytes = 4096;  // with the NUL

// Capacity shrinks to the bytes written, so readers do not run into unused room: a 16000-byte
// block with 15950 written closes with capacity 15950 and used 0.
void closeBlock(ConfigBlock* block) {
  block->capacity = block->used;
  block->used = 0;
}

}  // namespace

ConfigBlock* allocBlock(uint32_t size, ConfigBlock* previous) {
  auto* block = static_cast<ConfigBlock*>(rt_alloc(sizeof(ConfigBlock) + size));
  if (!block)
    return nullptr;
  block->magic = configBlockMagic;
  block->capacity = size;
  block->used = 0;
  block->next = nullptr;
  // previous is closed only once the new block exists, so a failed allocation leaves it open with
  // its write position intact.
  if (previous) {
    previous->next = block;
    closeBlock(previous);
  }
  return block;
}

void freeAll(ConfigBlock* first) {
  while (first) {
    // The link must be read before the header is zeroed, which wipes next as well.
    ConfigBlock* next = first->next;
    std::memset(static_cast<void*>(first), 0, sizeof(ConfigBlock));
    rt_free(first);
    first = next;
  }
}

void ConfigBuffer::clear() {
  freeAll(first_);
  first_ = current_ = nullptr;
  allocated_ = 0;
  failure_ = Failure::none;
  skipped_.clear();
}

bool ConfigBuffer::chain(uint32_t size) {
  if (allocated_ + size > limits_.maxBytes) {
    failure_ = Failure::tooLarge;
    return false;
  }
  ConfigBlock* block = allocBlock(size, current_);
  if (!block) {
    failure_ = Failure::memory;
    return false;
  }
  allocated_ += size;
  if (!first_)
    first_ = block;
  current_ = block;
  return true;
}

bool ConfigBuffer::start() {
  clear();
  return chain(configBlockBytes);
}

void ConfigBuffer::close() {
  if (!first_)
    return;
  closeBlock(current_);
  current_ = first_;
}

bool ConfigBuffer::appendString(const char* text) {
  size_t length = std::strlen(text) + 1;
  if (length > maxPathBytes)
    return false;
  // A path must lie in one piece because takeString returns a pointer into the block. With 50
  // bytes left, a 60-byte path gets a new block of exactly 60, and the record after it chains
  // another.
  if (current_->room() < length && !chain(static_cast<uint32_t>(length)))
    return false;
  std::memcpy(current_->data() + current_->used, text, length);
  current_->used += static_cast<uint32_t>(length);
  return true;
}

bool ConfigBuffer::appendConfigRecord(const uint8_t* record) {
  size_t left = configRecordSize;
  while (left > 0) {
    if (current_->room() == 0 && !chain(configBlockBytes))
      return false;
    size_t piece = left < current_->room() ? left : current_->room();
    std::memcpy(current_->data() + current_->used, record, piece);
    current_->used += static_cast<uint32_t>(piece);
    record += piece;
    left -= piece;
  }
  return true;
}

bool ConfigBuffer::appendContent(int fd, uint32_t size) {
  uint32_t left = size;
  while (left > 0) {
    if (current_->room() == 0 && !chain(configBlockBytes))
      return false;
    uint32_t want = left < current_->room() ? left : current_->room();
    ssize_t got = sys::os().read(fd, current_->data() + current_->used, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;  // the file is shorter than its status said
    current_->used += static_cast<uint32_t>(got);
    left -= static_cast<uint32_t>(got);
  }
  return true;
}

// Chaining closed the mark's block and moved its write position into capacity; restoring both
// numbers reopens it. Bytes past used need no erasing, as the next append overwrites them and
// close cuts them off.
void ConfigBuffer::rollBack(const Mark& mark) {
  freeAll(mark.block->next);
  mark.block->next = nullptr;
  mark.block->capacity = mark.capacity;
  mark.block->used = mark.used;
  current_ = mark.block;
  allocated_ = mark.allocated;
}

void ConfigBuffer::skip(const char* path, const char* reason) {
  skipped_.push_back(Skipped{string(path), string(reason)});
}

bool ConfigBuffer::readConfigTree(const char* path) {
  char buffer[maxPathBytes];
  size_t length = std::strlen(path);
  if (length >= sizeof buffer) {
    skip(path, std::strerror(ENAMETOOLONG));
    return true;
  }
  std::memcpy(buffer, path, length + 1);
  return readTree(buffer, length, 0);
}

// path is a buffer of maxPathBytes holding `length` characters; entries are appended to it and
// cut off again, so the whole walk shares one buffer. False only when the buffer failed.
bool ConfigBuffer::readTree(char* path, size_t length, unsigned depth) {
  sys::ISystem& os = sys::os();
  struct stat status;
  if (os.stat(path, &status) != 0) {
    skip(path, std::strerror(errno));  // a dangling link among them
    return true;
  }
  ConfigRecord record;
  if (!record.assign(status)) {
    skip(path, "too large for the kept configuration");
    return true;
  }
  uint8_t raw[configRecordSize];
  record.encode(raw);

  if (S_ISREG(status.st_mode)) {
    // Refused before the file is opened, and as a failure of the whole buffer rather than a
    // skipped entry; chain checks the limit again as blocks are added.
    if (allocated_ + record.size > limits_.maxBytes) {
      failure_ = Failure::tooLarge;
      return false;
    }
    int fd = os.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      skip(path, std::strerror(errno));
      return true;
    }
    const Mark before = mark();
    // Cleared so that a file that ends early can be told from a read that failed; the value is
    // saved below before close can change it.
    errno = 0;
    bool ok = appendString(path) && appendConfigRecord(raw) && appendContent(fd, record.size);
    const int error = errno;
    (void)os.close(fd);
    if (ok || failure_ != Failure::none)
      return ok;
    // The content did not read whole: the path and record must not stay without it.
    rollBack(before);
    skip(path, error ? std::strerror(error) : "shorter than its size");
    return true;
  }
  if (!S_ISDIR(status.st_mode))
    return true;

  // Clamped to 127 so that ancestors_[depth] stays within its 128 slots. The starting path has
  // depth 0, so the default limit of 64 admits 65 levels of directories.
  unsigned maxDepth = limits_.maxDepth < sizeof ancestors_ / sizeof ancestors_[0]
                          ? limits_.maxDepth
                          : sizeof ancestors_ / sizeof ancestors_[0] - 1;
  if (depth > maxDepth) {
    skip(path, "too deep");
    return true;
  }
  // Device and inode identify a directory however it was reached, since stat follows links. Only
  // slots below depth are compared: they are this path's parents, so a directory linked twice side
  // by side is kept twice.
  for (unsigned i = 0; i < depth; ++i) {
    if (ancestors_[i].device == status.st_dev && ancestors_[i].inode == status.st_ino) {
      skip(path, "a link back into the tree");  // it has no end
      return true;
    }
  }
  ancestors_[depth] = {status.st_dev, status.st_ino};

  DIR* directory = os.opendir(path);
  if (!directory) {
    skip(path, std::strerror(errno));
    return true;
  }
  bool ok = appendString(path) && appendConfigRecord(raw);
  while (ok) {
    // readdir answers null both at the end and on an error; only errno, zeroed before each call,
    // tells them apart.
    errno = 0;
    struct dirent* entry = os.readdir(directory);
    if (!entry) {
      // What was read of the directory stays; the rest of it is named as lost.
      if (errno != 0)
        skip(path, std::strerror(errno));
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      continue;
    size_t nameLength = std::strlen(name);
    if (length + 1 + nameLength >= maxPathBytes) {
      string whole(path);
      whole += "/";
      whole += name;
      skip(whole.c_str(), std::strerror(ENAMETOOLONG));
      continue;
    }
    path[length] = '/';
    std::memcpy(path + length + 1, name, nameLength + 1);
    ok = readTree(path, length + 1 + nameLength, depth + 1);
    path[length] = '\0';
  }
  (void)os.closedir(directory);
  return ok;
}

bool ConfigBuffer::atEnd() {
  // Running off the last block leaves current_ null, which rewind undoes. This must not be called
  // while blocks are still being written, where a full block has no successor yet.
  while (current_ && current_->used >= current_->capacity)
    current_ = current_->next;
  return current_ == nullptr;
}

const char* ConfigBuffer::takeString() {
  if (atEnd())
    return nullptr;
  const char* start = reinterpret_cast<const char*>(current_->data() + current_->used);
  const void* end = std::memchr(start, '\0', current_->room());
  if (!end)
    return nullptr;
  current_->used += static_cast<uint32_t>(static_cast<const char*>(end) - start + 1);
  return start;
}

bool ConfigBuffer::takeBytes(void* out, size_t size) {
  auto* to = static_cast<uint8_t*>(out);
  while (size > 0) {
    if (atEnd())
      return false;
    size_t piece = size < current_->room() ? size : current_->room();
    std::memcpy(to, current_->data() + current_->used, piece);
    current_->used += static_cast<uint32_t>(piece);
    to += piece;
    size -= piece;
  }
  return true;
}

bool ConfigBuffer::skip(uint32_t size) {
  while (size > 0) {
    if (atEnd())
      return false;
    uint32_t piece = size < current_->room() ? size : current_->room();
    current_->used += piece;
    size -= piece;
  }
  return true;
}

void ConfigBuffer::rewind() {
  // Works only on closed blocks: in an open one, used is the sole count of what was written.
  for (ConfigBlock* block = first_; block; block = block->next)
    block->used = 0;
  current_ = first_;
}

bool ConfigBuffer::copyContent(int fd, uint32_t size) {
  while (size > 0) {
    if (atEnd())
      return false;
    uint32_t piece = size < current_->room() ? size : current_->room();
    ssize_t put = sys::os().write(fd, current_->data() + current_->used, piece);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    // Advances by what write accepted, so a short write resumes at the next unwritten byte.
    current_->used += static_cast<uint32_t>(put);
    size -= static_cast<uint32_t>(put);
  }
  return true;
}

}  // namespace installer
