// Memory figures of the running system for the services' status replies.
#pragma once

#include <cstdint>

namespace ob {

// Available memory in kB from /proc/meminfo: MemFree + Inactive + SReclaimable + Sequestered -
// Inactive(anon); `total` gets MemTotal. 0 and 0 when the file cannot be read.
uint32_t availableMemory(uint32_t& total);
// The same over a given meminfo text (tests).
uint32_t availableMemoryFrom(char const* meminfo, uint32_t& total);

}  // namespace ob
