// Font records (FontRecord.h).
#include "drawing/FontRecord.h"

#include <cstring>

#include "drawing/TextOps.h"
#include "runtime/ByteOrder.h"

// Copies the stored bytes into a zeroed 60-byte buffer first, so the fixed offsets below stay in
// bounds whatever length was stored.
FontRecord FontRecord::read(vector<uint8_t> const& bytes) {
  uint8_t padded[size] = {};
  if (!bytes.empty())
    std::memcpy(padded, bytes.data(), bytes.size() < size ? bytes.size() : size);
  FontRecord record;
  record.height = int32_t(loadLe32(padded));
  record.weight = int32_t(loadLe32(padded + 16));
  record.italic = padded[20] != 0;
  char const* name = reinterpret_cast<char const*>(padded + 28);
  // A name that fills its 32 bytes has no NUL; the cap ends it at byte 60.
  record.faceName = cleanText(string(name, unsigned(strnlen(name, 32))));
  return record;
}

vector<uint8_t> FontRecord::make(int32_t height, int32_t weight, bool italic, char const* faceName) {
  vector<uint8_t> bytes(size, uint8_t(0));
  storeLe32(bytes.data(), uint32_t(height));
  storeLe32(bytes.data() + 16, uint32_t(weight));
  bytes[20] = italic ? 1 : 0;
  // At most 31 bytes go in, so byte 59 stays 0 and ends even a cut name.
  std::memcpy(bytes.data() + 28, faceName, strnlen(faceName, 31));
  return bytes;
}
