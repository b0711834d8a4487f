// AMirror: subscription, paged reads, notifications and commands of one mirrored collection.
#include "common/mirror/AMirror.h"

#include <algorithm>
#include <utility>

#include "base/Text.h"
#include "common/object/ObjectInterface.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

namespace {

// Each element of STD_OBJS is a complete flat message of its own; a damaged one is dropped
// whole rather than applied with the fields read before the damage.
[[nodiscard]] bool parseElement(ob::bytes const& flat, ob::message& out) {
  return out.parse(flat.data(), flat.size());
}

uint64_t fieldBytesOf(BaseObject const* object) {
  ObjectInterface* iface = object->getIface();
  return iface ? iface->valueBytes(object) : 0;
}

}  // namespace

AMirror::AMirror() : budget_(new MirrorBudget) {}

AMirror::~AMirror() {
  stop();
  // The objects go with the enumeration after this; what they counted goes back now.
  if (shortOfRoom_)
    budget_->removeShortList();
  budget_->giveBack(held_);
  held_ = 0;
  path_ = vector<uint32_t>();
  pendingRead_ = nullptr;
  notifyHandler_ = nullptr;
  messenger_ = nullptr;
}

void AMirror::setMessenger(ob::ZorvMessenger* messenger) {
  messenger_ = messenger;
  // Lists a window or a tool mirrors over the connection (a device's interface rows, a tool's
  // results) count with the session's own: each had a bound of its own before.
  if (MirrorBudget* shared = sharedMirrorBudget(messenger))
    setBudget(shared);
}

void AMirror::setBudget(MirrorBudget* budget) {
  if (!budget || budget == budget_)
    return;
  budget_->giveBack(held_);
  budget->take(held_);
  if (shortOfRoom_) {
    budget_->removeShortList();
    budget->addShortList();
  }
  budget_ = budget;
}

string AMirror::logPrefix() const {
  string out("AMirror-");
  out.append(type);
  out.append("-[");
  for (uint32_t i = 0; i < path_.size(); ++i) {
    if (i)
      out.append(", ");
    out.append(formatString("%u", path_[i]));
  }
  out.append(formatString("]-%d: ", ordered ? 1 : 0));
  return out;
}

void AMirror::start(vector<uint32_t> const& path, bool orderedList, uint32_t single) {
  stop();
  refreshing_ = false;
  // What belongs to the read of the old path goes with it: its held notifications applied to
  // the new collection showed rows of the previous one, and its error and cursors are not this
  // read's.
  pendingRead_ = nullptr;
  early_ = vector<ob::message>();
  earlyBytes_ = 0;
  earlyDropped_ = false;
  readError_ = string();
  readErrorCode_ = 0;
  askedCursor_ = BaseObject::noId;
  askedCursors_.clear();
  passPages_ = 0;
  passObjects_ = 0;
  passBytes_ = 0;
  if (&path != &path_)
    path_ = path;
  setId(path_.empty() ? BaseObject::noId : path_[path_.size() - 1]);
  ordered = orderedList;
  singleId_ = single;
  if (!messenger_)
    return;
  notifyHandler_ = messenger_->addHandler([this](ob::message const& msg) { onNotify(msg); });
  ob::message subscribe;
  subscribe.set<ob::U32>(ob::SYS_CMD, ob::CMD_SUBSCRIBE);
  subscribe.set<ob::U32Array>(ob::SYS_FROM, vector<uint32_t>{notifyHandler_->id()});
  subscribe.set<ob::U32Array>(ob::SYS_TO, path_);
  (void)messenger_->send(subscribe);
  refresh(filter_);
}

void AMirror::refresh(uint32_t newFilter) {
  if (refreshing_)
    return;
  filter_ = newFilter;
  refreshing_ = true;
  rereads_ = 0;
  earlyDropLogged_ = false;
  beginPass();
}

void AMirror::beginPass() {
  shifted_ = false;
  passShort_ = false;
  pageRetried_ = false;
  earlyDropped_ = false;
  askedCursors_.clear();
  passPages_ = 0;
  passObjects_ = 0;
  passBytes_ = 0;
  for (BaseObject* o = next(nullptr); o; o = next(o))
    o->setFlags(o->flags() | BaseObject::staleFlag);
  getall(BaseObject::noId);
}

