// The small console routines of the installer's text screens: text attributes, the yes/no
// question, centred and word-wrapped lines and the banner of an installation mode. Output goes
// to the console through Console.h; input is read from descriptor 0 through the system layer.
#pragma once

#include "installer/init/InstallContext.h"

#include <cstddef>

namespace installer {

constexpr unsigned kScreenColumns = 80;
constexpr unsigned kWrapColumns = 77;

// One key from the console; false at end of input or on a failed read (EINTR is retried).
[[nodiscard]] bool readKey(char& key);

// Resets the attributes, then sets those of the flags: 1 underline, 2 reverse, 4 blink, 8 bold.
void setTextAttributes(unsigned flags);

// "TEXT [y/n]:" then one key at a time until y or n (any case); other keys ring the bell. End
// of input answers no.
[[nodiscard]] bool promptYesNo(const char* text);

// The bytes and a line end, preceded with centring by enough spaces to centre them on 80 columns.
void printCentered(const char* text, size_t length, bool centre);

// Word-wrapped at 77 columns: a line is printed before a word that would pass that width. A word
// longer than a line stands alone on its own (wider) line. Spaces and line feeds separate words.
void printWrapped(const char* text);

// Raw console, cursor hidden, screen cleared, the welcome line with the mode text; "plovenic" to
// the front-panel display when there is one.
void printBanner(InstallContext& context, const char* modeText);

}  // namespace installer
