// ob::Handler: message handling, the standard command slots, policies and requests. Subscribers
// and changes are in HandlerNotify.cpp.
#include "service/Handler.h"

#include <utility>

#include "message/ReplyStatus.h"
#include "service/Looper.h"
#include "service/Runner.h"

namespace ob {

// Routes each incoming message: replies go to the callback waiting for them, commands pass the
// policy check and reach a cmd function, and a broken-path error without a command goes to
// onBrokenPath. The cmd bodies here answer that the command is not implemented. Outgoing messages
// leave through the Looper after this handler's id is put at the front of SYS_FROM, and a reply
// uses that path as its SYS_TO. request files a callback in requests_ under a new id, and
// whichever comes first, reply or timeout, removes it and calls it.
message errorReply(uint32_t code, string const& text) {
  message m;
  makeErrorReply(m, code, text);
  return m;
}

bool errorOf(message const& msg, uint32_t& code, string& text) {
  return isErrorReply(msg, &code, &text);
}

namespace {

// The bits a limited sender must hold for each command: 64 for reading and subscribing, 128 for
// changes, 512 for start, poll and cancel. CMD_NOTIFY asks for the top bit. A policy carrying that
// bit counts as unlimited in checkPolicy, so no limited sender can meet it.
Handler::Policy const defaultPolicies[] = {
    {CMD_NOOP, 64},     {CMD_GETPOLICIES, 64}, {CMD_GETOBJ, 64},         {CMD_GETALL, 64},
    {CMD_GETCOUNT, 64}, {CMD_SUBSCRIBE, 64},   {CMD_UNSUBSCRIBE, 64},    {CMD_GET, 64},
    {CMD_SETOBJ, 128},  {CMD_ADDOBJ, 128},     {CMD_REMOVEOBJ, 128},     {CMD_MOVEOBJ, 128},
    {CMD_SET, 128},     {CMD_SETFORM, 128},    {CMD_RESET, 128},         {CMD_START, 512},
    {CMD_POLL, 512},    {CMD_CANCEL, 512},     {CMD_NOTIFY, 0x80000000},
};

// Has no row in the default table, so a limited sender is measured against POLICY_NONE_GRANTS
// unless setPolicy adds one.
constexpr uint32_t CMD_UNNAMED = 0xFE000C;

}  // namespace

Handler::Handler() {
  // Each handler takes its own copy, so setPolicy on one leaves the others alone.
  for (Policy const& p : defaultPolicies)
    policies_.push_back(p);
}

Handler::~Handler() {
  // A handler that goes while registered must not stay in the Looper's table: the next message
  // for its id would call into freed memory. The Looper's own table check keeps an entry that a
  // newer handler took over.
  if (id_ >= 0) {
    if (Looper* looper = Looper::instance())
      looper->unregisterHandler(this);
  }
}

// ---- policies -------------------------------------------------------------------------------------

void Handler::setPolicy(uint32_t command, uint32_t bits) {
  // Replacing a row in place keeps one row per command, which matters because requiredBits stops
  // at the first match.
  for (Policy& p : policies_) {
    if (p.command == command) {
      p.bits = bits;
      return;
    }
  }
  policies_.push_back(Policy{command, bits});
}

uint32_t Handler::requiredBits(uint32_t command) const {
  for (Policy const& p : policies_) {
    if (p.command == command)
      return p.bits;
  }
  return POLICY_NONE_GRANTS;
}

bool Handler::checkPolicy(message const& msg) {
  // The loader stamps SYS_POLICY on what it forwards; a message without one comes from inside
  // the trusted side and may do everything.
  uint32_t policy;
  // Seen as a signed number, a policy with its top bit set is negative, which marks it as
  // unlimited.
  if (!msg.tryGet<U32>(SYS_POLICY, policy) || int32_t(policy) < 0)
    return true;
  uint32_t need = requiredBits(msg.get<U32>(SYS_CMD));
  // All needed bits must be present, not just one. Policy 192 (128 + 64) passes a need of 128 but
  // fails one of 512.
  return (policy & need) == need;
}

message Handler::getPolicies(message const& request) {
  uint32_t policy = 0;
  // Must agree with the test in checkPolicy, or the list would promise something other than what
  // is enforced. For an unlimited sender each row says true.
  bool limited = request.tryGet<U32>(SYS_POLICY, policy) && int32_t(policy) >= 0;
  vector<bytes> rows;
  for (Policy const& p : policies_) {
    // A row carries the command, the bits it needs and whether this sender holds them.
    message row;
    row.set<U32>(STD_ID, p.command);
    row.set<U32>(1, p.bits);
    row.set<Bool>(2, !limited || (policy & p.bits) == p.bits);
    rows.push_back(row.flatten());
  }
  message reply;
  reply.set<MessageArray>(STD_OBJS, rows);
  return reply;
}

// ---- handling -------------------------------------------------------------------------------------

void Handler::handleMessage(message& msg) {
  // Replies are taken out first, so they never reach the policy check or the command switch.
  if (msg.get<U32>(SYS_TYPE) == TYPE_REPLY) {
    handleReply(msg);
    return;
  }
  // Without a command only a broken-path error is acted on; anything else is dropped without an
  // answer.
  if (!msg.has<U32>(SYS_CMD)) {
    uint32_t code;
    string text;
    if (errorOf(msg, code, text) && code == ERROR_BRKPATH)
      onBrokenPath(msg);
    return;
  }
  message reply;
  // Answered ahead of the policy check, so a sender with few bits can still learn which commands
  // are open to it.
  if (msg.get<U32>(SYS_CMD) == CMD_GETPOLICIES)
    reply = getPolicies(msg);
  else if (!checkPolicy(msg))
    reply = errorReply(ERROR_NOTALLOWED);
  else
    reply = handleCommand(msg);
  // The command has run by now either way; this decides only whether its result is sent.
  if (msg.get<Bool>(SYS_REPLYEXP))
    sendReply(msg, std::move(reply));
}

message Handler::handleCommand(message& msg) {
  uint32_t cmd = msg.get<U32>(SYS_CMD);
  switch (cmd) {
    case CMD_NOOP:
      return message();
    case CMD_GET:
      return cmdGet(msg);
    case CMD_SET:
      return cmdSet(msg);
    case CMD_RESET:
      return cmdReset(msg);
    case CMD_GETCOUNT:
      return cmdGetCount(msg);
    case CMD_ADDOBJ:
      return cmdAddObj(msg);
    case CMD_GETOBJ:
    case CMD_SETOBJ:
    case CMD_REMOVEOBJ:
    case CMD_MOVEOBJ: {
      // The four object commands share the id lookup, so none of them runs without an id.
      uint32_t id;
      if (!msg.tryGet<U32>(STD_ID, id))
        return errorReply(ERROR_UNKNOWNID);
      if (cmd == CMD_GETOBJ)
        return cmdGetObj(id, msg);
      if (cmd == CMD_SETOBJ)
        return cmdSetObj(id, msg);
      if (cmd == CMD_REMOVEOBJ)
        return cmdRemoveObj(id, msg);
      return cmdMoveObj(id, msg);
    }
    case CMD_GETALL: {
      // A missing position or id reaches cmdGetAll as BADID.
      message reply = cmdGetAll(msg.get<U32>(STD_GETALLNO, BADID), msg.get<U32>(STD_GETALLID, BADID), msg);
      // The count is added to whatever cmdGetAll returned, even an error reply; -1 means unknown
      // and leaves the field out.
      int count = objectCount();
      if (count != -1)
        reply.set<U32>(STD_OBJ_COUNT, uint32_t(count));
      return reply;
    }
    case CMD_SUBSCRIBE:
      addSubscriber(msg);
      return message();
    case CMD_UNSUBSCRIBE:
      removeSubscriber(msg);
      return message();
    case CMD_DISCONNECTED:
      dropSubscribers(msg.get<U32Array>(SYS_FROM));
      return message();
    case CMD_UNNAMED:
      return cmdUnnamed(msg);
    default:
      return cmdOther(msg);
  }
}

message Handler::replyTo(message const& request, message reply) {
  // The requester finds its waiting callback by this id, so it must come back unchanged.
  reply.set<U32>(SYS_REQID, request.get<U32>(SYS_REQID));
  reply.set<U32>(SYS_TYPE, TYPE_REPLY);
  reply.set<U32Array>(SYS_TO, request.get<U32Array>(SYS_FROM));
  return reply;
}

void Handler::sendReply(message const& request, message reply) {
  reply = replyTo(request, std::move(reply));
  // Measured as it will leave, with this handler's id as SYS_FROM; the bound is cheap, the exact
  // size is taken only near the limit.
  if (reply.flattenedSize() + 16 > MAX_MSG_LEN) {
    // Works on a copy because sendMessage adds the id to SYS_FROM itself; setting it on the reply
    // would put it there twice.
    message probe = reply;
    probe.set<U32Array>(SYS_FROM, Path{uint32_t(id_)});
    // A short error takes the place of an oversized reply, so the requester still gets an answer.
    if (probe.flatten().size() > MAX_MSG_LEN)
      reply = replyTo(request, errorReply(ERROR_TOOBIG));
  }
  sendMessage(reply);
}

void Handler::onBrokenPath(message const&) {}

void Handler::handleReply(message const& reply) {
  auto it = requests_.find(reply.get<U32>(SYS_REQID));
  if (it == requests_.end())
    return;  // timed out or never ours: late replies are dropped
  // The callback is moved out and its entry erased before the call, so it may itself make requests
  // and change the table. A timeout arriving later finds no entry and does nothing.
  ReplyCallback callback = std::move(it->value.callback);
  requests_.erase(it);
  if (callback)
    callback(reply);
}

message Handler::cmdGet(message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdSet(message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdReset(message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdGetObj(uint32_t, message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdSetObj(uint32_t, message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdGetAll(uint32_t, uint32_t, message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdAddObj(message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdRemoveObj(uint32_t, message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdMoveObj(uint32_t, message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
// Receives each command without a case in handleCommand, among them CMD_START, CMD_POLL,
// CMD_CANCEL, CMD_SETFORM and CMD_NOTIFY.
message Handler::cmdOther(message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}
message Handler::cmdUnnamed(message const&) {
  return errorReply(ERROR_NOTIMP, "not implemented");
}

message Handler::cmdGetCount(message const&) {
  message reply;
  reply.set<U32>(STD_OBJ_COUNT, uint32_t(objectCount()));
  return reply;
}

message Handler::describe() {
  return message();
}

// Stands for an unknown count, for which the CMD_GETALL reply carries no STD_OBJ_COUNT.
int Handler::objectCount() {
  return -1;
}

void Handler::onSubscribe(message const&) {}
void Handler::onUnsubscribe(message const&) {}
void Handler::onDisconnected(Path const&) {}
void Handler::onChangesSent() {}

// ---- sending --------------------------------------------------------------------------------------

void Handler::sendMessage(message& msg) {
  Looper* looper = Looper::instance();
  if (!looper)
    return;
  Path from = msg.get<U32Array>(SYS_FROM);
  from.insert(from.begin(), uint32_t(id_));
  msg.set<U32Array>(SYS_FROM, from);
  looper->sendMessage(msg);
}

// Extends SYS_FROM as sendMessage does, but hands back the message the Looper returns. An empty
// message comes back when there is no Looper.
message Handler::exchangeMessage(message& msg, uint32_t limit) {
  Looper* looper = Looper::instance();
  if (!looper)
    return message();
  Path from = msg.get<U32Array>(SYS_FROM);
  from.insert(from.begin(), uint32_t(id_));
  msg.set<U32Array>(SYS_FROM, from);
  return looper->exchangeMessage(msg, limit);
}

void Handler::request(message msg, ReplyCallback callback, uint32_t timeout) {
  uint32_t requestId = nextRequestId();
  msg.set<U32>(SYS_REQID, requestId);
  msg.set<U32>(SYS_TYPE, TYPE_REQUEST);
  msg.set<Bool>(SYS_REPLYEXP, true);
  // Filed before the message is sent, so that even a reply arriving during the send finds its
  // callback.
  Outstanding& entry = requests_[requestId];
  entry.callback = std::move(callback);
  Runner* runner = Runner::instance();
  // With a zero timeout or no Runner there is no timer, and the entry stays until a reply comes.
  // The timer captures the request id, not the entry, which may be gone when it fires.
  if (timeout != 0 && runner)
    entry.timer = runner->addTimer(timeout, [this, requestId] { requestTimedOut(requestId); });
  sendMessage(msg);
}

void Handler::requestTimedOut(uint32_t requestId) {
  auto it = requests_.find(requestId);
  if (it == requests_.end())
    return;
  ReplyCallback callback = std::move(it->value.callback);
  requests_.erase(it);
  // The callback gets a message holding only the request id. Unlike a real reply it has no
  // TYPE_REPLY, which lets the callback tell the two apart.
  message timedOut;
  timedOut.set<U32>(SYS_REQID, requestId);
  if (callback)
    callback(timedOut);
}

}  // namespace ob
