// Console output of the installer: plain lines written straight to descriptor 1 through the
// system layer, unbuffered, so that nothing is lost when the machine reboots right after.
#pragma once

#include <cstddef>

namespace installer {

// Writes the whole text, retrying short and interrupted writes. Async-signal-safe.
void consoleWrite(const char* text);
void consoleWrite(const char* data, size_t length);

// printf-style; lines longer than 1023 bytes are cut. Not for signal handlers.
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Character 7, written at once.
void consoleBell();

}  // namespace installer
