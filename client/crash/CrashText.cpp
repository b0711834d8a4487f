// Reading the newest crash text, keeping the older ones apart, and taking the crash run's lock.
#include "client/crash/CrashText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Debug.h"

namespace {

// The end of the file at path, at most crashFileReadLimit bytes; false when it cannot be read.
bool readCrashFile(string const& path, string& raw) {
  raw.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > off_t(crashFileReadLimit))
    (void)::lseek(fd, st.st_size - off_t(crashFileReadLimit), SEEK_SET);
  char buffer[16384];
  bool ok = true;
  while (raw.size() < crashFileReadLimit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    raw.append(buffer, std::min(unsigned(n), crashFileReadLimit - raw.size()));
  }
  ::close(fd);
  return ok;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the line at `at` opens a report: "<version> <exception> at: <address>", an empty
// line, then the first register line. A log line in a report may look like the first line, not
// like all three.
bool opensReport(string const& raw, unsigned at) {
  unsigned end = raw.find('\n', at);
  if (end == string::npos)
    return false;
  unsigned i = at;
  while (i < end && isDigit(raw[i]))
    ++i;
  if (i == at || i >= end || raw[i] != '.')
    return false;
  unsigned minor = ++i;
  while (i < end && isDigit(raw[i]))
    ++i;
  if (i == minor || i >= end || raw[i] != ' ')
    return false;
  string line = raw.substr(at, end - at);
  if (line.find(" at: ") == string::npos)
    return false;
  unsigned next = end + 1;
  if (next < raw.size() && raw[next] == '\r')
    ++next;
  if (next >= raw.size() || raw[next] != '\n')
    return false;
  return raw.compare(next + 1, 4, "rip=") == 0;
}

// Where the newest report starts: the last line that opens one, else 0.
unsigned newestReportStart(string const& raw) {
  unsigned found = 0;
  for (unsigned at = 0; at < raw.size();) {
    if (opensReport(raw, at))
      found = at;
    unsigned end = raw.find('\n', at);
    if (end == string::npos)
      break;
    at = end + 1;
  }
  return found;
}

// The lines from `from`, each ended by CR LF, up to crashTextLineLimit.
string crlfLines(string const& raw, unsigned from) {
  string text;
  unsigned lines = 0;
  unsigned at = from;
  while (at < raw.size() && lines < crashTextLineLimit) {
    unsigned end = raw.find('\n', at);
    unsigned stop = end == string::npos ? raw.size() : end;
    unsigned length = stop - at;
    if (length > 0 && raw[stop - 1] == '\r')
      --length;
    text.append(raw.c_str() + at, length);
    text += "\r\n";
    ++lines;
    at = stop + 1;
  }
  return text;
}

}  // namespace

string readCrashText(string const& path) {
  string raw;
  if (!readCrashFile(path, raw))
    return string();
  return crlfLines(raw, newestReportStart(raw));
}

string takeCrashText(string const& dataDir) {
  string path = dataDir + "crash.txt";
  string raw;
  if (!readCrashFile(path, raw))
    return string();
  string text = crlfLines(raw, newestReportStart(raw));
  // Older reports are kept apart rather than dropped; nothing is removed that was not kept.
  string oldPath = dataDir + "crash-old.txt";
  int fd = ::open(oldPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool kept = fd >= 0;
  for (unsigned at = 0; kept && at < raw.size();) {
    ssize_t n = ::write(fd, raw.c_str() + at, raw.size() - at);
    if (n < 0 && errno == EINTR)
      continue;
    kept = n > 0;
    at += kept ? unsigned(n) : 0;
  }
  if (fd >= 0)
    kept = ::close(fd) == 0 && kept;
  if (!kept)
    debugLog("cannot keep the crash text in " + oldPath + ": " + getLastErrorText());
  else if (::unlink(path.c_str()) != 0)
    debugLog("cannot remove " + path + ": " + getLastErrorText());
  return text;
}

bool takeCrashLock(string const& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    debugLog("crash lock " + path + ": " + getLastErrorText());
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool busy = errno == EWOULDBLOCK;
    if (!busy)
      debugLog("crash lock " + path + ": " + getLastErrorText());
    close(fd);
    return !busy;
  }
  // The descriptor stays open, and the lock held, until the process ends.
  return true;
}
