// The network interfaces of the remote installation: every interface with a hardware address,
// brought up without an IPv4 configuration, with one non-blocking UDP socket on port 5000 that
// sends to the limited broadcast through that device only.
#pragma once

#include "installer/remote/RemoteFrame.h"
#include "runtime/Vector.h"

#include <netinet/in.h>

#include <cstdint>

namespace installer {

struct NetInterface {
  unsigned char mac[MAC_SIZE] = {};
  int socket = -1;
  sockaddr_in broadcast{};  // 255.255.255.255, port 5000
  sockaddr_in source{};     // where the last received datagram came from
  char name[17] = {};
};

// One non-blocking receive of up to REMOTE_FRAME_SIZE bytes: the byte count when the datagram
// came from port 5000, else -1 (errno EAGAIN when nothing was waiting, 0 when a datagram from
// another port was taken and dropped).
[[nodiscard]] int receiveDatagram(NetInterface& interface, RemoteFrame& buffer);
// Sends `length` bytes of the frame to the interface's broadcast destination; the byte count
// sent or -1.
[[nodiscard]] int sendDatagram(NetInterface& interface, const RemoteFrame& frame, unsigned length);
// Microseconds of the wall clock; 0 when it cannot be read.
uint64_t nowMicros();
// Closes the socket when its descriptor is above 0.
void closeInterface(NetInterface& interface);

// Scans "/proc/net/dev" (`procNetDev` for tests) and prepares each interface with a non-zero
// hardware address; an interface whose preparation fails is dropped. Empty when the file
// cannot be read or an address query fails. The records are the caller's: release them with
// releaseInterfaces.
vector<NetInterface*> openNetInterfaces(const char* procNetDev = "/proc/net/dev");
void releaseInterfaces(vector<NetInterface*>& interfaces);

}  // namespace installer
