// The I/O area and traffic counters shared by every connection of the GUI thread.
#pragma once

#include <cstdint>

namespace ob {

// A 64 KB read area, then the 2-byte length slot and the 65535-byte flatten area of the
// messenger, so that a record's prefix and body lie together and leave in one call. A read
// takes up to 64 KB (what loopback and a fast link hand over at once): each read is a system
// call, and in 8 KB steps their fixed cost was the largest part of a bulk transfer.
inline constexpr unsigned IO_READ_AREA = 65536;
inline constexpr unsigned IO_FLATTEN_AREA = 0xFFFF;
unsigned char* ioArea();
// How many deliveries are reading from the read area right now. A read made while one runs (a
// nested message loop inside a data callback) must go to other memory: the outer delivery's
// bytes are still in use.
unsigned& ioReadAreaUsers();

// Traffic counters: 0 and 3 bytes sent, 1 and 4 bytes received, 2 TCP connections made.
uint64_t* trafficCounters();

}  // namespace ob
