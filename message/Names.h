// Names of field ids and values for the text dump of a message.
#pragma once

#include <cstdint>

#include "runtime/String.h"

namespace ob {

// The name of a field key ("STD_ID", "zorv::5", "131072::5"); only the low 24 bits count.
string fieldName(uint32_t key);
// Writes the same into out (at least 32 bytes), NUL-terminated; returns the length.
unsigned fieldName(uint32_t key, char* out);
// The text of a u32 value of a field: the value's name for SYS_TYPE, SYS_STATUS, SYS_DREASON,
// SYS_CMD and SYS_ERRNO, else "<decimal> 0x<hex> <dotted IPv4>". At most 79 characters.
string valueText(uint32_t key, uint32_t value);
unsigned valueText(uint32_t key, uint32_t value, char* out);  // out: at least 80 bytes

}  // namespace ob
