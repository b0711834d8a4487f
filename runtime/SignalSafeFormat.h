// Number and text formatting for code that may run inside a signal handler (the crash report):
// no allocation, no locks, no locale, which the printf family does not promise.
#pragma once

#include <cstdint>

// Widths pad with leading zeros as printf's "%0*" does (a minus sign counts in the width); a width
// past maxFormatWidth counts as maxFormatWidth. Each writes the text and a NUL into `out`, which
// needs room for the longer of the width and the digits (20, or a sign and 19), plus the NUL, and
// answers the text's length.
constexpr unsigned maxFormatWidth = 64;
constexpr unsigned formatRoom = maxFormatWidth + 1;

unsigned formatUnsigned(char* out, uint64_t value, unsigned width = 0);  // "%0*llu"
unsigned formatSigned(char* out, int64_t value, unsigned width = 0);     // "%0*lld"
unsigned formatHex(char* out, uint64_t value, unsigned width = 0);       // "%0*llx"

// Copies `text` into `out` (`room` bytes, at least 1) cut to what fits with a NUL; answers the
// length copied (snprintf's "%s" answers the uncut length instead).
unsigned copyText(char* out, unsigned room, char const* text);
