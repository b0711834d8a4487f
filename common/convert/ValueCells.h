// The 32-bit cells that number, time, address and enumeration values are kept in, read the same
// way by every convertor file (the files of a library share unity batches, so one copy).
#pragma once

#include <cstdint>

namespace convert_cells {

inline uint32_t u32(void const* value, unsigned index = 0) {
  return static_cast<uint32_t const*>(value)[index];
}

}  // namespace convert_cells
