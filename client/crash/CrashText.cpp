// Reading the crash text and taking the crash run's lock.
#include "client/crash/CrashText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Debug.h"

string readCrashText(string const& path) {
  string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return text;
  unsigned lines = 0;
  string line;
  int c;
  bool open = false;  // a line has started and not ended
  while (lines < crashTextLineLimit && (c = std::fgetc(f)) != EOF) {
    open = true;
    if (c != '\n') {
      line.push_back(char(c));
      continue;
    }
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    text += line;
    text += "\r\n";
    line.clear();
    open = false;
    ++lines;
  }
  if (open && lines < crashTextLineLimit) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    text += line;
    text += "\r\n";
  }
  std::fclose(f);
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
