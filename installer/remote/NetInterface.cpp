// Interface scan and datagram calls of the remote installation (see NetInterface.h).
#include "installer/remote/NetInterface.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace installer {
namespace {

// The protocol number of the control socket for the address queries: any raw IPv4 socket
// serves, and one that no traffic uses receives nothing.
constexpr int controlProtocol = 250;
constexpr short interfaceUpFlags = IFF_UP | IFF_RUNNING | IFF_PROMISC;  // 0x141

// The interface name of one "/proc/net/dev" line: the first word up to ":" (at most 16 bytes).
bool interfaceName(const char* line, char (&name)[17]) {
  while (*line == ' ')
    ++line;
  const char* colon = strchr(line, ':');
  if (!colon || colon == line || colon - line > 16)
    return false;
  memcpy(name, line, size_t(colon - line));
  name[colon - line] = 0;
  return true;
}

// Brings one interface up for the exchange; false (socket closed) on any failure.
bool prepareInterface(NetInterface& record, int control) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  record.socket = fd;
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return false;
  if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, record.name, socklen_t(strlen(record.name) + 1)) != 0)
    return false;
  ifreq request{};
  memcpy(request.ifr_name, record.name, sizeof request.ifr_name);
  if (ioctl(control, SIOCGIFFLAGS, &request) != 0)
    return false;
  request.ifr_flags = short(request.ifr_flags | interfaceUpFlags);
  if (ioctl(control, SIOCSIFFLAGS, &request) != 0)
    return false;
  // Without an IPv4 address the interface gets 0.0.0.0, so that datagrams leave with that
  // source address and no route or reverse-path check stands in the way.
  memset(&request.ifr_addr, 0, sizeof request.ifr_addr);
  if (ioctl(control, SIOCGIFADDR, &request) != 0) {
    auto* address = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_ANY);
    if (ioctl(control, SIOCSIFADDR, &request) != 0)
      return false;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(REMOTE_PORT);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
    return false;
  record.broadcast.sin_family = AF_INET;
  record.broadcast.sin_port = htons(REMOTE_PORT);
  record.broadcast.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  return true;
}

}  // namespace

int receiveDatagram(NetInterface& interface, RemoteFrame& buffer) {
  socklen_t size = sizeof interface.source;
  ssize_t n = recvfrom(interface.socket, buffer.bytes, REMOTE_FRAME_SIZE, MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&interface.source), &size);
  if (n < 0)
    return -1;
  if (interface.source.sin_port != htons(REMOTE_PORT)) {
    errno = 0;  // a stranger's datagram was taken; others may still wait
    return -1;
  }
  return int(n);
}

int sendDatagram(NetInterface& interface, const RemoteFrame& frame, unsigned length) {
  ssize_t n = sendto(interface.socket, frame.bytes, length, 0,
                     reinterpret_cast<const sockaddr*>(&interface.broadcast), sizeof interface.broadcast);
  return int(n);
}

uint64_t nowMicros() {
  timeval now{};
  if (gettimeofday(&now, nullptr) != 0)
    return 0;
  return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_usec);
}

void closeInterface(NetInterface& interface) {
  if (interface.socket > 0)
    ::close(interface.socket);
  interface.socket = -1;
}

vector<NetInterface*> openNetInterfaces(const char* procNetDev) {
  vector<NetInterface*> interfaces;
  FILE* file = fopen(procNetDev, "re");
  if (!file)
    return interfaces;
  int control = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, controlProtocol);
  char line[512];
  bool failed = control < 0;
  for (unsigned number = 0; !failed && fgets(line, sizeof line, file); ++number) {
    if (number < 2)
      continue;  // two header lines
    auto* record = new NetInterface;
    if (!interfaceName(line, record->name)) {
      delete record;
      continue;
    }
    ifreq request{};
    memcpy(request.ifr_name, record->name, sizeof request.ifr_name);
    if (ioctl(control, SIOCGIFHWADDR, &request) != 0) {
      // An interface whose address cannot be read leaves the whole scan in doubt: none at all.
      delete record;
      failed = true;
      break;
    }
    memcpy(record->mac, request.ifr_hwaddr.sa_data, MAC_SIZE);
    if (isZeroMac(record->mac) || !prepareInterface(*record, control)) {
      closeInterface(*record);
      delete record;
      continue;
    }
    interfaces.push_back(record);
  }
  if (failed)
    releaseInterfaces(interfaces);
  if (control >= 0)
    ::close(control);
  fclose(file);
  return interfaces;
}

void releaseInterfaces(vector<NetInterface*>& interfaces) {
  for (NetInterface* record : interfaces) {
    closeInterface(*record);
    delete record;
  }
  interfaces.clear();
}

}  // namespace installer
