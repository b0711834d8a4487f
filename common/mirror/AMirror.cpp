// AMirror: subscription, paged reads, notifications and commands of one mirrored collection.
#include "common/mirror/AMirror.h"

#include <utility>

#include "base/Text.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

namespace {

// Each element of STD_OBJS is a complete flat message of its own; a damaged one is dropped
// whole rather than applied with the fields read before the damage.
[[nodiscard]] bool parseElement(ob::bytes const& flat, ob::message& out) {
  return out.parse(flat.data(), flat.size());
}

}  // namespace

AMirror::AMirror() = default;

AMirror::~AMirror() {
  stop();
  path_ = vector<uint32_t>();
  pendingRead_ = nullptr;
  notifyHandler_ = nullptr;
  messenger_ = nullptr;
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
  if (!messenger_)
    return;
  ob::message page;
  page.set<ob::U32>(ob::SYS_CMD, ob::CMD_GETALL);
  page.set<ob::U32Array>(ob::SYS_TO, path_);
  page.set<ob::U32>(ob::STD_GETALLID, cursor);
  page.set<ob::U32>(ob::STD_FILTER, filter_);
  if (singleId_ != BaseObject::noId)
    page.set<ob::U32>(ob::STD_ID, singleId_);
  askedCursor_ = cursor;
  pendingRead_ = messenger_->send(
      page, [this](ob::message const& reply) { onGetall(reply); }, pageTimeoutMs);
}

void AMirror::onGetall(ob::message const& reply) {
  // Replies reach a mirror that a listener may let go of; it stays alive to the end of this.
  ref_ptr<AMirror> keep(this);
  if (ob::isErrorReply(reply)) {
    readError_ = ob::replyErrorText(reply);
    cout << logPrefix() << "onGetall: " << readError_ << '\n';
    endRead(true);
    return;
  }
  applyMessageObjects(reply);
  uint32_t cursor = reply.get<ob::U32>(ob::STD_GETALLID, BaseObject::noId);
  // A page without objects that names a further cursor is a sparse or filtered page, not the
  // end: stopping there would cut the list short. Only a cursor that does not move ends it.
  if (cursor != BaseObject::noId && cursor != askedCursor_) {
    getall(cursor);
    return;
  }
  readError_ = string();
  endRead(false);
}

void AMirror::endRead(bool failed) {
  pendingRead_ = nullptr;
  // What was announced while the first read ran is newer than the pages that came before it;
  // applying it now, silently, makes it part of the state the reset announces.
  if (!fresh_ && !early_.empty()) {
    vector<ob::message> early = std::move(early_);
    early_ = vector<ob::message>();
    for (uint32_t i = 0; i < early.size(); ++i)
      applyMessageObjects(early[i]);
  }
  if (!fresh_) {
    fresh_ = true;
    fire(enum_change::reset, nullptr);
    freshCallbacks_.fireOnce();
  }
  if (refreshing_) {
    refreshing_ = false;
    if (failed) {
      // A failed read says nothing about which objects are gone: removing every object not read
      // yet would empty the views and pull objects from under their editors. They stay, with
      // the error kept in readError.
      for (BaseObject* o = next(nullptr); o; o = next(o))
        o->setFlags(o->flags() & ~BaseObject::staleFlag);
    } else {
      sweepStale();
    }
  }
}

void AMirror::sweepStale() {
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
    fire(enum_change::removed, o);
    if (find(o->getId()) == o)
      removeObject(o);
  }
}

void AMirror::applyMessageObjects(ob::message const& msg) {
  auto const& objs = msg.get<ob::MessageArray>(ob::STD_OBJS);
  for (uint32_t i = 0; i < objs.size(); ++i) {
    ob::message element;
    if (!parseElement(objs[i], element)) {
      cout << logPrefix() << "drop malformed object, len:" << objs[i].size() << '\n';
      continue;
    }
    applyObject(element);
  }
}

void AMirror::applyObject(ob::message& msg) {
  uint32_t id = msg.get<ob::U32>(ob::STD_ID);
  uint32_t dead = msg.get<ob::U32>(ob::STD_DEAD);
  BaseObject* known = find(id);
  if (dead) {
    if (!known)
      return;
    ref_ptr<BaseObject> keep(known);
    if (fresh_)
      fire(enum_change::removed, known);
    if (find(id) == known)
      removeObject(known);
    return;
  }
  if (known) {
    known->setFlags(known->flags() & ~BaseObject::staleFlag);
    known->takeFields(msg, 7);
    // The object's id is its key in the tree; a message that names another id there would
    // leave the tree out of order.
    known->setId(id);
    if (ordered) {
      auto* oo = dynamic_cast<OrderedObject*>(known);
      if (oo) {
        uint32_t nextId;
        if (msg.tryGet<ob::U32>(ob::STD_NEXTID, nextId))
          oo->nextId = nextId;
        linkBefore(known, oo->nextId);
      }
    }
    if (fresh_)
      fire(enum_change::changed, known);
    return;
  }
  ref_ptr<BaseObject> created = createObject();
  if (!created) {
    cout << logPrefix() << "cannot make objects of this list, id " << id << '\n';
    return;
  }
  created->takeFields(msg, 7);
  created->setId(id);
  insert(created);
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
}

void AMirror::onNotify(ob::message const& msg) {
  if (msg.get<ob::U32>(ob::SYS_CMD) != ob::CMD_NOTIFY)
    return;
  ref_ptr<AMirror> keep(this);
  if (!fresh_) {
    // A change announced while the first read runs may concern an object an earlier page
    // already delivered; dropping it would leave that object stale until some later refresh.
    early_.push_back(msg);
    return;
  }
  applyMessageObjects(msg);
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

IBase* AMirror::addFreshCb(function<void()> const& callback) {
  if (!callback)
    return nullptr;
  if (fresh_) {
    callback();
    return nullptr;
  }
  return freshCallbacks_.connect(callback);
}
