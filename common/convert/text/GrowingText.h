// Appending to a runtime string piece by piece when the whole may grow long (texts made from
// outside input): the capacity is at least doubled each time it runs out.
#pragma once

#include <cstddef>

#include "runtime/String.h"

// The runtime's string grows by a few bytes at a time and leaves the rest to realloc; where
// realloc moves the block (always, under the address sanitizer), appending a long text piece by
// piece would copy it over and over.
inline void appendGrowing(string& out, char const* text, size_t n) {
  size_t need = size_t(out.size()) + n;
  if (out.capacity() < need) {
    size_t twice = size_t(out.capacity()) * 2;
    out.reserve(unsigned(need > twice ? need : twice));
  }
  out.append(text, unsigned(n));
}

inline void appendGrowing(string& out, char c) {
  appendGrowing(out, &c, 1);
}
