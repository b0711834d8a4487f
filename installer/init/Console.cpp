// Console output through the system layer (see Console.h).
#include "installer/init/Console.h"

#include "installer/sys/System.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace installer {

// Sends text to descriptor 1, looping until every byte is out; string, formatted and bell output
// all end in this loop. An interrupted write is retried, but another error or a zero return drops
// the rest, and callers are not told.
void consoleWrite(const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = sys::os().write(1, data, length);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return;  // nowhere left to report a console failure
    }
    if (written == 0)
      return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void consoleWrite(const char* text) {
  consoleWrite(text, std::strlen(text));
}

void consolePrint(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0)
    return;
  // vsnprintf returns the uncut length: for 2000, only the 1023 bytes stored in the buffer are
  // written.
  consoleWrite(line,
               static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
}

void consoleBell() {
  consoleWrite("\a", 1);
}

}  // namespace installer
