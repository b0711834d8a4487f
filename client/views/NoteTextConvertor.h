// The text of a note: its limit counts characters (code points), not the bytes of their UTF-8
// form, so that a note in a script of two-byte letters may be as long as one in ASCII.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"
#include "runtime/String.h"

// The number of code points of the UTF-8 text (a malformed run counts as one, as the decoder reads it).
uint32_t countCodePoints(string const& text);

// A new convertor (count 0) over a `string` whose code point count lies in [minimum, maximum].
[[nodiscard]] IConvertor* newCodePointTextConvertor(uint32_t minimum, uint32_t maximum);
