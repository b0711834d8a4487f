// ObjectEnum: id tree, ordered ring and change events of an enumeration of database objects.
#include "common/mirror/ObjectEnum.h"

#include <cstddef>

#include "runtime/Tree.h"

namespace {

uint32_t idOf(tree_node_base const* node);

// Orders id-tree nodes by their objects' ids as unsigned numbers; a plain id is a lookup key.
struct IdOrder {
  bool operator()(tree_node_base const* a, tree_node_base const* b) const { return idOf(a) < idOf(b); }
  bool operator()(tree_node_base const* a, uint32_t b) const { return idOf(a) < b; }
  bool operator()(uint32_t a, tree_node_base const* b) const { return a < idOf(b); }
};

// Where the embedded links sit inside their objects. The classes are polymorphic, so offsetof
// is not defined for them; a probe object measures the distance once. Every object class derives
// from BaseObject (and ordered ones from OrderedObject) along one single-inheritance chain, so
// the distance is the same for all of them.
ptrdiff_t idNodeOffset() {
  static ptrdiff_t const offset = [] {
    ref_ptr<BaseObject> probe = new BaseObject;
    return reinterpret_cast<char*>(probe->idNode()) - reinterpret_cast<char*>(probe.get());
  }();
  return offset;
}

ptrdiff_t orderLinkOffset() {
  static ptrdiff_t const offset = [] {
    ref_ptr<OrderedObject> probe = new OrderedObject;
    return reinterpret_cast<char*>(&probe->orderLink) -
           reinterpret_cast<char*>(static_cast<BaseObject*>(probe.get()));
  }();
  return offset;
}

uint32_t idOf(tree_node_base const* node) {
  char const* p = reinterpret_cast<char const*>(node) - idNodeOffset();
  return reinterpret_cast<BaseObject const*>(p)->getId();
}

BaseObject* objectOfLink(OrderLink* link) {
  return reinterpret_cast<BaseObject*>(reinterpret_cast<char*>(link) - orderLinkOffset());
}

// The ring link of an object of an ordered class, or null for any other object.
OrderLink* linkOf(BaseObject* object) {
  auto* ordered = dynamic_cast<OrderedObject*>(object);
  return ordered ? &ordered->orderLink : nullptr;
}

void unlinkRing(OrderLink* link) {
  link->prev->next = link->next;
  link->next->prev = link->prev;
  link->prev = link->next = link;
}

// How far past its home slot an index entry may lie. Without a bound, ids that crowd one stretch
// of slots (the server numbers the objects: outside input) made every lookup, insert and removal
// walk the whole crowd, quadratic in the objects. An object that would lie further is not
// entered; the tree finds it.
constexpr uint32_t probeLimit = 32;

// Bit 1 of an object's id node, which the tree leaves to its embedder: set while the object is
// entered in the index, so that removing one that is not costs no search.
constexpr uintptr_t indexedBit = 2;

}  // namespace

thread_local uint64_t idSlotVisits = 0;

BaseObject* ObjectEnum::objectOfNode(tree_node_base* node) {
  return reinterpret_cast<BaseObject*>(reinterpret_cast<char*>(node) - idNodeOffset());
}

ObjectEnum::ObjectEnum() {
  listeners_.create();
}

ObjectEnum::~ObjectEnum() {
  clear();
  // Objects leave the ring as they go; a head still linked would point at freed links.
  order_.prev = order_.next = &order_;
}

BaseObject* ObjectEnum::find(uint32_t id) {
  if (byIdCount_) {
    uint32_t mask = byId_.size() - 1;
    uint32_t i = slotOf(id);
    // An entered object lies within probeLimit slots of its home: a longer run of other ids
    // holds nothing more to find here.
    for (uint32_t k = 0; k < probeLimit; ++k, i = (i + 1) & mask) {
      IdSlot const& s = byId_[i];
      ++idSlotVisits;
      if (!s.object)
        break;
      if (s.id == id && s.object->getId() == id)
        return s.object;
    }
  }
  tree_node_base* node = ids_.lower_bound(id, IdOrder{});
  if (node == ids_.end() || idOf(node) != id)
    return nullptr;
  return objectOfNode(node);
}

BaseObject* ObjectEnum::next(BaseObject* entry) {
  if (ordered) {
    OrderLink* link = entry ? linkOf(entry) : &order_;
    if (!link || link->next == &order_ || link->next == link)
      return nullptr;
    return objectOfLink(link->next);
  }
  if (!entry) {
    if (ids_.empty())
      return nullptr;
    if (walk_.empty()) {
      if (!walkedToEnd_)
        return objectOfNode(ids_.leftmost());
      walk_.push_back(objectOfNode(ids_.leftmost()));
    }
    walkAt_ = 0;
    return walk_[0];
  }
  if (walkAt_ < walk_.size() && walk_[walkAt_] == entry)
    return walkOn();
  if (!intrusive_tree::linked(entry->idNode()))
    return nullptr;
  tree_node_base* after = tree_ops::next(entry->idNode());
  if (after == ids_.end()) {
    walkedToEnd_ = true;
    return nullptr;
  }
  return objectOfNode(after);
}

BaseObject* ObjectEnum::walkOn() {
  uint32_t at = walkAt_ + 1;
  if (at < walk_.size()) {
    walkAt_ = at;
    return walk_[at];
  }
  if (walkWhole_)
    return nullptr;
  tree_node_base* after = tree_ops::next(walk_.back()->idNode());
  if (after == ids_.end()) {
    walkWhole_ = true;
    return nullptr;
  }
  if (walk_.capacity() == walk_.size())
    walk_.reserve(ids_.size());
  walk_.push_back(objectOfNode(after));
  walkAt_ = at;
  return walk_[at];
}

