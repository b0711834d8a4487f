// Text from one code page to another through UTF-16 with the system conversion calls: system
// code page to UTF-8 and back, and UTF-8 to UTF-8, which gives the text with every invalid
// sequence replaced (the drawing code cleans text this way before the font engine sees it).
#pragma once

#include <cstdint>

#include "runtime/String.h"

// The empty text for the empty text (without a system call) and for any failing conversion.
string recodeText(string const& text, uint32_t fromCodePage, uint32_t toCodePage);
