// ext2format: lays an ext2 or ext3 file system into an image file with the installer's own
// formatter, for people and for outside checks. It refuses anything but a regular file.
#include "installer/ext2/Ext2Formatter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void usage() {
  fprintf(stderr,
          "usage: ext2format [--ext3] [--label TEXT] [--size BYTES[K|M|G|T]] [--offset BYTES] FILE\n"
          "  Formats FILE (a regular file) as ext2, or ext3 with --ext3.\n"
          "  --size     creates FILE if missing and sets its size (sparse); a larger existing\n"
          "             file is refused. Without it the file's own size is used.\n"
          "  --offset   places the file system that many bytes into FILE.\n");
}

// Accepts a decimal count with an optional binary suffix.
bool parseSize(const char* text, uint64_t& out) {
  errno = 0;
  char* end = nullptr;
  unsigned long long value = strtoull(text, &end, 10);
  if (errno || end == text || text[0] == '-')
    return false;
  int shift = 0;
  switch (*end) {
    case 0:
      break;
    case 'K':
    case 'k':
      shift = 10;
      break;
    case 'M':
    case 'm':
      shift = 20;
      break;
    case 'G':
    case 'g':
      shift = 30;
      break;
    case 'T':
    case 't':
      shift = 40;
      break;
    default:
      return false;
  }
  if (*end && end[1])
    return false;
  if (shift && value > (~0ull >> shift))
    return false;
  out = uint64_t(value) << shift;
  return true;
}

// Opens path for writing only if it is a regular file: the path is pinned with O_PATH first and
// checked, so the descriptor written to is the inode that was checked, never a device.
int openImage(const char* path, bool create) {
  if (create) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST) {
      fprintf(stderr, "ext2format: %s: %s\n", path, strerror(errno));
      return -1;
    }
  }
  int pinned = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pinned < 0) {
    fprintf(stderr, "ext2format: %s: %s\n", path, strerror(errno));
    return -1;
  }
  struct stat st {};
  if (fstat(pinned, &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(stderr, "ext2format: %s: not a regular file; only image files are formatted\n", path);
    close(pinned);
    return -1;
  }
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", pinned);
  int fd = open(self, O_WRONLY | O_CLOEXEC);
  int saved = errno;
  close(pinned);
  if (fd < 0)
    fprintf(stderr, "ext2format: %s: %s\n", path, strerror(saved));
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  bool journal = false;
  const char* label = "";
  const char* path = nullptr;
  uint64_t size = 0, offset = 0;
  bool haveSize = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    bool hasValue = i + 1 < argc;
    if (strcmp(a, "--ext3") == 0) {
      journal = true;
    } else if (strcmp(a, "--label") == 0 && hasValue) {
      label = argv[++i];
    } else if (strcmp(a, "--size") == 0 && hasValue) {
      if (!parseSize(argv[++i], size)) {
        fprintf(stderr, "ext2format: bad size \"%s\"\n", argv[i]);
        return 2;
      }
      haveSize = true;
    } else if (strcmp(a, "--offset") == 0 && hasValue) {
      if (!parseSize(argv[++i], offset)) {
        fprintf(stderr, "ext2format: bad offset \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      usage();
      return 0;
    } else if (a[0] != '-' && !path) {
      path = a;
    } else {
      usage();
      return 2;
    }
  }
  if (!path) {
    usage();
    return 2;
  }

  int fd = openImage(path, haveSize);
  if (fd < 0)
    return 1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(stderr, "ext2format: %s: not a regular file\n", path);
    close(fd);
    return 1;
  }
  if (haveSize && offset <= UINT64_MAX - size && uint64_t(st.st_size) > offset + size) {
    // Cutting an existing image would destroy whatever lies past the new end.
    fprintf(stderr, "ext2format: %s: is %llu bytes, more than --size leaves; not shrinking it\n", path,
            static_cast<unsigned long long>(st.st_size));
    close(fd);
    return 1;
  }
  if (haveSize) {
    if (offset > UINT64_MAX - size || ftruncate(fd, off_t(offset + size)) != 0) {
      fprintf(stderr, "ext2format: %s: cannot set the size: %s\n", path, strerror(errno));
      close(fd);
      return 1;
    }
  } else {
    size = uint64_t(st.st_size) > offset ? uint64_t(st.st_size) - offset : 0;
  }

  Ext2Formatter formatter(fd, size, label, offset, journal);
  // Small file systems get no journal; the output says what is made, not what was asked for.
  const bool madeJournal = formatter.geometry().journalBlocks != 0;
  if (journal && !madeJournal)
    fprintf(stderr, "ext2format: %s: too small for an ext3 journal (64 MiB at least); making ext2\n", path);
  const char* what = madeJournal ? "Formatting ext3" : "Formatting ext2";
  int last = -2;
  for (;;) {
    int progress = formatter.step();
    if (progress < 0) {
      printf("\n");
      fprintf(stderr, "ext2format: failed formatting %s\n", path);
      return 1;
    }
    if (progress == 101) {
      printf("\r%s 100%%\n", what);
      return 0;
    }
    if (progress != last) {
      printf("\r%s %d%%", what, progress);
      fflush(stdout);
      last = progress;
    }
  }
}
