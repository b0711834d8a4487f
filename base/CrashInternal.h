// The frame-chain walk shared by walkFrameChain and the crash capture: no allocation, so that it
// can run inside a signal handler.
#pragma once

#include <cstdint>

namespace crash_internal {

using ContainsFn = bool (*)(void const* ranges, uintptr_t address);
using TakeFn = void (*)(void* sink, uintptr_t address);

// From fp while low <= fp and fp + 16 <= top: the word after the one fp points at is a return
// address, taken when contains() says so; fp becomes the word it points at, which must lie
// higher. Answers the number of addresses taken.
unsigned walkFrames(ContainsFn contains, void const* ranges, uintptr_t fp, uintptr_t low, uintptr_t top,
                    TakeFn take, void* sink);

// The stack top the capture knows for the calling thread (its registration, or the main thread's),
// or 0: what a report of a fault on this thread would use.
uintptr_t registeredStackTop();

}  // namespace crash_internal
