// The shared I/O area and traffic counters of the thread's connections.
#include "message/IoArea.h"

namespace ob {

unsigned char* ioArea() {
  // GUI thread only, like every connection that uses it.
  static unsigned char area[IO_READ_AREA + 2 + IO_FLATTEN_AREA];
  return area;
}

unsigned& ioReadAreaUsers() {
  static unsigned users = 0;
  return users;
}

uint64_t* trafficCounters() {
  static uint64_t counters[5];
  return counters;
}

}  // namespace ob
