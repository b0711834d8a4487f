// An in-process answering end of the remote link on loopback UDP, for tests and the benchmark:
// it serves one file (FILE header, blocks, an empty block, then "DONE") to RETR requests,
// answers a repeated request from its cache and can leave chosen answers unsent. The caller
// gets a NetInterface and a RemoteLink in the state discovery leaves them in.
#pragma once

#include "installer/remote/FileTransfer.h"
#include "installer/remote/NetInterface.h"
#include "installer/remote/RemoteFrame.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace remotetest {

// Moves the process into a network namespace of its own with loopback up, so that port 5000 is
// free; false with a reason when namespaces are refused here.
inline bool privateLoopback(std::string& why) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare(CLONE_NEWNET): ") + strerror(errno);
    return false;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  strcpy(request.ifr_name, "lo");
  bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = short(request.ifr_flags | IFF_UP);
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (fd >= 0)
    close(fd);
  if (!up)
    why = "cannot bring loopback up";
  return up;
}

class LoopbackPeer {
 public:
  static constexpr unsigned char peerMac[6] = {2, 0, 0, 0, 0, 1};
  static constexpr unsigned char ownMac[6] = {2, 0, 0, 0, 0, 0xAA};

  LoopbackPeer() = default;
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  ~LoopbackPeer() { stop(); }

  // Answers numbered in `drop` (1 = the first answer sent, resends counted) are not sent;
  // `silent` leaves every request unanswered.
  bool start(std::string data, unsigned blockSize, std::string& why, std::set<unsigned> drop = {},
             bool silent = false) {
    data_ = std::move(data);
    blockSize_ = blockSize;
    drop_ = std::move(drop);
    silent_ = silent;
    peer_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(installer::REMOTE_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (peer_ < 0 || bind(peer_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      why = std::string("peer socket on 127.0.0.1:5000: ") + strerror(errno);
      return false;
    }
    own_.socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (own_.socket < 0 || bind(own_.socket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
      why = std::string("own socket: ") + strerror(errno);
      return false;
    }
    memcpy(own_.mac, ownMac, 6);
    own_.broadcast = address;  // the peer stands where the broadcast would go
    memcpy(link_.ownMac, ownMac, 6);
    memcpy(link_.peerMac, peerMac, 6);
    link_.seq = 0;
    link_.lastReceived = 1;  // as after an accepted discovery answer
    thread_ = std::thread([this] { serve(); });
    return true;
  }

  void stop() {
    if (thread_.joinable()) {
      stopping_ = true;
      thread_.join();
    }
    if (peer_ >= 0)
      close(peer_);
    peer_ = -1;
    installer::closeInterface(own_);
  }

  installer::NetInterface& interface() { return own_; }
  installer::RemoteLink& link() { return link_; }
  unsigned repeats() const { return repeats_; }
  unsigned requests() const { return requests_; }
  // Sequence numbers of every request received, in order.
  std::string requestLog() const { return log_; }

 private:
  void serve() {
    uint16_t lastSeq = 0;
    uint16_t serverSeq = 1;
    bool haveCache = false;
    installer::RemoteFrame cache{};
    unsigned cacheLength = 0;
    unsigned sent = 0;
    size_t offset = 0;
    int state = 0;  // 0 header next, 1 data, 2 done
    unsigned char buffer[installer::REMOTE_FRAME_SIZE];
    while (!stopping_) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0)
        continue;
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n = recvfrom(peer_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 20)
        continue;
      ++requests_;
      if (silent_)
        continue;
      uint16_t seq = uint16_t(buffer[16] | buffer[17] << 8);
      if (log_.size() < 4096)
        log_ += std::to_string(seq) + " ";
      if (haveCache && seq == lastSeq) {
        ++repeats_;
      } else if (seq == uint16_t(lastSeq + 1)) {
        lastSeq = seq;
        std::string payload;
        if (state == 0) {
          payload = "FILE\nbench.pkg\n" + std::to_string(data_.size()) + "\n";
          state = 1;
        } else if (state == 1) {
          payload = data_.substr(offset, blockSize_);
          offset += payload.size();
          if (payload.empty())
            state = 2;
        } else {
          payload = "DONE";
        }
        memset(cache.bytes, 0, installer::REMOTE_HEADER_SIZE);
        memcpy(cache.sender(), peerMac, 6);
        memcpy(cache.receiver(), ownMac, 6);
        cache.setPayloadLength(uint16_t(payload.size()));
        cache.setSequence(++serverSeq);
        cache.setAcknowledged(seq);
        memcpy(cache.payload(), payload.data(), payload.size());
        cacheLength = unsigned(installer::REMOTE_HEADER_SIZE + payload.size());
        haveCache = true;
      } else {
        continue;
      }
      if (drop_.count(++sent))
        continue;
      (void)sendto(peer_, cache.bytes, cacheLength, 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }

  std::string data_;
  unsigned blockSize_ = installer::REMOTE_PAYLOAD_MAX;
  std::set<unsigned> drop_;
  bool silent_ = false;
  int peer_ = -1;
  installer::NetInterface own_;
  installer::RemoteLink link_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned> repeats_{0};
  std::atomic<unsigned> requests_{0};
  std::string log_;
};

}  // namespace remotetest
