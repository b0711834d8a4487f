// Reading and writing the views file.
#include "client/main/ViewsFile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files/FileTool.h"
#include "runtime/Ostream.h"
#include "runtime/Vector.h"

namespace {

bool failBeforeRename = false;

string directoryOf(string const& path) {
  unsigned slash = path.rfind('/');
  return slash == string::npos ? string(".") : path.substr(0, slash);
}

bool writeAll(int fd, unsigned char const* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

string viewsFilePath() {
  return dataDirectory() + "zorv.viw";
}

OldMessage readViewsFile(string const& path) {
  OldMessage views;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return views;
  vector<unsigned char> bytes;
  unsigned char block[1024];
  bool failed = false;
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      failed = true;
    if (n <= 0)
      break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  if (failed || bytes.empty())
    return views;
  OldMessage parsed;
  if (!parsed.unflattenCompact(bytes.data(), uint32_t(bytes.size()))) {
    // Kept for whoever wants it back; the next save writes a fresh file beside it.
    string bad = path + ".bad";
    if (::rename(path.c_str(), bad.c_str()) == 0)
      cout << "WARNING: the views file does not parse; kept as " << bad << endl;
    else
      cout << "WARNING: the views file does not parse and cannot be moved aside: " << strerror(errno) << endl;
    return views;
  }
  return parsed;
}

bool writeViewsFile(string const& path, OldMessage const& views) {
  string directory = directoryOf(path);
  // The views may hold what the user would rather keep to themselves.
  ::chmod(directory.c_str(), 0700);
  string temporary = path + ".new";
  // A temporary file left by a run that stopped half way is ours: it goes.
  ::unlink(temporary.c_str());
  int fd = createPrivateFile(temporary);
  if (fd < 0) {
    cout << "ERROR: cannot write the views file " << temporary << ": " << strerror(errno) << endl;
    return false;
  }
  string flat = views.flattenCompact();
  bool written =
      writeAll(fd, reinterpret_cast<unsigned char const*>(flat.data()), flat.size()) && ::fsync(fd) == 0;
  int error = errno;
  written = ::close(fd) == 0 && written;
  if (!written || failBeforeRename) {
    cout << "ERROR: cannot write the views file " << temporary << ": "
         << strerror(failBeforeRename ? EIO : error) << endl;
    ::unlink(temporary.c_str());
    return false;
  }
  // The previous file stays as the backup; the new one replaces it in one step.
  string backup = path + ".bak";
  if (::access(path.c_str(), F_OK) == 0) {
    ::unlink(backup.c_str());
    if (::link(path.c_str(), backup.c_str()) != 0)
      cout << "WARNING: cannot keep " << backup << ": " << strerror(errno) << endl;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    cout << "ERROR: cannot replace the views file " << path << ": " << strerror(errno) << endl;
    ::unlink(temporary.c_str());
    return false;
  }
  if (int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void failViewsWriteBeforeRenameForTesting(bool on) {
  failBeforeRename = on;
}
