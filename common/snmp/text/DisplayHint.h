// MIB display hints: the text of an octet string shaped by an octet-format hint ("1d.1d.1d.1d",
// "255a", "*1x:"), and of an integer by an integer hint ("x", "d-2"). Runtime only; never reads
// past the hint or the octets.
#pragma once

#include <cstdint>

#include "runtime/String.h"

// Specifications are read from the hint's left; when it is used up the last one applies again
// until the octets end. A "*" takes the next octet as a repeat count for its specification, with
// the separator between repetitions and the terminator, when there is one, after them. Formats d,
// x, o and b show up to the first four octets of an item as one big-endian number, a and t the
// octets as they are; a separator never ends the text. No hint shows the octets as text.
string formatOctetsByHint(string const& hint, unsigned char const* octets, unsigned length);
// "b", "o", "x" choose the base; "d-n" shows n decimal places (n from 1 to 9). isSigned shows a
// value with the top bit set as a negative number.
string formatIntegerByHint(string const& hint, uint32_t value, bool isSigned);
