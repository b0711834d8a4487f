// Medium: the client's non-blocking TCP connection on the GUI thread. Readiness arrives as
// messages of the shared MessageWindow under a private id of this medium; the connect time-out
// and the close report run as Timers.
#pragma once

#include <cstdint>

#include "base/MessageWindow.h"
#include "base/MsgEvent.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "message/ByteMedium.h"
#include "message/ByteQueue.h"
#include "message/IoArea.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace ob {

inline constexpr uint32_t CONNECT_TIMEOUT_MS = 10000;

// Every outcome of connect, an immediate one included, is reported later from the event loop,
// so the owner may set the callbacks after connect. Owners release the medium to end it; no
// report is made then.
class Medium final : public ByteMedium {
 public:
  Medium() = default;

  // address: IPv4 in network order; port in host order.
  void connect(uint32_t address, uint16_t port);
  // Takes over a socket that is connected already (the accepting end of a listener, as echo
  // ends of tests and benchmarks use it); the connected signal comes at once, as after an
  // immediate connect.
  void adopt(int socket);
  void send(unsigned char const* data, unsigned length, bool flush) override;
  // Room straight in the send queue, so that framed bytes are laid out once, where the socket
  // takes them from.
  unsigned char* sendRoom(unsigned length) override { return sendBuffer_.room(length); }
  void commitSend(unsigned length, bool flush) override;
  // Closes the socket and reports the first reason given, once, from the loop.
  void close(string const& reason);
  string logPrefix() const override;

  bool connected() const { return connected_; }
  string const& name() const { return name_; }
  int messageId() const { return messageId_; }
  int socket() const { return socket_; }
  // Bytes accepted by send and not yet taken by the socket.
  unsigned queued() const { return sendBuffer_.size(); }

 private:
  ~Medium() override;
  // Names the medium after its peer and takes a private message id for its socket's news;
  // false (closed with "too many connections") when none is left.
  [[nodiscard]] bool takeMessageId(uint32_t address, uint16_t port);
  // Writes leave at once, without waiting for the acknowledgement of earlier ones.
  void noDelay();
  void onSocketEvent(IMsgEvent* event);
  void onConnected();
  void onConnectTimeout();
  void read();
  // False when the write closed the connection.
  [[nodiscard]] bool write();
  // Writes now unless FD_WRITE is pending; asks for FD_WRITE when bytes remain.
  void startWriting();
  void select(long mask);
  void stopEvents();
  void fail(char const* what, int error);

  string name_;
  int messageId_ = -1;
  int socket_ = -1;
  ref_ptr<Timer> connectTimer_;
  ref_ptr<Timer> closeTimer_;
  string closeReason_;
  bool connected_ = false;
  long eventMask_ = 0;
  // A large queue that drains in pieces is not shifted for every piece (see ByteQueue).
  ByteQueue sendBuffer_;
  // Inside the data callback (nesting depth), and whether a flush waits for its return.
  unsigned delivering_ = 0;
  bool flushWanted_ = false;
  // The window the id came from, kept so that the id goes back to the same one.
  ref_ptr<MessageWindow> window_;
};

}  // namespace ob
