// Fuzz target: blocks of packed outage rows as a server sends them: every whole row is read, a
// short tail is refused without a read past the block, and each row packs back to its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/db/OutageRow.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  // An exact-size copy, so that any read past the block is an ASan report.
  uint32_t n = uint32_t(size);
  std::unique_ptr<uint8_t[]> block(new uint8_t[n ? n : 1]);
  if (n)
    std::memcpy(block.get(), data, n);
  uint32_t rows = wholeOutageRows(n);
  for (uint32_t i = 0; i < rows; ++i) {
    uint32_t columns[OUTAGE_COLUMNS] = {};
    uint8_t const* row = block.get() + i * OUTAGE_ROW_SIZE;
    if (unpackOutageRow(row, n - i * OUTAGE_ROW_SIZE, columns) != OUTAGE_ROW_SIZE)
      std::abort();
    uint8_t back[OUTAGE_ROW_SIZE];
    if (packOutageRow(columns, back, sizeof back) != OUTAGE_ROW_SIZE ||
        std::memcmp(back, row, OUTAGE_ROW_SIZE) != 0)
      std::abort();
  }
  uint32_t tail = n - rows * OUTAGE_ROW_SIZE;
  uint32_t const before[OUTAGE_COLUMNS] = {1, 2, 3, 4, 5, 6};
  uint32_t columns[OUTAGE_COLUMNS] = {1, 2, 3, 4, 5, 6};
  if (unpackOutageRow(block.get() + rows * OUTAGE_ROW_SIZE, tail, columns) != 0 ||
      std::memcmp(columns, before, sizeof before) != 0)
    std::abort();
  return 0;
}
