// The messenger's record stream, request numbering and dispatch.
#include "message/ZorvMessenger.h"

#include "base/BaseContext.h"
#include "base/CallerHold.h"
#include "base/Text.h"
#include "message/ByteAppend.h"
#include "message/IoArea.h"
#include "message/ReplyStatus.h"
#include "runtime/ByteOrder.h"
#include "runtime/Ostream.h"

namespace ob {

MessengerHandler::MessengerHandler(ZorvMessenger* owner, bool request, uint32_t id, Callback&& callback)
    : owner_(owner), request_(request), id_(id), callback_(static_cast<Callback&&>(callback)) {}

MessengerHandler::~MessengerHandler() {
  timer_ = nullptr;
  callback_.clear();
  if (owner_)
    owner_->unlink(this);
}

void MessengerHandler::completeLocally(uint32_t code, string const& text) {
  ref_ptr<MessengerHandler> hold(this);
  completed_ = true;
  message reply;
  makeErrorReply(reply, code, text);
  if (callback_)
    callback_(reply);
}

void MessengerHandler::completeLater(uint32_t code, char const* text) {
  // The timer belongs to the handle: a caller that lets go of its handle first is not called.
  timer_ = new Timer(0, [this, code, text]() { completeLocally(code, string(text)); });
}

ZorvMessenger::ZorvMessenger(Conn* conn) : conn_(conn) {
  if (!conn_)
    return;
  conn_->setReceiveCallback(Conn::ReceiveCallback(this, &ZorvMessenger::receive));
  // The entry does not count the messenger; it goes with it.
  closedSubscription_ = conn_->closedCallbacks().connect([this](string) {
    closed_ = true;
    abandonPending();
  });
}

ZorvMessenger::~ZorvMessenger() {
  closedSubscription_ = nullptr;
  abandonPending();
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
    it->value->owner_ = nullptr;
  pending_.clear();
  handlers_.clear();
  if (conn_)
    conn_->setReceiveCallback(Conn::ReceiveCallback());
  conn_ = nullptr;
}

string ZorvMessenger::describe() const {
  string text("QenMsng: ");
  if (conn_)
    text += conn_->describe();
  return text;
}

void ZorvMessenger::unlink(MessengerHandler* handler) {
  auto& table = handler->request_ ? pending_ : handlers_;
  MessengerHandler** present = table.get(handler->id_);
  if (present && *present == handler)
    table.erase(handler->id_);
  handler->owner_ = nullptr;
}

void ZorvMessenger::abandonPending() {
  // Local replies run from timers; without the loop's timer manager (a messenger let go after
  // the loop ended) nothing could run them, and nobody waits any more.
  bool loopAlive = base && base->timerManager;
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    MessengerHandler* h = it->value;
    h->owner_ = nullptr;
    if (!h->completed_ && loopAlive)
      h->completeLater(ERROR_FAILED, MessengerHandler::disconnectedText);
  }
  pending_.clear();
}

uint32_t ZorvMessenger::nextRequestId() {
  // 0 and 0xFFFFFFFF never name a request: the latter means "no SYS_REQID" on receipt.
  if (lastRequestId_ >= 0xFFFFFFFEu)
    wrapped_ = true;
  lastRequestId_ = lastRequestId_ >= 0xFFFFFFFEu ? 1 : lastRequestId_ + 1;
  return lastRequestId_;
}

ref_ptr<MessengerHandler> ZorvMessenger::addHandler(Callback callback) {
  ref_ptr<MessengerHandler> handler =
      new MessengerHandler(this, false, ++lastHandlerId_, static_cast<Callback&&>(callback));
  handlers_.insert(handler->id_, handler.get());
  return handler;
}

ref_ptr<MessengerHandler> ZorvMessenger::send(message& msg, Callback reply, uint32_t timeoutMs) {
  ref_ptr<MessengerHandler> handler;
  if (closed_) {
    // Nothing can answer on a closed connection: the caller hears so instead of waiting.
    if (reply) {
      handler = new MessengerHandler(nullptr, true, 0, static_cast<Callback&&>(reply));
      handler->completeLater(ERROR_FAILED, MessengerHandler::disconnectedText);
    }
    return handler;
  }
  if (reply) {
    uint32_t id = nextRequestId();
    handler = new MessengerHandler(this, true, id, static_cast<Callback&&>(reply));
    msg.set<U32>(SYS_REQID, id);
    msg.set<U32>(SYS_TYPE, TYPE_REQUEST);
    msg.set<Bool>(SYS_REPLYEXP, true);
    // A request id still pending after a full wrap loses its slot to the new one.
    if (MessengerHandler** old = pending_.get(id)) {
      (*old)->owner_ = nullptr;
      pending_.erase(id);
    }
    pending_.insert(id, handler.get());
  }
  uint32_t size = msg.flattenedSize();
  if (size < 0x10000) {
    unsigned char* slot = ioArea() + IO_READ_AREA;
    uint32_t length = IO_FLATTEN_AREA;
    msg.flattenInto(slot + 2, length);
    storeBe16(slot, uint16_t(length));
    if (conn_)
      conn_->send(slot, length + 2);
    // A connection may fail inside send and report its end at once: the request has then been
    // answered "disconnected" from the loop, and a time-out armed now would cancel that answer
    // and fail it only much later.
    if (handler && timeoutMs && handler->owner_) {
      MessengerHandler* h = handler.get();
      handler->timer_ = new Timer(timeoutMs, [h]() { h->completeLocally(ERROR_TIMEOUT); });
    }
    return handler;
  }
  cout << describe() << "send msg too long " << size << '\n';
  // The caller would otherwise wait for ever (or until its time-out) for a reply to nothing.
  if (handler) {
    MessengerHandler* h = handler.get();
    handler->timer_ = new Timer(0, [h]() { h->completeLocally(ERROR_TOOBIG); });
  }
  return handler;
}

