// Keeping the old configuration (see ConfigKeeping.h).
#include "installer/disk/ConfigKeeping.h"

#include "installer/disk/ConfigRecord.h"
#include "installer/disk/Progress.h"
#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace installer {

namespace {

// Saves the old configuration tree and package states in memory and later recreates the tree from
// there. keepOldConfiguration picks the store, fills and closes the buffer, then records the
// package states in the context. writeBackConfig walks that buffer twice: once to create entries
// and write contents, then through restoreDirectoryTimes for the directory times. When
// keepOldConfiguration answers false the buffer has been emptied, whereas a missing store gives
// true with the buffer untouched.
constexpr const char* packageDatabase = "/flash/var/pdb";

bool canOpen(const char* path) {
  int fd = sys::os().open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return false;
  (void)sys::os().close(fd);
  return true;
}

// Whether the file's first line (at most 15 characters) begins with "user".
bool disabledByUser(const char* path) {
  sys::ISystem& os = sys::os();
  int fd = os.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return false;
  char line[16];
  size_t length = 0;
  while (length < sizeof line - 1) {
    ssize_t got = os.read(fd, line + length, sizeof line - 1 - length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    length += static_cast<size_t>(got);
  }
  (void)os.close(fd);
  line[length] = '\0';
  return std::strncmp(line, "user", 4) == 0;
}

// A directory's times change with every entry made in it, so they are set once everything below
// it has been written.
void restoreDirectoryTimes(ConfigBuffer& buffer) {
  buffer.rewind();
  while (!buffer.atEnd()) {
    const char* path = buffer.takeString();
    uint8_t raw[configRecordSize];
    if (!path || !buffer.takeBytes(raw, sizeof raw))
      return;
    ConfigRecord record = ConfigRecord::decode(raw);
    // Content sits between a file's record and the next path, so it has to be passed over to stay
    // in step with the stream.
    if (S_ISREG(record.mode) && !buffer.skip(record.size))
      return;
    if (S_ISDIR(record.mode)) {
      struct utimbuf times = {record.accessTime, record.modifyTime};
      (void)sys::os().utime(path, &times);
    }
  }
}

}  // namespace

void readPackageStates(PackageStateSet& states) {
  sys::ISystem& os = sys::os();
  states.clear();
  DIR* directory = os.opendir(packageDatabase);
  if (!directory)
    return;
  while (struct dirent* entry = os.readdir(directory)) {
    const char* name = entry->d_name;
    if (name[0] == '.')
      continue;
    char path[512];
    if (std::snprintf(path, sizeof path, "%s/%s/enabled", packageDatabase, name) >= int(sizeof path))
      continue;
    // The enabled file wins: disabled is looked at only when enabled cannot be opened. A package
    // with neither, or whose disabled file does not begin with "user", is not listed.
    if (canOpen(path)) {
      states.insert(PackageState{string(name), false});
      continue;
    }
    std::snprintf(path, sizeof path, "%s/%s/disabled", packageDatabase, name);
    if (disabledByUser(path))
      states.insert(PackageState{string(name), true});
  }
  (void)os.closedir(directory);
}

bool keepOldConfiguration(InstallContext& context, ConfigBuffer& buffer) {
  sys::ISystem& os = sys::os();
  struct stat status;
  const char* source = nullptr;
  if (os.stat("/flash/oblu/store", &status) == 0)
    source = "/flash/oblu/store";
  else if (os.lstat("/flash/rw/store", &status) == 0)
    source = "/flash/rw/store";
  if (!source)
    return true;

  printProgress("Reading old configuration...");
  const bool started = buffer.start();
  const bool kept = started && buffer.readConfigTree(source);
  const ConfigBuffer::Failure failure = started ? buffer.failure() : ConfigBuffer::Failure::memory;
  if (kept)
    buffer.close();
  stopProgressDots();
  if (!kept) {
    // Going on would repartition the disk that still holds the configuration the user asked
    // to keep: the installation stops here, with the disk as it was.
    if (failure == ConfigBuffer::Failure::tooLarge)
      consolePrint("ERROR: couldn't keep config - it is larger than %u MiB; the disk was not changed\n",
                   unsigned(buffer.maxBytes() >> 20));
    else
      consoleWrite("ERROR: couldn't keep config - not enough memory; the disk was not changed\n");
    buffer.clear();
    return false;
  }
  for (const ConfigBuffer::Skipped& entry : buffer.skipped()) {
    const char* shown = entry.path.c_str();
    // Drops /flash but keeps the slash after it: /flash/rw/store/a is shown as /rw/store/a.
    if (std::strncmp(shown, "/flash/", 7) == 0)
      shown += 6;
    consolePrint("WARNING: couldn't keep %s: %s\n", shown, entry.reason.c_str());
  }
  readPackageStates(context.previousPackageStates);
  return true;
}

bool writeBackConfig(ConfigBuffer& buffer) {
  sys::ISystem& os = sys::os();
  // A buffer that was never started has no first block and also answers false, so a caller with
  // nothing kept has to test empty() first.
  if (!buffer.hasMagic())
    return false;
  while (!buffer.atEnd()) {
    // Points into the chain, so it stays usable while the record and content behind it are read.
    const char* path = buffer.takeString();
    uint8_t raw[configRecordSize];
    if (!path || !buffer.takeBytes(raw, sizeof raw))
      return false;
    ConfigRecord record = ConfigRecord::decode(raw);
    struct utimbuf times = {record.accessTime, record.modifyTime};
    mode_t permissions = record.mode & 07777;
    if (S_ISREG(record.mode)) {
      // Created with access for the owner alone; the recorded permissions are applied only after
      // content and owner.
      int fd = os.open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
      if (fd < 0)
        return false;
      bool ok = buffer.copyContent(fd, record.size);
      // The owner before the mode: a change of owner clears the set-id bits.
      (void)os.fchown(fd, record.owner, record.group);
      (void)os.fchmod(fd, permissions);
      (void)os.close(fd);
      // Tested after the close so that the descriptor is released on failure too. The times come
      // last, since writing would change them.
      if (!ok)
        return false;
      (void)os.utime(path, &times);
    } else if (S_ISDIR(record.mode)) {
      // A directory precedes its entries in the stream, so its parent has been made by now; only
      // the store's own parent must exist beforehand. A directory that is already there makes the
      // whole write-back fail.
      if (os.mkdir(path, 0700) != 0)
        return false;
      (void)os.chown(path, record.owner, record.group);
      (void)os.chmod(path, permissions);
    }
  }
  restoreDirectoryTimes(buffer);
  return true;
}

}  // namespace installer
