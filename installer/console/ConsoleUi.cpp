// The console routines (see ConsoleUi.h).
#include "installer/console/ConsoleUi.h"

#include "base/Version.h"
#include "installer/init/Console.h"
#include "installer/init/Startup.h"
#include "installer/init/Tty.h"
#include "installer/sys/System.h"
#include "runtime/String.h"

#include <cerrno>
#include <cstring>

namespace installer {

namespace {

// Writes the installer's text screens as plain text and ANSI escape sequences, and reads the
// answers one byte at a time. The yes/no question loops over the key reader, and word wrapping
// hands each finished line to the line printer without centring. The banner also relies on a
// terminal state and a display descriptor set up elsewhere, and skips whichever is absent.
bool isSeparator(char c) {
  return c == ' ' || c == '\n';
}

}  // namespace

// Gives one byte, not one key press: an arrow key takes several calls, as packageMenu does for ESC
// [ A.
bool readKey(char& key) {
  for (;;) {
    const ssize_t n = sys::os().read(0, &key, 1);
    if (n == 1)
      return true;
    if (n < 0 && errno == EINTR)
      continue;
    return false;
  }
}

// Flags add up: 10 gives reverse and bold, 0 only resets.
void setTextAttributes(unsigned flags) {
  consoleWrite("\033[m");
  if (flags & 1)
    consoleWrite("\033[4m");
  if (flags & 2)
    consoleWrite("\033[7m");
  if (flags & 4)
    consoleWrite("\033[5m");
  if (flags & 8)
    consoleWrite("\033[1m");
}

bool promptYesNo(const char* text) {
  consolePrint("%s [y/n]:", text);
  for (char key; readKey(key);) {
    if (key == 'y' || key == 'Y') {
      consoleWrite("y\n");
      return true;
    }
    if (key == 'n' || key == 'N') {
      consoleWrite("n\n");
      return false;
    }
    consoleBell();
  }
  return false;
}

void printCentered(const char* text, size_t length, bool centre) {
  // A length of 31 gets 24 spaces. The test also keeps the unsigned subtraction from wrapping for
  // longer text.
  if (centre && length < kScreenColumns) {
    const string padding(unsigned((kScreenColumns - length) / 2), ' ');
    consoleWrite(padding.data(), padding.size());
  }
  consoleWrite(text, length);
  consoleWrite("\n", 1);
}

void printWrapped(const char* text) {
  // A growing line: a word of any length is kept whole.
  string line;
  const char* p = text;
  while (*p) {
    if (isSeparator(*p)) {
      ++p;
      continue;
    }
    const char* word = p;
    while (*p && !isSeparator(*p))
      ++p;
    const size_t wordLength = size_t(p - word);
    // The size includes the space after the last word: at 70, a word of 7 still fits and one of 8
    // starts a new line.
    if (line.size() + wordLength > kWrapColumns) {
      printCentered(line.data(), line.size(), false);
      line.clear();
    }
    line.append(word, unsigned(wordLength));
    line += ' ';
  }
  printCentered(line.data(), line.size(), false);
}

void printBanner(InstallContext&, const char* modeText) {
  if (ttyState)
    setRawTty(*ttyState);
  consoleWrite("\033[?25l");
  consoleWrite("\033[2J\033[H");
  consolePrint("Welcome to Velkaris Router Software %s %s\n", modeText, programVersion);
  consoleWrite("Press Ctrl-Alt-Delete to abort\n");
  // The result is dropped, so a failing display does not stop the installation.
  if (lcdDescriptor >= 0)
    (void)sys::os().write(lcdDescriptor, "plovenic", 8);
}

}  // namespace installer
