// The fields of a note: its text, whose limit counts characters (code points), not the bytes of
// their UTF-8 form, so that a note in a script of two-byte letters may be as long as one in
// ASCII; and the time it was added, edited on the server's wall clock.
#pragma once

#include <cstdint>

#include "common/object/IConvertor.h"
#include "runtime/String.h"

// The number of code points of the UTF-8 text (a malformed run counts as one, as the decoder reads it).
uint32_t countCodePoints(string const& text);

// A new convertor (count 0) over a `string` whose code point count lies in [minimum, maximum].
[[nodiscard]] IConvertor* newCodePointTextConvertor(uint32_t minimum, uint32_t maximum);

class IServerSettings;

// A new convertor (count 0) over a u32 UTC time edited as a whole date and time on the server's
// wall clock ("Dec/20/1981 01:05:31" or "12/20/1981 01:05:31"); a text that is no such date is
// refused. The server settings must not be null.
[[nodiscard]] IConvertor* newServerDateTimeEditConvertor(IServerSettings* settings);
