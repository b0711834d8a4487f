// ob::Handler's subscribers, notifications and batched changes.
#include "service/Handler.h"

#include <utility>

#include "service/Assert.h"
#include "service/Runner.h"

namespace ob {

namespace {

// Keeps a handler's subscriber records and turns changed objects into notifications for them. A
// change enters through addChange, waits in a map keyed by object id, and leaves through
// sendChanges when the zero-delay timer fires, the map reaches its limit or the state is saved.
// sendChanges orders the batch, splits it by size and hands each part to sendNotify, which asks
// wantsNotify about each subscriber and sends one message to those that accept.
bool startsWith(Path const& path, Path const& prefix) {
  if (prefix.size() > path.size())
    return false;
  for (unsigned i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i])
      return false;
  }
  return true;
}

}  // namespace

// ---- subscribers ----------------------------------------------------------------------------------

void Handler::restoreState(message const& state) {
  subscribers_.clear();
  for (bytes const& flat : state.get<MessageArray>(1))
    subscribers_.push_back(message(flat));
}

message Handler::saveState() {
  // The saved state has no field for pending changes, so they go out before it is built.
  sendChanges();
  vector<bytes> subs;
  for (message const& s : subscribers_)
    subs.push_back(s.flatten());
  message state;
  state.set<MessageArray>(1, subs);
  return state;
}

void Handler::addSubscriber(message const& request) {
  Path const& from = request.get<U32Array>(SYS_FROM);
  // The sender's path is the key: a second subscription from the same path is ignored, and the
  // command chosen by the first stays in force.
  for (message const& s : subscribers_) {
    if (s.get<U32Array>(SYS_FROM) == from)
      return;
  }
  // The record keeps the request's own fields; SYS_CMD becomes the command of the notifications
  // the subscriber wants.
  message sub = request;
  sub.erase<U32Array>(SYS_TO);
  sub.erase<U32>(SYS_REQID);
  sub.erase<U32>(SYS_TYPE);
  sub.erase<Bool>(SYS_REPLYEXP);
  sub.erase<U32>(SYS_POLICY);
  // wantsNotify compares this value with the notification's SYS_NOTIFYCMD. Both sides default to
  // CMD_NOTIFY, so a plain subscription matches a plain notification.
  sub.set<U32>(SYS_CMD, request.get<U32>(SYS_NOTIFYCMD, CMD_NOTIFY));
  sub.erase<U32>(SYS_NOTIFYCMD);
  subscribers_.push_back(sub);
  onSubscribe(subscribers_.back());
}

void Handler::removeSubscriber(message const& request) {
  Path const& from = request.get<U32Array>(SYS_FROM);
  for (unsigned i = 0; i < subscribers_.size(); ++i) {
    if (subscribers_[i].get<U32Array>(SYS_FROM) == from) {
      // Copied before the erase, because onUnsubscribe runs after the record has left the list.
      message sub = subscribers_[i];
      subscribers_.erase(subscribers_.begin() + i);
      onUnsubscribe(sub);
      return;
    }
  }
}

void Handler::dropSubscribers(Path const& path) {
  // Runs from the back so that an erase shifts only records already checked. onUnsubscribe is not
  // called here; an empty path matches every record.
  for (unsigned i = subscribers_.size(); i-- > 0;) {
    if (startsWith(subscribers_[i].get<U32Array>(SYS_FROM), path))
      subscribers_.erase(subscribers_.begin() + i);
  }
  onDisconnected(path);
}

bool Handler::wantsNotify(message const& subscriber, message const& notification) {
  Path originator;
  // The sender that caused a change is not told about it again.
  if (notification.tryGet<U32Array>(SYS_ORIGINATOR, originator) &&
      originator == subscriber.get<U32Array>(SYS_FROM))
    return false;
  return subscriber.get<U32>(SYS_CMD) == notification.get<U32>(SYS_NOTIFYCMD, CMD_NOTIFY);
}

