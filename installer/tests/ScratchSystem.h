// A system layer over a private directory, for the disk preparation's tests: every path is looked
// up below the directory, a disk "/dev/<name>" is an image file there, its partition devices
// appear as files of their own when the partition table is re-read (as the kernel makes them),
// and a mount puts a directory of the partition's own in place of its target. Descriptors are
// real ones, so the ext2 formatter writes the partition files itself.
#pragma once

#include "installer/disk/DiskIoctl.h"
#include "installer/sys/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

class ScratchSystem : public installer::sys::ISystem {
 public:
  // Setup.
  std::set<std::string> failingMounts;  // "source target type" of mounts that fail (EINVAL)
  std::set<std::string> unopenable;     // device paths whose open fails (EIO)
  int rereadFailures = 0;               // partition re-reads refused (EBUSY) before one succeeds

  // Results.
  std::vector<std::string> calls;  // mounts, unmounts, re-reads and sleeps, in order
  std::string output;              // everything written to descriptors 1 and 2

  explicit ScratchSystem(std::string root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_ + "/dev");
    std::filesystem::create_directories(root_ + "/flash");
  }

  // Where a path of the system lies on the host, through the mounts in place.
  std::string host(const std::string& path) const {
    const Mount* best = nullptr;
    for (const Mount& mount : mounts_)
      if ((path == mount.target || path.rfind(mount.target + "/", 0) == 0) &&
          (!best || mount.target.size() > best->target.size()))
        best = &mount;
    return best ? best->directory + path.substr(best->target.size()) : root_ + path;
  }
  // The directory that holds the files of a partition's file system.
  std::string fileSystem(const std::string& device) const {
    return root_ + "/fs/" + device.substr(device.rfind('/') + 1);
  }
  bool mounted(const std::string& target) const {
    for (const Mount& mount : mounts_)
      if (mount.target == target)
        return true;
    return false;
  }

  pid_t getpid() override { return 1; }
  pid_t fork() override { return unsupported(); }
  pid_t waitpid(pid_t, int*, int) override { return unsupported(); }

  int mount(const char* source, const char* target, const char* type, unsigned long, const void*) override {
    calls.push_back(std::string("mount ") + source + " " + target + " " + type);
    if (failingMounts.count(std::string(source) + " " + target + " " + type) || mounted(target)) {
      errno = EINVAL;
      return -1;
    }
    struct stat status;
    if (::stat(host(source).c_str(), &status) != 0 || ::stat(host(target).c_str(), &status) != 0 ||
        !S_ISDIR(status.st_mode)) {
      errno = ENOENT;
      return -1;
    }
    // What the kernel checks: an ext2 superblock, and a journal for ext3.
    int fd = ::open(host(source).c_str(), O_RDONLY | O_CLOEXEC);
    uint8_t superblock[1024] = {};
    bool read = fd >= 0 && ::pread(fd, superblock, sizeof superblock, 1024) == ssize_t(sizeof superblock);
    if (fd >= 0)
      ::close(fd);
    bool ext = read && superblock[56] == 0x53 && superblock[57] == 0xEF;
    bool journal = ext && (superblock[92] & 0x04);
    if (!ext || (std::strcmp(type, "ext3") == 0 && !journal) ||
        (std::strcmp(type, "ext3") != 0 && std::strcmp(type, "ext2") != 0)) {
      errno = EINVAL;
      return -1;
    }
    std::string directory = fileSystem(source);
    std::filesystem::create_directories(directory);
    mounts_.push_back({target, directory});
    return 0;
  }
  int umount(const char* target) override {
    calls.push_back(std::string("umount ") + target);
    for (auto it = mounts_.begin(); it != mounts_.end(); ++it)
      if (it->target == target) {
        mounts_.erase(it);
        return 0;
      }
    errno = EINVAL;
    return -1;
  }
  int mkdir(const char* path, mode_t mode) override { return ::mkdir(host(path).c_str(), mode); }

  int open(const char* path, int flags, mode_t mode) override {
    std::string name(path);
    if (unopenable.count(name)) {
      errno = EIO;
      return -1;
    }
    bool device = name.rfind("/dev/", 0) == 0;
    // Writing a partition device means formatting it: its old files are gone.
    if (device && std::isdigit(static_cast<unsigned char>(name.back())) && (flags & O_ACCMODE) != O_RDONLY &&
        ::access(host(path).c_str(), F_OK) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(fileSystem(name), ignored);
    }
    int fd = ::open(host(path).c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 && device)
      devices_[fd] = name;
    return fd;
  }
  int close(int fd) override {
    devices_.erase(fd);
    return ::close(fd);
  }
  ssize_t read(int fd, void* buffer, size_t size) override { return fd == 0 ? 0 : ::read(fd, buffer, size); }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    if (fd == 1 || fd == 2) {
      output.append(static_cast<const char*>(buffer), size);
      return static_cast<ssize_t>(size);
    }
    return ::write(fd, buffer, size);
  }
  int dup2(int, int) override { return unsupported(); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  void* mmap(void*, size_t, int, int, int, off_t) override {
    errno = ENOSYS;
    return reinterpret_cast<void*>(-1);
  }
  int munmap(void*, size_t) override { return unsupported(); }
  int uname(struct utsname*) override { return unsupported(); }
  int initModule(const void*, unsigned long, const char*) override { return unsupported(); }
  int sigaction(int signal, const struct sigaction* action, struct sigaction*) override {
    actions[signal] = *action;  // recorded, never installed: no alarm is armed either
    return 0;
  }
  int tcgetattr(int, struct termios*) override { return unsupported(); }
  int tcsetattr(int, int, const struct termios*) override { return unsupported(); }
  int reboot(int) override { return unsupported(); }

  off_t lseek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int ioctl(int fd, unsigned long request, void* argument) override {
    auto device = devices_.find(fd);
    if (device == devices_.end()) {
      errno = ENOTTY;
      return -1;
    }
    if (request == installer::blockGetSize64) {
      struct stat status;
      if (::fstat(fd, &status) != 0)
        return -1;
      *static_cast<uint64_t*>(argument) = uint64_t(status.st_size);
      return 0;
    }
    if (request == installer::blockRereadPartitions) {
      calls.push_back("reread " + device->second);
      if (rereadFailures > 0) {
        --rereadFailures;
        errno = EBUSY;
        return -1;
      }
      return makePartitions(fd, device->second);
    }
    errno = ENOTTY;
    return -1;
  }
  int stat(const char* path, struct stat* status) override { return ::stat(host(path).c_str(), status); }
  int lstat(const char* path, struct stat* status) override { return ::lstat(host(path).c_str(), status); }
  DIR* opendir(const char* path) override { return ::opendir(host(path).c_str()); }
  struct dirent* readdir(DIR* directory) override {
    return ::readdir(directory);
  }
  int closedir(DIR* directory) override { return ::closedir(directory); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int chmod(const char* path, mode_t mode) override { return ::chmod(host(path).c_str(), mode); }
  int chown(const char* path, uid_t owner, gid_t group) override {
    return ::chown(host(path).c_str(), owner, group);
  }
  int utime(const char* path, const struct utimbuf* times) override {
    return ::utime(host(path).c_str(), times);
  }
  unsigned alarm(unsigned) override { return 0; }
  unsigned sleep(unsigned seconds) override {
    calls.push_back("sleep " + std::to_string(seconds));
    return 0;
  }

  std::map<int, struct sigaction> actions;

 private:
  struct Mount {
    std::string target;
    std::string directory;
  };

  // Partition N of the table becomes the file "<disk>N" of the partition's size; entries that
  // are gone take their files with them. A partition of unchanged extent keeps its bytes.
  int makePartitions(int fd, const std::string& disk) {
    uint8_t sector[512];
    if (::pread(fd, sector, sizeof sector, 0) != ssize_t(sizeof sector)) {
      errno = EIO;
      return -1;
    }
    for (int i = 0; i < 4; ++i) {
      const uint8_t* entry = sector + 446 + 16 * i;
      uint64_t count = uint64_t(entry[12]) | uint64_t(entry[13]) << 8 | uint64_t(entry[14]) << 16 |
                       uint64_t(entry[15]) << 24;
      std::string partition = host(disk + std::to_string(i + 1));
      struct stat status;
      bool exists = ::stat(partition.c_str(), &status) == 0;
      if (entry[4] == 0 || count == 0) {
        if (exists)
          ::unlink(partition.c_str());
        continue;
      }
      if (exists && uint64_t(status.st_size) == count * 512)
        continue;
      ::unlink(partition.c_str());
      int part = ::open(partition.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (part < 0 || ::ftruncate(part, off_t(count * 512)) != 0) {
        if (part >= 0)
          ::close(part);
        return -1;
      }
      ::close(part);
    }
    return 0;
  }

  std::string root_;
  std::vector<Mount> mounts_;
  std::map<int, std::string> devices_;
};
