// ZorvMessenger: messages over one connection as length-prefixed records (u16 big-endian length,
// then the flat form). Numbers requests and routes their replies by SYS_REQID, routes everything
// else by SYS_TO[0] to registered handlers, and turns time-outs into local error replies.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "message/Conn.h"
#include "message/Message.h"
#include "runtime/Map.h"

namespace ob {

class ZorvMessenger;

// The handle of one registration (a pending request or a handler id). Releasing the last
// reference cancels it: a reply or notification arriving later is dropped.
class MessengerHandler final : public RefCounted {
 public:
  using Callback = function<void(message const&)>;

  uint32_t id() const { return id_; }
  // True once the request was answered locally (time-out, message too long); a late reply from
  // the server is then dropped.
  bool completed() const { return completed_; }

  // The text of the local reply to a request the connection can no longer answer.
  static constexpr char const disconnectedText[] = "disconnected";

 private:
  friend class ZorvMessenger;
  MessengerHandler(ZorvMessenger* owner, bool request, uint32_t id, Callback&& callback);
  ~MessengerHandler() override;
  // Called from a timer: the local error reply of a request.
  void completeLocally(uint32_t code, string const& text = string());
  // The same from the event loop, replacing a pending time-out.
  void completeLater(uint32_t code, char const* text);

  ZorvMessenger* owner_;  // null once detached (reply matched, messenger gone)
  bool request_;
  bool completed_ = false;
  uint32_t id_;
  Callback callback_;
  ref_ptr<Timer> timer_;
};

class ZorvMessenger final : public RefCounted {
 public:
  using Callback = MessengerHandler::Callback;

  // Holds the connection and takes over its receive callback.
  explicit ZorvMessenger(Conn* conn);

  // Sends the message. With a reply callback the request fields (SYS_REQID, SYS_TYPE, SYS_REPLYEXP)
  // are written into the caller's message and the handle of the pending request is returned;
  // timeoutMs 0 waits for ever. A message too long for a record is not sent: its request gets an
  // ERROR_TOOBIG reply from the event loop.
  ref_ptr<MessengerHandler> send(message& msg, Callback reply = Callback(), uint32_t timeoutMs = 0);
  // A receiver for messages whose SYS_TO starts with the handle's id.
  ref_ptr<MessengerHandler> addHandler(Callback callback);

  string describe() const;
  Conn* conn() const { return conn_; }

  // The connection's receive callback.
  void receive(unsigned char const* data, unsigned length);

  // True once the connection reported its end.
  bool closed() const { return closed_; }

  // Test hook: the id after which the next request is numbered.
  void setLastRequestId(uint32_t id) { lastRequestId_ = id; }

 private:
  friend class MessengerHandler;
  ~ZorvMessenger() override;
  // Parses one record's message (the bytes after its length) and dispatches it; a malformed one
  // is logged and dropped.
  void deliverRecord(unsigned char const* body, unsigned length);
  void dispatch(message const& msg);
  void unlink(MessengerHandler* handler);
  // Detaches every pending request and answers each one not yet answered with a local
  // "disconnected" error reply from the event loop. Callers waited for ever for replies that
  // a closed connection or a gone messenger can no longer bring (a transaction in the middle,
  // a mirror's page). Never from here: this runs inside the connection's teardown or our
  // destructor, where a callback could re-enter what is being taken down.
  void abandonPending();
  uint32_t nextRequestId();

  ref_ptr<Conn> conn_;
  ref_ptr<IBase> closedSubscription_;
  bool closed_ = false;
  // Received bytes; those before readPos_ were handed on. A callback may run a nested message
  // loop that receives again: every position lives here, so the nested call goes on where the
  // outer one stopped and the outer one finds what is left when it resumes.
  vector<unsigned char> buffer_;
  unsigned readPos_ = 0;
  // Calls of receive on the stack.
  int32_t receiving_ = 0;
  map<uint32_t, MessengerHandler*> pending_;
  map<uint32_t, MessengerHandler*> handlers_;
  uint32_t lastRequestId_ = 0;
  uint32_t lastHandlerId_ = 1000;
  // Records dropped, by kind: each kind is logged the first time with what it was, then only
  // its count at each power of ten, so that a peer sending them by the thousand cannot flood
  // the log, and none goes unnoticed.
  enum DropKind { strayReply, givenUpReply, lateReply, unknownHandler, malformedRecord, dropKinds };
  uint64_t dropped_[dropKinds] = {};
  bool wrapped_ = false;
  void noteDrop(DropKind kind, string const& what);
};

}  // namespace ob