void AMirror::stop() {
  if (!messenger_ || !notifyHandler_)
    return;
  ob::message unsubscribe;
  unsubscribe.set<ob::U32>(ob::SYS_CMD, ob::CMD_UNSUBSCRIBE);
  unsubscribe.set<ob::U32Array>(ob::SYS_FROM, vector<uint32_t>{notifyHandler_->id()});
  unsubscribe.set<ob::U32Array>(ob::SYS_TO, path_);
  (void)messenger_->send(unsubscribe);
}

void AMirror::getall(uint32_t cursor) {
  askedCursor_ = cursor;
  askedCursors_.insert(cursor);
  if (!messenger_)
    return;
  ob::message page;
  page.set<ob::U32>(ob::SYS_CMD, ob::CMD_GETALL);
  page.set<ob::U32Array>(ob::SYS_TO, path_);
  page.set<ob::U32>(ob::STD_GETALLID, cursor);
  page.set<ob::U32>(ob::STD_FILTER, filter_);
  if (singleId_ != BaseObject::noId)
    page.set<ob::U32>(ob::STD_ID, singleId_);
  pendingRead_ = messenger_->send(
      page, [this](ob::message const& reply) { onGetall(reply); }, pageTimeoutMs);
}

void AMirror::onGetall(ob::message const& reply) {
  // Replies reach a mirror that a listener may let go of; it stays alive to the end of this.
  ref_ptr<AMirror> keep(this);
  uint32_t code = 0;
  if (ob::isErrorReply(reply, &code)) {
    readErrorCode_ = code;
    readError_ = ob::replyErrorText(reply);
    cout << logPrefix() << "onGetall: " << readError_ << '\n';
    // A busy server or a lost page is often gone the next moment; ending the read here left a
    // list cut short while the session said "connected".
    if (!pageRetried_) {
      pageRetried_ = true;
      getall(askedCursor_);
      return;
    }
    endRead(true);
    return;
  }
  pageRetried_ = false;
  // The limits are checked before the page is taken: its objects would be past them.
  auto const& objs = reply.get<ob::MessageArray>(ob::STD_OBJS);
  uint32_t objects = objs.size();
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < objects; ++i)
    bytes += objs[i].size();
  string why;
  if (++passPages_ > pageLimit_)
    why = formatString("the read passed its limit of %u pages", pageLimit_);
  else if (objects > objectLimit_ - std::min(passObjects_, objectLimit_))
    why = formatString("the read passed its limit of %u objects", objectLimit_);
  else if (bytes > byteLimit_ - std::min(passBytes_, byteLimit_))
    why = formatString("the read passed its limit of %llu bytes", (unsigned long long)byteLimit_);
  if (!why.empty()) {
    readError_ = why;
    readErrorCode_ = 0;
    endFailedRead(why.c_str());
    return;
  }
  passObjects_ += objects;
  passBytes_ += bytes;
  if (!applyMessageObjects(reply, false)) {
    // The mirrors hold all they may: asking for more pages would only bring more to refuse. What
    // the page brought within the room stays; the list is short until a read of it ends whole.
    string why = formatString("the mirrors passed their limit of %llu bytes in all",
                              (unsigned long long)budget_->limit());
    passShort_ = true;
    // A list short of room already said so once: a read that meets the limit again ends quietly.
    bool told = shortOfRoom_;
    markShortOfRoom();
    readError_ = why;
    readErrorCode_ = 0;
    endFailedRead(why.c_str(), !told);
    return;
  }
  uint32_t cursor = reply.get<ob::U32>(ob::STD_GETALLID, BaseObject::noId);
  // A page without objects that names a further cursor is a sparse or filtered page, not the
  // end: stopping there would cut the list short. A cursor asked already in this pass ends it,
  // or a server that cycles through cursors would be asked for ever.
  if (cursor != BaseObject::noId && !askedCursors_.contains(cursor)) {
    getall(cursor);
    return;
  }
  if (cursor != BaseObject::noId)
    cout << logPrefix() << "cursor " << cursor << " came again; the read ends\n";
  readError_ = string();
  readErrorCode_ = 0;
  endPass();
}

void AMirror::applyEarly() {
  // What was announced while the first read ran is newer than the pages that came before it;
  // applying it now, silently, makes it part of the state the reset announces.
  if (fresh_ || early_.empty())
    return;
  vector<ob::message> early = std::move(early_);
  early_ = vector<ob::message>();
  earlyBytes_ = 0;
  for (uint32_t i = 0; i < early.size(); ++i) {
    if (!applyMessageObjects(early[i], true))
      noteNoRoom();
  }
}

