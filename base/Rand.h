// The C runtime's pseudo-random numbers as the drawing code expects them: 0 to 32767, the same
// sequence on every platform for a seed, so layouts and chart colours can be replayed in tests.
#pragma once

namespace crt {

// The largest number rand answers; the callers scale by it (glibc's RAND_MAX is 2^31 - 1).
inline constexpr int randMax = 32767;

// The next number of this thread's sequence, 0 to randMax.
int rand();
// Restarts this thread's sequence; a thread that never seeds starts as if seeded with 1.
void srand(unsigned seed);

}  // namespace crt
