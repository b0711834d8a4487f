// Appending to the transport's byte buffers. A runtime byte vector grows to exactly the size
// asked for, so a buffer filled by many small appends would be moved to a new block on every
// one; these buffers grow by doubling instead.
#pragma once

#include "runtime/Vector.h"

namespace ob {

inline void appendBytes(vector<unsigned char>& buffer, unsigned char const* data, unsigned length) {
  unsigned need = buffer.size() + length;
  if (need > buffer.capacity())
    buffer.reserve(need > 2 * buffer.capacity() ? need : 2 * buffer.capacity());
  buffer.insert(buffer.end(), data, data + length);
}

}  // namespace ob
