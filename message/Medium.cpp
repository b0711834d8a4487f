// The TCP medium: connect with its time-out, the send queue, socket events and the close report.
#include "message/Medium.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cerrno>

#include "base/Debug.h"
#include "base/MemberListener.h"
#include "base/MessageWindow.h"
#include "base/Text.h"
#include "platform/WinSock.h"
#include "platform/WinUser.h"
#include "runtime/Addr6.h"
#include "runtime/Ostream.h"

namespace ob {

namespace {

// At most 512 KB per readiness event, so that one busy connection does not hold up the rest of
// the loop for long.
constexpr unsigned READS_PER_EVENT = 8;

bool wouldBlock(int error) {
  return error == WSAEWOULDBLOCK || error == EAGAIN || error == EINTR;
}

}  // namespace

Medium::~Medium() {
  if (messageId_ >= 0 && window_)
    window_->freeMessageId(uint32_t(messageId_));
  if (socket_ != INVALID_SOCKET) {
    stopEvents();
    closesocket(socket_);
  }
  data_.clear();
  close_.clear();
}

string Medium::logPrefix() const {
  return formatString("Medium-%s(%p): ", name_.c_str(), static_cast<void const*>(this));
}

void Medium::select(long mask) {
  eventMask_ = mask;
  WSAAsyncSelect(socket_, window_->getHandle(), UINT(messageId_), mask);
}

void Medium::stopEvents() {
  if (socket_ != INVALID_SOCKET && window_)
    WSAAsyncSelect(socket_, window_->getHandle(), 0, 0);
}

bool Medium::takeMessageId(uint32_t address, uint16_t port) {
  name_ = formatString("%s:%u", ipv4ToString(address).c_str(), unsigned(port));
  window_ = sharedMessageWindow();
  if (window_)
    messageId_ = window_->allocMessageId(makeListener(this, &Medium::onSocketEvent));
  if (messageId_ >= 0)
    return true;
  close("too many connections");
  return false;
}

void Medium::connect(uint32_t address, uint16_t port) {
  if (!takeMessageId(address, port))
    return;
  connectTimer_ = new Timer(CONNECT_TIMEOUT_MS, function<void()>(this, &Medium::onConnectTimeout));
  // Close-on-exec: the crash restart and every started tool must not get the server connection.
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ == INVALID_SOCKET) {
    close("socket failed: " + getLastWsaErrorText(uint32_t(errno)));
    return;
  }
  noDelay();
  select(eventMask_ | FD_CONNECT);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    onConnected();
    return;
  }
  int error = errno;
  // In progress is the normal case: FD_CONNECT brings the outcome. A connect that failed at
  // once (no route, for example) leaves no pending connection to report on, so it is
  // reported here rather than waiting out the time-out under the wrong reason.
  if (error != EINPROGRESS && !wouldBlock(error))
    fail("connect failed", error);
}

void Medium::adopt(int socket) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length);
  if (!takeMessageId(peer.sin_addr.s_addr, ntohs(peer.sin_port))) {
    closesocket(socket);
    return;
  }
  socket_ = socket;
  (void)fcntl(socket_, F_SETFD, fcntl(socket_, F_GETFD) | FD_CLOEXEC);
  noDelay();
  onConnected();
}

