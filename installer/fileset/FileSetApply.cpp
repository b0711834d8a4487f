// Applying a file set, and the copy that stands in for a rename across file systems.
#include "installer/fileset/FileSet.h"
#include "installer/util/FdIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

// Shared by every copy of the process, so that consecutive copies turn one spinner.
unsigned spinnerIndex = 0;
clock_t spinnerReference = 0;

void spin(bool first) {
  static const char shapes[] = {'|', '/', '-', '\\'};
  const clock_t now = times(nullptr);
  if (first) {
    putchar(shapes[spinnerIndex++ % 4]);
    spinnerReference = now;
  } else if (now - spinnerReference >= 21) {
    putchar('\b');
    putchar(shapes[spinnerIndex++ % 4]);
    spinnerReference += 20;
  } else {
    return;
  }
  fflush(stdout);
}

// A directory marked for deletion: its entries go (one level, dot-files kept), then the
// directory itself when that left it empty.
void removeDirectory(const string& path) {
  if (DIR* dir = opendir(path.c_str())) {
    while (const struct dirent* item = readdir(dir)) {
      if (item->d_name[0] == '.')
        continue;
      string child(path);
      child += "/";
      child += item->d_name;
      unlink(child.c_str());
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

void moveInto(const string& target, const string& source, bool spinner, bool temporary) {
  makeDirs(dirName(target));
  if (rename(source.c_str(), target.c_str()) == 0)
    return;
  if (errno == EXDEV) {
    // A temporary copied across file systems is spent: left behind, every one placed in the
    // RAM root (each empty file, each file the target had no room for) would stay in memory.
    if (copyWithSpinner(source.c_str(), target.c_str(), spinner) && temporary)
      unlink(source.c_str());
    return;
  }
  perror("rename");
}

bool isMove(int code) {
  return code == FILE_MOVE || code == FILE_MOVE_TEMP;
}

}  // namespace

bool copyWithSpinner(const char* source, const char* target, bool spinner) {
  struct stat status;
  if (stat(source, &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 07777);
  if (out < 0)
    return false;
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    close(out);
    return false;
  }
  // An existing target keeps its mode through O_CREAT: give it the source's bits.
  (void)fchmod(out, status.st_mode & 07777);
  static char block[16384];
  bool ok = true;
  for (bool first = true;; first = false) {
    const ssize_t n = readRetrying(in, block, sizeof block);
    if (n == 0)
      break;
    if (n < 0 || !writeAll(out, block, size_t(n))) {
      ok = false;
      break;
    }
    if (spinner)
      spin(first);
  }
  close(in);
  if (close(out) != 0)
    ok = false;
  return ok;
}

void applyFileSet(FileSet& set, const char* firstPath, bool spinner) {
  if (firstPath) {
    const string first(firstPath);
    FileAction* action = set.entries.get(first);
    if (action && isMove(action->code)) {
      makeDirs(dirName(first));
      if (rename(action->text.c_str(), firstPath) == 0)
        set.entries.erase(first);
    }
  }
  for (auto& entry : set.entries) {
    const string& target = entry.key;
    if (entry.value.code == FILE_DELETE) {
      if (unlink(target.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) {
        struct stat status;
        if (lstat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
          removeDirectory(target);
      }
    } else if (entry.value.code == FILE_SYMLINK) {
      makeDirs(dirName(target));
      unlink(target.c_str());
      if (symlink(entry.value.text.c_str(), target.c_str()) != 0)
        perror("symlink");
    }
  }
  for (auto& entry : set.entries)
    if (isMove(entry.value.code))
      moveInto(entry.key, entry.value.text, spinner, entry.value.code == FILE_MOVE_TEMP);
}