void AMirror::endPass() {
  pendingRead_ = nullptr;
  applyEarly();
  if (earlyDropped_)
    shifted_ = true;
  if (shifted_ && rereads_ < rereadLimit) {
    ++rereads_;
    beginPass();
    return;
  }
  if (shifted_) {
    // Sweeping now could remove objects that a shift hid from the pages; keeping them costs
    // at most an object the server removed unannounced, until the next whole read.
    cout << logPrefix() << "the list kept changing during " << (rereads_ + 1)
         << " reads; it stays marked stale until it is read again\n";
    clearStaleMarks();
    stale_ = true;
  } else {
    sweepStale(fresh_);
    // Every page was taken, but a notification held for the end may have found no room.
    stale_ = passShort_;
    if (!passShort_ && shortOfRoom_) {
      shortOfRoom_ = false;
      budget_->removeShortList();
    }
  }
  finishRead();
}

void AMirror::endRead(bool failed) {
  if (!failed) {
    endPass();
    return;
  }
  endFailedRead("a page failed twice");
}

void AMirror::endFailedRead(char const* why, bool log) {
  pendingRead_ = nullptr;
  applyEarly();
  // A failed read says nothing about which objects are gone: removing every object not read yet
  // would empty the views and pull objects from under their editors. They stay, with the error
  // kept in readError, and the mirror marked stale for the next whole read.
  if (log)
    cout << logPrefix() << why << "; the list stays marked stale until it is read again\n";
  clearStaleMarks();
  stale_ = true;
  finishRead();
}

void AMirror::finishRead() {
  mendOrder();
  refreshing_ = false;
  if (!fresh_) {
    fresh_ = true;
    fire(enum_change::reset, nullptr);
    freshCallbacks_.fireOnce();
  }
  // A fresh callback may have started the next read already: those waiting wait for that one.
  if (!refreshing_)
    readCallbacks_.fireOnce();
}

void AMirror::clearStaleMarks() {
  for (BaseObject* o = next(nullptr); o; o = next(o))
    o->setFlags(o->flags() & ~BaseObject::staleFlag);
}

void AMirror::sweepStale(bool announce) {
  // Listeners run between removals and may change the set: the stale objects are gathered
  // first, and each is checked again before it goes.
  vector<ref_ptr<BaseObject>> stale;
  for (BaseObject* o = next(nullptr); o; o = next(o)) {
    if (o->flags() & BaseObject::staleFlag)
      stale.push_back(ref_ptr<BaseObject>(o));
  }
  for (uint32_t i = 0; i < stale.size(); ++i) {
    BaseObject* o = stale[i];
    if (find(o->getId()) != o || !(o->flags() & BaseObject::staleFlag))
      continue;
    if (announce)
      fire(enum_change::removed, o);
    if (find(o->getId()) == o)
      dropObject(o);
  }
}

void AMirror::mendOrder() {
  if (!ordered)
    return;
  // Each object was placed before its next as it came; when a later object moved away from an
  // earlier one (a re-read over an order that changed), the links no longer follow the next
  // ids, which are all current. A walk finds that without a lookup; only then is the ring
  // rebuilt, from each object no other names as its next, along the next ids.
  bool follows = true;
  for (BaseObject* o = next(nullptr); o && follows; o = next(o)) {
    auto* oo = dynamic_cast<OrderedObject*>(o);
    if (!oo)
      return;
    BaseObject* after = next(o);
    if (after)
      follows = oo->nextId == after->getId();
    else
      follows = oo->nextId == BaseObject::noId || !find(oo->nextId);
  }
  if (follows)
    return;
  vector<BaseObject*> before;
  set<uint32_t> named;
  for (BaseObject* o = next(nullptr); o; o = next(o)) {
    before.push_back(o);
    uint32_t n = static_cast<OrderedObject*>(o)->nextId;
    if (n != o->getId() && find(n))
      named.insert(n);
  }
  set<uint32_t> placed;
  auto place = [&](BaseObject* o) {
    placed.insert(o->getId());
    unlinkOrder(o);
    linkBefore(o, BaseObject::noId);
  };
  for (BaseObject* head : before) {
    if (named.contains(head->getId()) || placed.contains(head->getId()))
      continue;
    for (BaseObject* o = head; o && !placed.contains(o->getId());
         o = find(static_cast<OrderedObject*>(o)->nextId))
      place(o);
  }
  // Objects on a ring of next ids have no head; they keep their order, last.
  for (BaseObject* o : before) {
    if (!placed.contains(o->getId()))
      place(o);
  }
}

