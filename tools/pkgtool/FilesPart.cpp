// pkgtool build's files part from a directory: one record per entry of the tree (directories and
// links too, which the installer passes over), in name order, zlib-compressed as a whole.
#include "Commands.h"

#include "runtime/ByteOrder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The head is 30 bytes: mode at 0, data size at 24, path length at 28, the rest zero. Path and
// data follow without terminators, so "/a" with 5 data bytes takes 37 bytes.
void appendRecord(std::string& raw, uint16_t mode, const std::string& path, const std::string& data) {
  uint8_t head[30] = {};
  storeLe16(head, mode);
  storeLe32(head + 24, uint32_t(data.size()));
  storeLe16(head + 28, uint16_t(path.size()));
  raw.append(reinterpret_cast<char*>(head), sizeof head);
  raw += path;
  raw += data;
}

// Works depth first: a directory's own record precedes those of its contents. On failure raw can
// be left partly filled.
bool walk(const std::string& root, const std::string& relative, std::string& raw) {
  DIR* dir = opendir((root + relative).c_str());
  if (!dir)
    return false;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  // Closed before the recursion, so deep trees do not pile up open directory streams.
  closedir(dir);
  // readdir promises no order; sorting gives the same tree the same record order each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = relative + "/" + name;
    struct stat status;
    // lstat describes a link itself, not its target; the path limit is what the record's 16-bit
    // length can hold.
    if (lstat((root + path).c_str(), &status) != 0 || path.size() > 0xFFFF)
      return false;
    const uint16_t mode = uint16_t(status.st_mode & 0xFFFF);
    std::string data;
    if (S_ISREG(status.st_mode)) {
      if (!readWholeFile((root + path).c_str(), data) || data.size() > 0xFFFFFFFFu)
        return false;
      appendRecord(raw, mode, path, data);
    } else if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t n = readlink((root + path).c_str(), target, sizeof target);
      if (n < 0)
        return false;
      // readlink adds no terminator, so the length comes from n.
      appendRecord(raw, mode, path, std::string(target, size_t(n)));
    } else if (S_ISDIR(status.st_mode)) {
      appendRecord(raw, mode, path, std::string());
      if (!walk(root, path, raw))
        return false;
    }
  }
  return true;
}

}  // namespace

bool filesPartData(const char* directory, string& out) {
  std::string raw;
  if (!walk(directory, "", raw))
    return false;
  // The worst-case size, so compress2 cannot run out of room; it then sets size to the bytes
  // really written.
  uLongf size = compressBound(uLong(raw.size()));
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6) != Z_OK)
    return false;
  out.assign(compressed.data(), unsigned(size));
  return true;
}