void ZorvMessenger::receive(unsigned char const* data, unsigned length) {
  // A release inside a nested receive must stop this one too: it would hand on the rest of the
  // buffer.
  CallerHold<ZorvMessenger> hold(this, receiving_);
  if (hold.released())
    return;  // let go of inside an outer callback that reads on
  if (readPos_ == buffer_.size() && length >= 2 && loadBe16(data) + 2u == length) {
    // Exactly one whole record with nothing held before it (what a TLS record brings): it is
    // read where it lies. Nothing follows it that a nested receive would have to take over.
    deliverRecord(data + 2, length - 2);
    return;
  }
  if (length)
    appendBytes(buffer_, data, length);
  while (buffer_.size() - readPos_ >= 2) {
    unsigned pos = readPos_;
    unsigned n = loadBe16(buffer_.data() + pos);
    if (buffer_.size() - pos < n + 2)
      break;
    // Taken before any callback runs, so that a nested receive does not hand it on again.
    readPos_ = pos + n + 2;
    deliverRecord(buffer_.data() + pos + 2, n);
    if (hold.released())
      return;  // released inside a callback
  }
  if (readPos_ == buffer_.size()) {
    buffer_.clear();
    readPos_ = 0;
  } else if (readPos_) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + readPos_);
    readPos_ = 0;
  }
}

void ZorvMessenger::deliverRecord(unsigned char const* body, unsigned length) {
  message msg;
  // The message keeps nothing of the bytes: a nested receive may move or reuse them afterwards.
  if (msg.parse(body, length)) {
    dispatch(msg);
    return;
  }
  // Half a message must not pass for a whole one (a reply without its status reads as success).
  // A request whose id could still be read is failed so that it does not hang.
  noteDrop(malformedRecord, formatString("len:%u", length));
  uint32_t id = msg.get<U32>(SYS_REQID, 0xFFFFFFFFu);
  MessengerHandler** found = pending_.get(id);
  if (found && !(*found)->completed_) {
    ref_ptr<MessengerHandler> h(*found);
    unlink(h);
    h->timer_ = nullptr;
    h->completeLocally(ERROR_FAILED);
  }
}

void ZorvMessenger::dispatch(message const& msg) {
  uint32_t id = msg.get<U32>(SYS_REQID, 0xFFFFFFFFu);
  if (MessengerHandler** found = pending_.get(id)) {
    ref_ptr<MessengerHandler> h(*found);
    unlink(h);
    h->timer_ = nullptr;
    if (h->completed_) {
      noteDrop(lateReply, formatString("reqid:%u", id));
      return;
    }
    h->completed_ = true;
    if (h->callback_)
      h->callback_(msg);
    return;
  }
  vector<uint32_t> to;
  if (msg.tryGet<U32Array>(SYS_TO, to) && !to.empty()) {
    if (MessengerHandler** found = handlers_.get(to[0])) {
      ref_ptr<MessengerHandler> h(*found);
      if (h->callback_)
        h->callback_(msg);
      return;
    }
  }
  // Nobody takes it. A reply names the request it answers: one we asked and gave up on (its
  // handle was let go), or one we never asked.
  uint32_t reqid;
  if (msg.tryGet<U32>(SYS_REQID, reqid)) {
    bool asked = reqid != 0 && reqid != 0xFFFFFFFFu && (wrapped_ || reqid <= lastRequestId_);
    noteDrop(asked ? givenUpReply : strayReply, formatString("reqid:%u", reqid));
    return;
  }
  noteDrop(unknownHandler, to.empty() ? string("no SYS_TO") : formatString("to:%u", to[0]));
}

void ZorvMessenger::noteDrop(DropKind kind, string const& what) {
  static char const* const names[dropKinds] = {"stray reply", "reply to a request given up", "late reply",
                                               "message for no handler", "malformed record"};
  uint64_t n = ++dropped_[kind];
  if (n == 1) {
    cout << describe() << "drop " << names[kind] << ", " << what << '\n';
    return;
  }
  uint64_t power = 10;
  while (power < n)
    power *= 10;
  if (power == n)
    cout << describe() << "dropped " << static_cast<unsigned long long>(n) << " of kind: " << names[kind]
         << '\n';
}

}  // namespace ob
