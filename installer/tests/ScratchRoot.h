// A scratch root for tests that run installer code on its real paths: a forked process enters
// private user and mount namespaces, mounts tmpfs file systems of chosen sizes as "/flash" and
// "/ram" inside a fresh tmpfs root (with "/dev/null" bound in), and chroots there. Skipped,
// saying why, where namespaces are refused.
#pragma once

#include "installer/package/PackageFormat.h"
#include "installer/package/PackageSigner.h"
#include "runtime/String.h"

#include "PackageTestSupport.h"
#include "ScratchNamespace.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scratch {

constexpr unsigned long MiB = 1ul << 20;

struct RootOptions {
  unsigned long flashBytes = 16 * MiB;
  unsigned long ramBytes = 16 * MiB;
};

inline std::string& standinBytes() {
  static std::string bytes;
  return bytes;
}

inline bool writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0)
    return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  return ok;
}

// Every path under the directory with its type, mode and content: two equal snapshots mean an
// unchanged tree, byte for byte.
inline void snapshot(const std::string& directory, std::map<std::string, std::string>& out) {
  DIR* dir = opendir(directory.c_str());
  if (!dir)
    return;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = directory + "/" + name;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
      continue;
    char mode[16];
    snprintf(mode, sizeof mode, "%o ", unsigned(status.st_mode));
    if (S_ISDIR(status.st_mode)) {
      out[path] = mode;
      snapshot(path, out);
    } else if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(path.c_str(), target, sizeof target);
      out[path] = std::string(mode) + std::string(target, n > 0 ? size_t(n) : 0);
    } else {
      out[path] = mode + readFile(path);
    }
  }
}

inline std::map<std::string, std::string> snapshotOf(const std::string& directory) {
  std::map<std::string, std::string> out;
  snapshot(directory, out);
  return out;
}

// Puts the stand-in program (read before the chroot) at the path, executable.
inline bool putStandin(const std::string& path) {
  return !standinBytes().empty() && writeFile(path, standinBytes(), 0755);
}

// Runs the body inside the scratch root; it answers 0 for success (its complaints go to stderr).
inline void inScratchRoot(const RootOptions& options, const std::function<int()>& body) {
#ifdef INSTALLER_STANDIN
  if (standinBytes().empty())
    standinBytes() = readFile(INSTALLER_STANDIN);
  if (standinBytes() == "<missing>")
    standinBytes().clear();
#endif
  char root[] = "/tmp/zorv-root-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    enterNamespaces();
    const std::string base(root);
    if (!mountTmpfs(base, 4 * MiB) || !mountTmpfs(base + "/flash", options.flashBytes) ||
        !mountTmpfs(base + "/ram", options.ramBytes))
      _exit(1);
    mkdir((base + "/dev").c_str(), 0755);
    mkdir((base + "/tmp").c_str(), 01777);
    writeFile(base + "/dev/null", "");
    if (mount("/dev/null", (base + "/dev/null").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        chroot(base.c_str()) != 0 || chdir("/") != 0) {
      fprintf(stderr, "scratch root: %s\n", strerror(errno));
      _exit(1);
    }
    signal(SIGPIPE, SIG_IGN);
    const int result = body();
    fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  rmdir(root);
  judgeChild(status);
}

// A failed check also shows what the code under test printed into "/ram/out", if anything.
#define SCRATCH_CHECK(condition)                                               \
  do {                                                                         \
    if (!(condition)) {                                                        \
      fprintf(stderr, "%s:%d: %s failed\n", __FILE__, __LINE__, #condition);   \
      fprintf(stderr, "output:\n%s\n", scratch::readFile("/ram/out").c_str()); \
      return 1;                                                                \
    }                                                                          \
  } while (0)

#define SCRATCH_EQ(expected, actual)                                                                      \
  do {                                                                                                    \
    const std::string e_ = (expected), a_ = (actual);                                                     \
    if (e_ != a_) {                                                                                       \
      fprintf(stderr, "%s:%d: %s\n  expected: \"%s\"\n  actual:   \"%s\"\n", __FILE__, __LINE__, #actual, \
              e_.c_str(), a_.c_str());                                                                    \
      return 1;                                                                                           \
    }                                                                                                     \
  } while (0)

// Package files with file parts, signed with the test key.
struct FileRecord {
  std::string path;
  std::string data;
  uint16_t mode = 0100644;
  uint8_t writeFlag = 0;  // byte 23: anything but 0 keeps the record from being written
};

inline std::string recordBytes(const FileRecord& r) {
  std::string b = pkgtest::le16(r.mode) + std::string(21, '\x33') + std::string(1, char(r.writeFlag)) +
                  pkgtest::le32(uint32_t(r.data.size())) + pkgtest::le16(uint16_t(r.path.size())) + r.path +
                  r.data;
  return b;
}

// The files part: the records, zlib-compressed (RFC 1950) by zlib itself.
inline std::string filesPart(const std::vector<FileRecord>& records) {
  std::string raw;
  for (const FileRecord& r : records)
    raw += recordBytes(r);
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 6);
  out.resize(size);
  return out;
}

// The parts as a package file with a signature part over them.
inline std::string signedPackage(const std::vector<pkgtest::Part>& parts, uint32_t magic = kPackageMagic) {
  const std::string unsigned_ = pkgtest::image(parts, magic);
  ::string image(unsigned_.data(), unsigned(unsigned_.size()));
  const std::vector<uint8_t> key = pkgtest::testPrivate();
  if (!signPackageImage(image, key.data()))
    return std::string();
  return pkgtest::fromRuntime(image);
}

// A single package: header, optional entry-list parts, files, signature.
inline std::string simplePackage(const std::string& name, uint32_t version, uint32_t time,
                                 const std::vector<FileRecord>& files, std::vector<pkgtest::Part> extra = {},
                                 bool withFlags = false, uint32_t flags = 0) {
  std::vector<pkgtest::Part> parts{
      {PART_PACKAGE_HEADER, pkgtest::header(name, version, time, withFlags, flags)}};
  for (const pkgtest::Part& p : extra)
    parts.push_back(p);
  parts.push_back({PART_FILES, filesPart(files)});
  return signedPackage(parts);
}

}  // namespace scratch

namespace scratch {

// Appends parts to a finished package image and fixes its length (then sign again for a
// further member of a stream).
inline void appendParts(std::string& image, const std::vector<pkgtest::Part>& parts) {
  for (const pkgtest::Part& p : parts)
    image += pkgtest::partBytes(p);
  const std::string length = pkgtest::le32(uint32_t(image.size() - 8));
  image.replace(4, 4, length);
}

inline bool signImage(std::string& bytes) {
  ::string image(bytes.data(), unsigned(bytes.size()));
  const std::vector<uint8_t> key = pkgtest::testPrivate();
  if (!signPackageImage(image, key.data()))
    return false;
  bytes = pkgtest::fromRuntime(image);
  return true;
}

}  // namespace scratch
