// roomCheck: the free-block estimate of a file set before it is applied.
#include "installer/fileset/FileSet.h"

#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

// Predicts whether the boot and root file systems keep enough free blocks once a file set is
// applied. Counts start from statfs, then each entry adjusts the count of the directory its key
// lies under: a deletion adds the target's blocks, a move subtracts the source's and adds those of
// the target it replaces. Nothing on disk is changed.
struct Room {
  string prefix;
  int64_t blockSize = 1;
  int64_t freeBlocks = 0;
};

int64_t blocksOf(int64_t bytes, int64_t blockSize) {
  // Rounds up to whole blocks: with 4096-byte blocks, 4097 bytes give 8192 / 4096 = 2, and 0 bytes
  // give 0.
  return (bytes + blockSize - 1) / blockSize;
}

// The boot directory's file system first: it lies inside the root's.
Room* roomFor(Room* rooms, const string& path) {
  for (int i = 0; i < 2; ++i) {
    const string& prefix = rooms[i].prefix;
    // The '/' test keeps "/bootx" from matching the prefix "/boot".
    if (startsWith(prefix, path) && (path.size() == prefix.size() || path[prefix.size()] == '/'))
      return &rooms[i];
  }
  return nullptr;
}

}  // namespace

bool roomCheck(const FileSet& set, const char* bootDirectory, const char* rootDirectory) {
  Room rooms[2];
  rooms[0].prefix = bootDirectory;
  rooms[1].prefix = rootDirectory;
  for (Room& room : rooms) {
    struct statfs info;
    // On failure the room keeps 0 free blocks and block size 1, so blocksOf never divides by zero.
    if (statfs(room.prefix.c_str(), &info) == 0 && info.f_bsize > 0) {
      room.blockSize = int64_t(info.f_bsize);
      room.freeBlocks = int64_t(info.f_bfree);
    }
  }
  for (const auto& entry : set.entries) {
    Room* room = roomFor(rooms, entry.key);
    if (!room)
      continue;
    struct stat target;
    const bool targetExists = stat(entry.key.c_str(), &target) == 0;
    if (entry.value.code == FILE_DELETE) {
      if (targetExists)
        room->freeBlocks += blocksOf(target.st_size, room->blockSize);
    } else if (entry.value.code == FILE_MOVE || entry.value.code == FILE_MOVE_TEMP) {
      struct stat source;
      const bool sourceExists = stat(entry.value.text.c_str(), &source) == 0;
      if (sourceExists && targetExists && source.st_dev == target.st_dev)
        continue;  // a rename: the blocks stay where they are
      if (sourceExists)
        room->freeBlocks -= blocksOf(source.st_size, room->blockSize);
      if (targetExists)
        room->freeBlocks += blocksOf(target.st_size, room->blockSize);
    }
  }
  return rooms[0].freeBlocks >= 17 && rooms[1].freeBlocks >= 17;
}
