// The 60-byte font record that server objects store (the layout of a Windows LOGFONTA, little
// endian): height, width, escapement, orientation, weight, eight option bytes (italic first),
// then a 32-byte NUL-terminated face name. Only height, weight, italic and the name are read.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

struct FontRecord {
  static constexpr unsigned size = 60;

  // Its absolute value is the pixel size.
  int32_t height = 0;
  int32_t weight = 0;
  bool italic = false;
  // Up to the first NUL of its 32 bytes, ill-formed UTF-8 replaced.
  string faceName;

  // A shorter stored value reads as if padded with zero bytes; bytes past 60 are ignored.
  static FontRecord read(vector<uint8_t> const& bytes);
  // The 60 bytes of a record with these values (every other field 0); a longer name is cut.
  static vector<uint8_t> make(int32_t height, int32_t weight, bool italic, char const* faceName);
};
