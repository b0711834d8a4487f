// The loader's end of a service link for tests: a socket pair whose service end is descriptor 3,
// frames written and read by hand (u32 length in host order, then the flat message).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "service/FdPassing.h"
#include "service/Looper.h"

namespace linktest {

using ob::message;
using ob::Path;

inline message readyMessage() {
  message m;
  m.set<ob::U32Array>(ob::SYS_TO, Path{0});
  m.set<ob::U32>(ob::SYS_CTRL, ob::CTRL_READY);
  m.set<ob::U32>(1, 11);
  m.set<ob::U32>(2, 22);
  m.set<ob::U32>(3, 33);
  m.set<ob::U32>(6, 66);
  m.set<ob::U64>(7, 0x123456789ull);
  m.set<ob::U32>(8, 88);
  return m;
}

inline std::vector<unsigned char> frameOf(message const& m) {
  ob::bytes flat = m.flatten();
  uint32_t n = flat.size();
  std::vector<unsigned char> out(4 + n);
  std::memcpy(out.data(), &n, 4);
  std::memcpy(out.data() + 4, flat.data(), n);
  return out;
}

class LinkPeer {
 public:
  LinkPeer() {
    saved3_ = fcntl(3, F_GETFD) >= 0 ? dup(3) : -1;
    // Descriptor 3 taken first, so that the pair is made above it.
    if (saved3_ < 0) {
      EXPECT_EQ(open("/dev/null", O_RDONLY), 3);
    }
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    dup2(sv[1], 3);
    close(sv[1]);
    fd_ = sv[0];
  }
  ~LinkPeer() {
    looper.reset();
    close(fd_);
    if (saved3_ >= 0) {
      dup2(saved3_, 3);
      close(saved3_);
    } else {
      close(3);
    }
  }

  // Answers hello in advance and creates the Looper, then takes the hello.
  void start(message const& ready = readyMessage()) {
    send(ready);
    uint32_t const ids[12] = {0x01020304, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x0A0B0C0D};
    looper = std::make_unique<ob::Looper>(1, ids);
    std::vector<message> first = drain();
    ASSERT_EQ(first.size(), 1u);
    hello = first[0];
  }

  void sendBytes(unsigned char const* data, size_t n, int passFd = -1) {
    msghdr mh{};
    iovec iov{const_cast<unsigned char*>(data), n};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    ob::FdControl control;
    if (passFd >= 0)
      ob::attachFd(mh, control, passFd);
    EXPECT_EQ(sendmsg(fd_, &mh, 0), ssize_t(n));
  }
  void send(message const& m, int passFd = -1) {
    auto f = frameOf(m);
    sendBytes(f.data(), f.size(), passFd);
  }

  // Every complete frame the service has written so far.
  std::vector<message> drain() {
    char chunk[65536];
    ssize_t n;
    while ((n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
      buf_.insert(buf_.end(), chunk, chunk + n);
    std::vector<message> out;
    for (;;) {
      if (buf_.size() < 4)
        break;
      uint32_t len;
      std::memcpy(&len, buf_.data(), 4);
      if (buf_.size() < 4 + len)
        break;
      message m;
      EXPECT_TRUE(m.parse(buf_.data() + 4, len));
      out.push_back(m);
      buf_.erase(buf_.begin(), buf_.begin() + 4 + len);
    }
    return out;
  }

  // A few loop turns without waiting: deferred flushes and dispatches run.
  std::vector<message> turn(int turns = 3) {
    for (int i = 0; i < turns; ++i)
      looper->runOnce(false);
    return drain();
  }

  int fd() const { return fd_; }

  std::unique_ptr<ob::Looper> looper;
  message hello;

 private:
  int fd_ = -1;
  int saved3_ = -1;
  std::vector<unsigned char> buf_;
};

}  // namespace linktest
