// A count of the steps painting takes over the window tree (windows looked at when searching the
// next one to paint, memo entries worked out), for tests that bound them. Owner thread only.
#pragma once

#include <cstdint>

namespace platform {

std::uint64_t paintSteps();
void countPaintStep();

}  // namespace platform