void Medium::noDelay() {
  // Every write is already a whole message or a whole batch of answers. Left to the kernel, the
  // small tail of a write waits for the peer to acknowledge the write before it, which a peer
  // may delay by 40 ms when it has nothing to say until that tail arrives.
  int one = 1;
  (void)setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void Medium::onConnectTimeout() {
  close("connection timeout");
}

void Medium::onConnected() {
  trafficCounters()[2]++;
  connectTimer_ = nullptr;
  connected_ = true;
  select(FD_CLOSE | FD_READ | (queued() ? FD_WRITE : 0));
  if (data_) {
    DataCallback callback = data_;  // the owner may release us inside
    callback(nullptr, 0);
  }
}

void Medium::fail(char const* what, int error) {
  close(formatString("%s: ", what) + getLastWsaErrorText(uint32_t(error)));
}

void Medium::onSocketEvent(IMsgEvent* event) {
  if (socket_ == INVALID_SOCKET || event->wParam != uintptr_t(socket_))
    return;                    // closed already, or news of a descriptor that is no longer ours
  ref_ptr<Medium> hold(this);  // a callback may release the medium
  WORD what = WSAGETSELECTEVENT(event->lParam);
  WORD error = WSAGETSELECTERROR(event->lParam);
  if (error) {
    fail(what == FD_WRITE     ? "send failed"
         : what == FD_CONNECT ? "connect failed"
         : what == FD_READ    ? "receive failed"
                              : "operation failed",
         error);
    return;
  }
  switch (what) {
    case FD_READ:
      read();
      break;
    case FD_WRITE:
      // Also the write posted for a send made inside the data callback, when FD_WRITE is not
      // asked for: bytes the socket cannot take yet wait for the real one.
      if (write() && queued() && !(eventMask_ & FD_WRITE))
        select(eventMask_ | FD_WRITE);
      break;
    case FD_CONNECT:
      onConnected();
      break;
    case FD_CLOSE:
      close("connection closed");
      break;
    default:
      cout << logPrefix() << "unexpected event: " << unsigned(what) << '\n';
  }
}

void Medium::read() {
  // A full read area means more is probably waiting: take a few chunks per event instead of
  // one chunk per trip through the message queue.
  // Nested inside another delivery, the shared area is taken: this read gets memory of its own.
  bool shared = ioReadAreaUsers() == 0;
  vector<unsigned char> own;
  if (!shared)
    own.resize(IO_READ_AREA);
  for (unsigned i = 0; i < READS_PER_EVENT; ++i) {
    unsigned char* area = shared ? ioArea() : own.data();
    ssize_t got = ::recv(socket_, area, IO_READ_AREA, 0);
    if (got < 0) {
      int error = errno;
      if (!wouldBlock(error))
        fail("receive failed", error);
      break;
    }
    if (got == 0) {
      close("connection closed");
      return;
    }
    trafficCounters()[1] += uint64_t(got);
    trafficCounters()[4] += uint64_t(got);
    if (data_) {
      DataCallback callback = data_;
      ++delivering_;
      ioReadAreaUsers() += shared ? 1 : 0;
      callback(area, unsigned(got));
      ioReadAreaUsers() -= shared ? 1 : 0;
      --delivering_;
    }
    // The answers to this chunk leave before the next chunk is read: one write per chunk, from
    // a queue that is still small and in cache, rather than one large write per event.
    if (flushWanted_ && !delivering_) {
      flushWanted_ = false;
      startWriting();
    }
    if (socket_ == INVALID_SOCKET || unsigned(got) < IO_READ_AREA)
      break;  // closed inside the callback, or drained
  }
}

void Medium::startWriting() {
  if (socket_ == INVALID_SOCKET || (eventMask_ & FD_WRITE))
    return;  // closed, or FD_WRITE will take the rest
  if (!write())
    return;
  if (queued())
    select(eventMask_ | FD_WRITE);
}

bool Medium::write() {
  if (!queued())
    return true;
  ssize_t put = ::send(socket_, sendBuffer_.data(), queued(), MSG_NOSIGNAL);
  if (put < 0) {
    int error = errno;
    if (wouldBlock(error))
      return true;
    fail("send failed", error);
    return false;
  }
  if (put == 0) {
    close("connection closed");
    return false;
  }
  trafficCounters()[0] += uint64_t(put);
  trafficCounters()[3] += uint64_t(put);
  sendBuffer_.consume(unsigned(put));
  if ((eventMask_ & FD_WRITE) && !queued())
    select(eventMask_ & ~FD_WRITE);
  return true;
}

void Medium::send(unsigned char const* data, unsigned length, bool flush) {
  sendBuffer_.append(data, length);
  commitSend(0, flush);
}

void Medium::commitSend(unsigned length, bool flush) {
  sendBuffer_.commit(length);
  if (!connected_ || !flush || socket_ == INVALID_SOCKET)
    return;
  if (delivering_) {
    // An answer from inside the data callback: it leaves when the callback returns, in one
    // write with everything else the callback queues for that chunk. A callback that waits in
    // a nested message loop instead (for the answer to this very send, say) gets the write
    // from that loop: a write event is posted once per chunk.
    if (!flushWanted_) {
      flushWanted_ = true;
      PostMessageW(window_->getHandle(), UINT(messageId_), WPARAM(socket_),
                   WSAMAKESELECTREPLY(WORD(FD_WRITE), 0));
    }
    return;
  }
  startWriting();
}

void Medium::close(string const& reason) {
  connectTimer_ = nullptr;
  if (socket_ != INVALID_SOCKET) {
    stopEvents();
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  if (!closeReason_.empty())
    return;
  closeReason_ = reason;
  closeTimer_ = new Timer(0, [this]() {
    string copy = closeReason_;
    CloseCallback callback = close_;  // the owner may release us inside
    if (callback)
      callback(copy);
  });
}

}  // namespace ob
