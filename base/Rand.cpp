// The seedable rand: the classic linear congruential generator whose high bits make 15-bit
// numbers, one state per thread.
#include "base/Rand.h"

#include <cstdint>

namespace crt {

namespace {

thread_local uint32_t randState = 1;

}  // namespace

int rand() {
  randState = randState * 214013u + 2531011u;
  return int((randState >> 16) & 0x7FFF);
}

void srand(unsigned seed) {
  randState = seed;
}

}  // namespace crt
