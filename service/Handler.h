// ob::Handler: the base of every addressable object of a service. It answers the standard
// commands, checks the sender's policy bits, tracks its own requests, keeps subscribers and sends
// them batched change notifications through the process's ob::Looper.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "message/Message.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"
#include "service/TimerPtr.h"

namespace ob {

using Path = vector<uint32_t>;

// Policy bits a command requires when the table has no row for it.
inline constexpr uint32_t POLICY_NONE_GRANTS = 0x80000000;
// Changes pending at which they go out at once, and the room for flat objects in one notification.
inline constexpr unsigned MAX_PENDING_CHANGES = 100;
inline constexpr uint32_t MAX_NOTIFY_OBJECTS_BYTES = 16383;

// An error reply: SYS_STATUS 2, SYS_ERRNO code and SYS_ERRSTR when the text is not empty.
message errorReply(uint32_t code, string const& text = string());
// True when the message is an error reply; then its code (default ERROR_UNKNOWN) and text.
bool errorOf(message const& msg, uint32_t& code, string& text);

class Handler {
 public:
  using ReplyCallback = function<void(message const& reply)>;

  struct Policy {
    uint32_t command;
    uint32_t bits;
  };

  Handler();
  virtual ~Handler();
  Handler(Handler const&) = delete;
  Handler& operator=(Handler const&) = delete;

  int id() const { return id_; }
  void setId(int id) { id_ = id; }
  // When set (the default), a message addressed below this handler gets ERROR_BRKPATH.
  bool answersPaths() const { return answersPaths_; }
  void setAnswersPaths(bool on) { answersPaths_ = on; }

  // ---- overridable, in slot order ---------------------------------------------------------------
  // Subscribers from field 1 of a saved state.
  virtual void restoreState(message const& state);
  // Flushes pending changes, then writes the subscribers into field 1.
  virtual message saveState();
  virtual void handleMessage(message& msg);
  virtual void onBrokenPath(message const& msg);
  virtual void handleReply(message const& reply);
  virtual message handleCommand(message& msg);
  virtual message getPolicies(message const& request);
  virtual message cmdGet(message const& request);
  virtual message cmdSet(message const& request);
  virtual message cmdReset(message const& request);
  virtual message cmdGetObj(uint32_t id, message const& request);
  virtual message cmdSetObj(uint32_t id, message const& request);
  virtual message cmdGetAll(uint32_t number, uint32_t fromId, message const& request);
  virtual message cmdAddObj(message const& request);
  virtual message cmdRemoveObj(uint32_t id, message const& request);
  virtual message cmdMoveObj(uint32_t id, message const& request);
  virtual message cmdGetCount(message const& request);
  virtual message cmdOther(message const& request);
  virtual message cmdUnnamed(message const& request);
  virtual bool wantsNotify(message const& subscriber, message const& notification);
  virtual void onSubscribe(message const& subscriber);
  virtual void onUnsubscribe(message const& subscriber);
  virtual void onDisconnected(Path const& path);
  virtual void onChangesSent();
  virtual message describe();
  virtual int objectCount();
  virtual bool checkPolicy(message const& msg);
  // Put this handler's id in front of SYS_FROM and pass to the Looper (nothing without one).
  virtual void sendMessage(message& msg);
  virtual message exchangeMessage(message& msg, uint32_t limit);

  // ---- requests ---------------------------------------------------------------------------------
  // Sends `msg` as a request; the callback gets the reply, or after `timeout` ticks (0: none) a
  // message holding only the request id.
  void request(message msg, ReplyCallback callback, uint32_t timeout = 0);
  unsigned pendingRequests() const { return requests_.size(); }

  // ---- policies ---------------------------------------------------------------------------------
  vector<Policy> const& policies() const { return policies_; }
  void setPolicy(uint32_t command, uint32_t bits);
  uint32_t requiredBits(uint32_t command) const;

  // ---- subscribers and notifications ------------------------------------------------------------
  vector<message> const& subscribers() const { return subscribers_; }
  // Sends the notification (it must have SYS_CMD) to every subscriber that wants it, as one
  // message with all their paths.
  void sendNotify(message msg);
  // Removes every subscriber whose path begins with `path`, then onDisconnected.
  void dropSubscribers(Path const& path);

  // ---- changes ----------------------------------------------------------------------------------
  // Records a changed object for the next notification; `from` is the path of the sender that
  // caused it (empty when none). Kept only while there are subscribers.
  void addChange(uint32_t objectId, message const& object, Path const& from = Path());
  // Flushes the collected changes as CMD_NOTIFY messages.
  void sendChanges();
  unsigned pendingChanges() const { return changes_.size(); }

 protected:
  // The next request id; the counter starts at 0 on first use.
  uint32_t nextRequestId() { return ++requestCounter_; }
  message replyTo(message const& request, message reply);

 private:
  struct Outstanding {
    ReplyCallback callback;
    TimerPtr timer;
  };

  void sendReply(message const& request, message reply);
  void addSubscriber(message const& request);
  void removeSubscriber(message const& request);
  void requestTimedOut(uint32_t requestId);

  int id_ = -1;
  bool answersPaths_ = true;
  uint32_t requestCounter_ = 0xFFFFFFFF;
  map<uint32_t, Outstanding> requests_;
  vector<Policy> policies_;
  vector<message> subscribers_;
  map<uint32_t, message> changes_;
  Path originator_;
  bool originatorKnown_ = false;
  TimerPtr flushTimer_;
};

}  // namespace ob
