// DemoHandler: objects keyed by id; every change goes to the subscribers through the batched
// change notifications of ob::Handler.
#include "DemoHandler.h"

namespace demo {

namespace {

ob::message makeObject(uint32_t id, char const* name, uint32_t value) {
  ob::message o;
  o.set<ob::U32>(ob::STD_ID, id);
  o.set<ob::String>(FIELD_NAME, string(name));
  o.set<ob::U32>(FIELD_VALUE, value);
  return o;
}

// Only the object's own fields travel: the request's routing fields stay behind.
ob::message objectFields(ob::message const& request) {
  // Copies only the fields the request carries, so a request with just FIELD_VALUE gives a message
  // without FIELD_NAME, and merging it leaves the stored name alone.
  ob::message o;
  if (request.has<ob::String>(FIELD_NAME))
    o.set<ob::String>(FIELD_NAME, request.get<ob::String>(FIELD_NAME));
  if (request.has<ob::U32>(FIELD_VALUE))
    o.set<ob::U32>(FIELD_VALUE, request.get<ob::U32>(FIELD_VALUE));
  return o;
}

}  // namespace

DemoHandler::DemoHandler() {
  for (char const* name : {"alder", "birch", "cedar"}) {
    // The three objects get ids 1, 2 and 3, which leaves nextId_ at 4 for the first added one.
    objects_[nextId_] = makeObject(nextId_, name, 0);
    ++nextId_;
  }
}

// Call this after the table has been updated: it looks the id up again and reports what it finds.
// An id that is gone is reported as a message holding just the id and the dead flag.
void DemoHandler::changed(uint32_t id, ob::message const& request) {
  ob::message const* o = objects_.get(id);
  // Declared outside the branch because o may point to it until addChange has been called.
  ob::message removed;
  if (!o) {
    removed.set<ob::U32>(ob::STD_ID, id);
    removed.set<ob::Bool>(ob::STD_DEAD, true);
    o = &removed;
  }
  addChange(id, *o, request.get<ob::U32Array>(ob::SYS_FROM));
}

ob::message DemoHandler::cmdGetObj(uint32_t id, ob::message const&) {
  ob::message const* o = objects_.get(id);
  return o ? *o : ob::errorReply(ob::ERROR_UNKNOWNID);
}

ob::message DemoHandler::cmdSetObj(uint32_t id, ob::message const& request) {
  ob::message* o = objects_.get(id);
  if (!o)
    return ob::errorReply(ob::ERROR_UNKNOWNID);
  // objectFields drops any id in the request, so the merge cannot change the stored object's
  // STD_ID.
  o->merge(objectFields(request));
  changed(id, request);
  return ob::message();
}

ob::message DemoHandler::cmdGetAll(uint32_t, uint32_t, ob::message const&) {
  vector<ob::bytes> all;
  for (auto const& entry : objects_)
    all.push_back(entry.value.flatten());
  ob::message reply;
  reply.set<ob::MessageArray>(ob::STD_OBJS, all);
  return reply;
}

ob::message DemoHandler::cmdAddObj(ob::message const& request) {
  uint32_t id = nextId_++;
  ob::message o = objectFields(request);
  // Set after the copy, since objectFields never brings an id along; the object's own id must
  // match its key in objects_.
  o.set<ob::U32>(ob::STD_ID, id);
  objects_[id] = o;
  changed(id, request);
  ob::message reply;
  reply.set<ob::U32>(ob::STD_ID, id);
  return reply;
}

ob::message DemoHandler::cmdRemoveObj(uint32_t id, ob::message const& request) {
  if (!objects_.erase(id))
    return ob::errorReply(ob::ERROR_UNKNOWNID);
  // The entry is already erased, so the lookup in changed fails and subscribers get the dead
  // notice.
  changed(id, request);
  return ob::message();
}

void DemoHandler::tick() {
  ob::message none;
  for (auto& entry : objects_) {
    // Changes values in place without adding or removing entries during the loop. The counter is
    // unsigned, so 0xFFFFFFFF goes to 0.
    entry.value.set<ob::U32>(FIELD_VALUE, entry.value.get<ob::U32>(FIELD_VALUE) + 1);
    changed(entry.key, none);
  }
}

}  // namespace demo