bool AMirror::shiftsPages(vector<ob::bytes> const& objs) {
  for (uint32_t i = 0; i < objs.size(); ++i) {
    ob::message element;
    if (!parseElement(objs[i], element))
      continue;
    if (element.get<ob::U32>(ob::STD_DEAD))
      return true;
    uint32_t nextId;
    if (ordered && element.tryGet<ob::U32>(ob::STD_NEXTID, nextId)) {
      auto* held = dynamic_cast<OrderedObject*>(find(element.get<ob::U32>(ob::STD_ID)));
      if (held && held->nextId != nextId)
        return true;
    }
  }
  return false;
}

bool AMirror::applyMessageObjects(ob::message const& msg, bool notified) {
  auto const& objs = msg.get<ob::MessageArray>(ob::STD_OBJS);
  bool roomForAll = true;
  for (uint32_t i = 0; i < objs.size(); ++i) {
    ob::message element;
    if (!parseElement(objs[i], element)) {
      cout << logPrefix() << "drop malformed object, len:" << objs[i].size() << '\n';
      continue;
    }
    // One object refused leaves the others of the message to be applied: those that do not
    // grow, or fit, still do.
    if (!applyObject(element, notified, objs[i].size()))
      roomForAll = false;
  }
  return roomForAll;
}

void AMirror::dropObject(BaseObject* object) {
  uint32_t bytes = object->mirrorBytes();
  held_ -= bytes < held_ ? bytes : held_;
  budget_->giveBack(bytes);
  object->setMirrorBytes(0);
  removeObject(object);
}

void AMirror::recount(BaseObject* object, uint64_t now) {
  // No object reaches 4 GiB within a budget: a message is shorter than that, and the budget
  // refuses growth past its limit.
  if (now > UINT32_MAX)
    now = UINT32_MAX;
  uint32_t before = object->mirrorBytes();
  held_ = held_ - (before < held_ ? before : held_) + now;
  budget_->giveBack(before);
  budget_->take(now);
  object->setMirrorBytes(uint32_t(now));
}

void AMirror::markShortOfRoom() {
  if (shortOfRoom_)
    return;
  shortOfRoom_ = true;
  budget_->addShortList();
}

void AMirror::noteNoRoom() {
  passShort_ = true;
  stale_ = true;
  // One line for the list, not one for each object it refuses: a server announcing objects
  // without end would otherwise fill the log as it filled the memory before.
  if (shortOfRoom_)
    return;
  markShortOfRoom();
  cout << logPrefix() << "the mirrors passed their limit of " << budget_->limit()
       << " bytes in all; the list takes nothing more that grows it and stays marked stale until it is read "
          "again\n";
}