void Handler::sendNotify(message msg) {
  SERVICE_ASSERT(msg.has<U32>(SYS_CMD), "looper", 523);
  int count = objectCount();
  if (count != -1)
    msg.set<U32>(STD_OBJ_COUNT, uint32_t(count));
  // One message to every subscriber that wants it: one path alone, or the multi-destination form
  // 0xff0002 followed by each path as its length and elements.
  Path first;
  Path to;
  unsigned targets = 0;
  for (message const& s : subscribers_) {
    if (!wantsNotify(s, msg))
      continue;
    Path const& path = s.get<U32Array>(SYS_FROM);
    if (targets == 0) {
      first = path;
    } else {
      // The second match switches to the multi-destination form. Paths {5, 9} and {7} give
      // 0xFF0002, 2, 5, 9, 1, 7.
      if (targets == 1) {
        to.push_back(0xFF0002);
        to.push_back(first.size());
        to.insert(to.end(), first.begin(), first.end());
      }
      to.push_back(path.size());
      to.insert(to.end(), path.begin(), path.end());
    }
    ++targets;
  }
  if (targets == 0)
    return;
  msg.set<U32Array>(SYS_TO, targets == 1 ? first : to);
  sendMessage(msg);
}

// ---- changes --------------------------------------------------------------------------------------

void Handler::addChange(uint32_t objectId, message const& object, Path const& from) {
  if (subscribers_.empty())
    return;
  if (changes_.empty()) {
    originator_ = from;
    originatorKnown_ = !from.empty();
    if (Runner* runner = Runner::instance())
      flushTimer_ = runner->addTimer(0, [this] { sendChanges(); });
  } else if (originatorKnown_ && from != originator_) {
    // One change from a different sender clears the flag for the whole batch, so the notification
    // names no originator and the first sender receives it too.
    originatorKnown_ = false;
  }
  // A later change to the same id replaces the earlier one, so the limit counts distinct objects.
  changes_[objectId] = object;
  if (changes_.size() >= MAX_PENDING_CHANGES)
    sendChanges();
}

void Handler::sendChanges() {
  flushTimer_.reset();
  if (changes_.empty())
    return;
  vector<uint32_t> order;
  for (auto const& entry : changes_) {
    message const& obj = entry.value;
    uint32_t id = entry.key;
    SERVICE_ASSERT(!obj.empty(), "looper", 603);
    SERVICE_ASSERT(id == ob::BADID || obj.get<U32>(STD_ID, ob::BADID) == id, "looper", 604);
    order.push_back(id);
  }
  // An object with STD_NEXTID stands right before that object when it changed too.
  for (auto const& entry : changes_) {
    uint32_t next;
    // An object naming itself is skipped: once erased below, it could not be found as the insert
    // position.
    if (!entry.value.tryGet<U32>(STD_NEXTID, next) || next == entry.key || !changes_.contains(next))
      continue;
    unsigned from = 0;
    while (order[from] != entry.key)
      ++from;
    order.erase(order.begin() + from);
    // Searched after the erase, as that may have shifted the position. With order 3, 5, 8 and
    // object 8 naming 3, the result is 8, 3, 5.
    unsigned to = 0;
    while (order[to] != next)
      ++to;
    order.insert(order.begin() + to, entry.key);
  }

  // The batch is detached before sending, so a change added during the sends starts a new batch
  // with its own originator and timer.
  map<uint32_t, message> batch;
  batch.swap(changes_);
  Path originator = originator_;
  bool known = originatorKnown_;
  originator_.clear();
  originatorKnown_ = false;

  vector<bytes> objs;
  uint32_t used = 0;
  auto flush = [&] {
    message note;
    note.set<U32>(SYS_CMD, CMD_NOTIFY);
    if (known)
      note.set<U32Array>(SYS_ORIGINATOR, originator);
    note.set<MessageArray>(STD_OBJS, objs);
    sendNotify(note);
    objs.clear();
    used = 0;
  };
  for (uint32_t id : order) {
    bytes flat = batch.get(id)->flatten();
    // Sizes 9000, 7000 and 1000 go out as two notifications, since 17000 exceeds the limit. A
    // single object above the limit still goes, alone.
    if (!objs.empty() && used + flat.size() > MAX_NOTIFY_OBJECTS_BYTES)
      flush();
    used += flat.size();
    objs.push_back(std::move(flat));
  }
  if (!objs.empty())
    flush();
  onChangesSent();
}

}  // namespace ob
