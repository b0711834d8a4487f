// Fuzz entry for the field table: operation sequences (inserts of ordinary keys and of keys that
// crowd a few homes, lookups, erasures, copies, adopted and prepared layouts), the slot array
// checked against plain linear probing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "message/fuzz/FuzzInput.h"
#include "message/tests/FieldTableReference.h"

using namespace ob;

namespace {

using In = FuzzInput;

// Keys below DELETED only: the table holds field keys, which never reach the two markers.
uint32_t keyFrom(In& in, uint32_t capacity) {
  uint8_t how = in.u8();
  uint32_t m = in.u16();
  switch (how % 4) {
    case 0:
      return m;  // ordinary, small enough to repeat
    case 1: {
      uint32_t step = 11u << (how >> 2) % 17;  // a shared home at every capacity up to step
      return step * (m % (0xFFFF0000u / step)) + (how >> 6);
    }
    case 2:
      return (how >> 2) % 8 + capacity * (m % (0xFFFF0000u / capacity));  // a home shared now
    default: {
      uint32_t key = m << 16 | in.u16();
      return key < FieldTable::DELETED ? key : key - 2;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  In in{data, size};
  // Slots a step touched, and the whole arrays as often as that stays linear in the steps.
  test::FieldTableRun run(false);
  uint32_t value = 1;
  while (in.n) {
    uint8_t op = in.u8();
    bool ok = true;
    switch (op % 8) {
      case 0:
      case 1:
        ok = run.insert(keyFrom(in, run.capacity()), value++);
        break;
      case 2: {
        // A burst of keys on one shared home, the way a peer's record crowds the table.
        uint32_t count = in.u8() + 1, home = in.u8() % 16, capacity = run.capacity();
        for (uint32_t i = 0; i < count && ok; ++i)
          ok = run.insert(home + capacity * ((in.u16() + i * 7919) % (0xFFFF0000u / capacity)), value++);
        break;
      }
      case 3:
        ok = run.find(keyFrom(in, run.capacity()));
        break;
      case 4:
        ok = run.erase(keyFrom(in, run.capacity()));
        break;
      case 5:
        ok = run.copy();
        break;
      case 6:
        ok = run.adopt(in.u8() % 2 ? in.u16() % 4000 : 0);
        break;
      default:
        ok = run.prepare(in.u8());
        break;
    }
    if (!ok) {
      std::fprintf(stderr, "field table left plain probing: %s\n", run.why().c_str());
      std::abort();
    }
  }
  if (!run.finish()) {
    std::fprintf(stderr, "field table left plain probing: %s\n", run.why().c_str());
    std::abort();
  }
  return 0;
}