void ObjectEnum::forgetWalk() {
  walk_.clear();
  walkWhole_ = false;
  walkAt_ = 0;
}

BaseObject* ObjectEnum::prev(BaseObject* entry) {
  if (ordered) {
    OrderLink* link = entry ? linkOf(entry) : &order_;
    if (!link || link->prev == &order_ || link->prev == link)
      return nullptr;
    return objectOfLink(link->prev);
  }
  if (!entry)
    return ids_.empty() ? nullptr : objectOfNode(ids_.rightmost());
  if (!intrusive_tree::linked(entry->idNode()) || entry->idNode() == ids_.leftmost())
    return nullptr;
  return objectOfNode(tree_ops::prev(entry->idNode()));
}

IBase* ObjectEnum::subscribe(EnumCallback callback) {
  return listeners_.connect(callback);
}

void ObjectEnum::insert(BaseObject* object) {
  forgetWalk();
  object->addRef();
  if (ids_.insert_unique(IdOrder{}, object->idNode()).inserted)
    indexAdd(object);
}

void ObjectEnum::indexAdd(BaseObject* object) {
  if (2 * (byIdCount_ + 1) > byId_.size()) {
    // Twice as many slots, every object entered again.
    vector<IdSlot> old;
    old.swap(byId_);
    uint32_t size = old.size() ? 2 * old.size() : 16;
    byId_ = vector<IdSlot>(size, IdSlot{0, nullptr});
    byIdBits_ = __builtin_ctz(size);
    byIdCount_ = 0;
    for (IdSlot const& s : old) {
      if (s.object && !indexPlace(s))
        s.object->idNode()->parent_word &= ~indexedBit;
    }
  }
  if (indexPlace(IdSlot{object->getId(), object}))
    object->idNode()->parent_word |= indexedBit;
}

bool ObjectEnum::indexPlace(IdSlot entry) {
  uint32_t mask = byId_.size() - 1;
  uint32_t i = slotOf(entry.id);
  for (uint32_t k = 0; k < probeLimit; ++k, i = (i + 1) & mask) {
    ++idSlotVisits;
    if (!byId_[i].object) {
      byId_[i] = entry;
      ++byIdCount_;
      return true;
    }
  }
  return false;
}

void ObjectEnum::indexRemove(BaseObject* object) {
  uintptr_t& word = object->idNode()->parent_word;
  if (!(word & indexedBit))
    return;
  word &= ~indexedBit;
  // A clear empties the index before it lets go of the objects.
  if (!byIdCount_)
    return;
  uint32_t mask = byId_.size() - 1;
  uint32_t at = mask + 1;
  uint32_t i = slotOf(object->getId());
  for (uint32_t k = 0; k < probeLimit && byId_[i].object; ++k, i = (i + 1) & mask) {
    ++idSlotVisits;
    if (byId_[i].object == object) {
      at = i;
      break;
    }
  }
  // An object whose id changed while held is found by its address.
  for (uint32_t j = 0; at > mask && j <= mask; ++j) {
    ++idSlotVisits;
    if (byId_[j].object == object)
      at = j;
  }
  if (at > mask)
    return;
  // The entries behind it that probed past its slot move up, so no probe stops short of them.
  // One lying probeLimit or more past the hole has its home after the hole, or it would lie
  // further from home than any entry does: the search ends there.
  uint32_t hole = at;
  for (uint32_t j = (hole + 1) & mask; byId_[j].object && ((j - hole) & mask) < probeLimit;
       j = (j + 1) & mask) {
    ++idSlotVisits;
    uint32_t home = slotOf(byId_[j].id);
    bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays)
      continue;
    byId_[hole] = byId_[j];
    hole = j;
  }
  byId_[hole] = IdSlot{0, nullptr};
  --byIdCount_;
}

void ObjectEnum::clear() {
  // Emptied first: an object let go below may be freed, and a listener reached from its
  // destructor must not find it through the index.
  byId_ = vector<IdSlot>();
  byIdCount_ = 0;
  walk_ = vector<BaseObject*>();
  walkWhole_ = false;
  walkAt_ = 0;
  while (!ids_.empty()) {
    BaseObject* object = objectOfNode(ids_.leftmost());
    if (OrderLink* link = linkOf(object))
      unlinkRing(link);
    ids_.erase_node(object->idNode());
    object->setId(BaseObject::noId);
    object->release();
  }
}

void ObjectEnum::fire(unsigned kind, BaseObject* object) {
  // The object may leave the enumeration inside a listener; the firing keeps it alive.
  ref_ptr<BaseObject> keep(object);
  listeners_.fire(kind, object);
}

BaseObject* ObjectEnum::findByName(string const& name, uint32_t skipId) {
  for (BaseObject* o = next(nullptr); o; o = next(o)) {
    if (o->getId() != skipId && o->name() == name)
      return o;
  }
  return nullptr;
}

void ObjectEnum::removeObject(BaseObject* object) {
  forgetWalk();
  unlinkOrder(object);
  indexRemove(object);
  ids_.erase_node(object->idNode());
  object->setId(BaseObject::noId);
  object->release();
}

void ObjectEnum::unlinkOrder(BaseObject* object) {
  if (OrderLink* link = linkOf(object))
    unlinkRing(link);
}

void ObjectEnum::linkBefore(BaseObject* object, uint32_t nextId) {
  OrderLink* link = linkOf(object);
  if (!link)
    return;
  unlinkRing(link);
  OrderLink* before = &order_;
  if (BaseObject* following = find(nextId)) {
    if (OrderLink* l = linkOf(following); l && l != link && !l->alone())
      before = l;
  }
  link->next = before;
  link->prev = before->prev;
  before->prev->next = link;
  before->prev = link;
}
