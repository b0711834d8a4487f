// A count of the program's calls to the global operator new, for benchmarks that report
// allocations per operation beside the runtime's own counters.
#pragma once

#include <cstdint>

uint64_t globalNewCount();