bool AMirror::applyObject(ob::message& msg, bool notified, uint32_t wireBytes) {
  uint32_t id = msg.get<ob::U32>(ob::STD_ID);
  uint32_t dead = msg.get<ob::U32>(ob::STD_DEAD);
  BaseObject* known = find(id);
  // A read runs: a refresh, or the first read (which a mirror without a messenger never starts
  // itself).
  bool watch = notified && (refreshing_ || !fresh_);
  if (dead) {
    if (watch)
      shifted_ = true;
    if (!known)
      return true;
    ref_ptr<BaseObject> keep(known);
    if (fresh_)
      fire(enum_change::removed, known);
    if (find(id) == known)
      dropObject(known);
    return true;
  }
  if (known) {
    // Read in place: a field the message leaves out keeps its value. A server may send only
    // what changed (a status poll, a rename), and a page read with a narrower filter only its
    // fields; taking a missing field as gone blanked the name, the custom fields and the maps
    // of every device such a notice named, and the next Ok of an open window wrote the blanks
    // back. A field that became empty comes with its empty value.
    if (!budget_->fits(wireBytes)) {
      // Near the limit the change is tried on a copy first: one that makes the object larger
      // past the limit is not taken, one that does not grow it still applies. Every notice on
      // a held object was taken before, and a server could grow one without end. The copy is
      // made through the fields (a mirror's copyObject may copy nothing), and reads the change
      // without taking it, so that the object still can.
      if (ref_ptr<BaseObject> trial = createObject()) {
        ob::message held;
        known->writeFields(held, 7);
        trial->takeFields(held, 7);
        trial->readFields(msg, 7);
        uint64_t after = fieldBytesOf(trial);
        uint32_t before = known->mirrorBytes();
        if (after > before && !budget_->fits(after - before))
          return false;
      }
    }
    // A change of numbers and flags only (a status poll) leaves the texts and lists as they
    // were, and the object's count with them: only a message with other values is counted again.
    bool sizesMayChange = msg.body().scalars || msg.body().arrays;
    known->takeFields(msg, 7);
    known->setFlags(known->flags() & ~BaseObject::staleFlag);
    if (sizesMayChange)
      recount(known, fieldBytesOf(known));
    // The object's id is its key in the tree; a message that names another id there would
    // leave the tree out of order.
    known->setId(id);
    if (ordered) {
      auto* oo = dynamic_cast<OrderedObject*>(known);
      if (oo) {
        uint32_t nextId;
        if (msg.tryGet<ob::U32>(ob::STD_NEXTID, nextId)) {
          if (watch && nextId != oo->nextId)
            shifted_ = true;
          oo->nextId = nextId;
        }
        linkBefore(known, oo->nextId);
      }
    }
    if (fresh_)
      fire(enum_change::changed, known);
    return true;
  }
  if (watch)
    shifted_ = true;
  ref_ptr<BaseObject> created = createObject();
  if (!created) {
    cout << logPrefix() << "cannot make objects of this list, id " << id << '\n';
    return true;
  }
  created->takeFields(msg, 7);
  created->setId(id);
  uint64_t bytes = fieldBytesOf(created);
  if (!budget_->fits(bytes))
    return false;
  insert(created);
  recount(created, bytes);
  if (ordered) {
    if (auto* oo = dynamic_cast<OrderedObject*>(created.get())) {
      uint32_t nextId;
      if (msg.tryGet<ob::U32>(ob::STD_NEXTID, nextId))
        oo->nextId = nextId;
      linkBefore(created, oo->nextId);
    }
  }
  if (fresh_)
    fire(enum_change::added, created);
  return true;
}

void AMirror::onNotify(ob::message const& msg) {
  if (msg.get<ob::U32>(ob::SYS_CMD) != ob::CMD_NOTIFY)
    return;
  ref_ptr<AMirror> keep(this);
  if (!fresh_) {
    // A change announced while the first read runs may concern an object an earlier page
    // already delivered; dropping it would leave that object stale until some later refresh.
    // Held ones are bounded: past the limit they all go, and the list is read again instead.
    if (earlyDropped_)
      return;
    auto const& objs = msg.get<ob::MessageArray>(ob::STD_OBJS);
    uint64_t bytes = 64;
    for (uint32_t i = 0; i < objs.size(); ++i)
      bytes += objs[i].size() + 16;
    if (earlyBytes_ + bytes > earlyQueueLimit) {
      early_ = vector<ob::message>();
      earlyBytes_ = 0;
      earlyDropped_ = true;
      if (!earlyDropLogged_) {
        earlyDropLogged_ = true;
        cout << logPrefix() << "notifications during the first read passed " << earlyQueueLimit
             << " bytes; dropped, the list is read again\n";
      }
      return;
    }
    earlyBytes_ += uint32_t(bytes);
    early_.push_back(msg);
    // Whether it removes or moves an object is decided now, against what the pages brought so
    // far: a later page may already carry the moved object's new place, and then nothing would
    // look changed when the held notification is applied at the end.
    if (!shifted_)
      shifted_ = shiftsPages(objs);
    return;
  }
  if (!applyMessageObjects(msg, true))
    noteNoRoom();
}

ref_ptr<IBase> AMirror::sendCommand(uint32_t command, ReplyCallback const& callback, BaseObject* object,
                                    bool flag) {
  if (!messenger_)
    return nullptr;
  ob::message msg;
  if (object)
    object->writeFields(msg, 5);
  msg.set<ob::U32>(ob::SYS_CMD, command);
  msg.set<ob::U32Array>(ob::SYS_TO, path_);
  msg.set<ob::Bool>(FIELD_COMMAND_FLAG, flag);
  ref_ptr<ob::MessengerHandler> handle = messenger_->send(msg, callback);
  return ref_ptr<IBase>(handle.get());
}

IBase* AMirror::whenRead(function<void()> const& callback) {
  if (!callback)
    return nullptr;
  if (!refreshing_) {
    callback();
    return nullptr;
  }
  return readCallbacks_.connect(callback);
}

IBase* AMirror::addFreshCb(function<void()> const& callback) {
  if (!callback)
    return nullptr;
  if (fresh_) {
    callback();
    return nullptr;
  }
  return freshCallbacks_.connect(callback);
}
