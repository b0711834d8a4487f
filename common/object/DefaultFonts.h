// The three process-wide default font records of map, chart and report fields.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

// The 60-byte font record of default 'A', 'B' or 'C': height, width, escapement, orientation and
// weight as signed 32-bit little-endian values, eight option bytes (character set the fourth),
// then the face name NUL-padded to 32 bytes. Any other letter gives an empty vector.
vector<uint8_t> defaultFont(char which);
