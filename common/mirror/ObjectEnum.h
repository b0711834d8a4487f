// ObjectEnum: the enumeration of database objects under every mirror and local list. It holds one
// reference on each object, finds objects by id through the id tree embedded in BaseObject, and
// walks them in id order or, when ordered, in the kept order of their ring links. Changes reach
// the subscribed listeners as added, changed, removed and reset events. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "common/object/IEnum.h"
#include "common/object/ObjectMembers.h"
#include "runtime/IntrusiveTree.h"
#include "runtime/Vector.h"

// Slots the id indexes of this thread have looked at: tests hold lookups, inserts and removals
// to a bound with it, whatever ids the server hands out.
extern thread_local uint64_t idSlotVisits;

class ObjectEnum : public IEnum {
 public:
  ObjectEnum();

  // The object with this id, or null.
  BaseObject* find(uint32_t id) override;
  // Id order (ascending unsigned) or ring order; the first for null, null after the last.
  BaseObject* next(BaseObject* entry) override;
  // The mirror image of next: the last for null, null before the first.
  BaseObject* prev(BaseObject* entry);
  // Null for an empty callback; otherwise the entry whose release disconnects it.
  IBase* subscribe(EnumCallback callback) override;

  // Takes a reference and enters the object under its id; no event, ring untouched. The id must
  // not be held yet.
  void insert(BaseObject* object);
  // Lets go of every object in ascending id order (each left with no id); no event.
  void clear();
  // Calls every listener with (kind, object), holding the listener list meanwhile.
  void fire(unsigned kind, BaseObject* object);
  // The first object in walking order with exactly this name whose id is not skipId.
  BaseObject* findByName(string const& name, uint32_t skipId);

  uint32_t count() const { return ids_.size(); }
  bool isOrdered() const { return ordered; }

 protected:
  ~ObjectEnum() override;

  // Takes the object out of the ring (when ordered) and the tree, clears its id and lets go of
  // the enumeration's reference. A removed event, when wanted, is fired before this.
  void removeObject(BaseObject* object);
  // Places an ordered object directly before the object holding nextId, or last when none is
  // held; a linked object moves. Objects of an unordered class are left alone.
  void linkBefore(BaseObject* object, uint32_t nextId);
  void unlinkOrder(BaseObject* object);

  Callbacks<void(unsigned, BaseObject*)> listeners_;
  intrusive_tree ids_;
  // The ring's head: an OrderLink that belongs to no object.
  OrderLink order_;

 private:
  static BaseObject* objectOfNode(tree_node_base* node);

  // The objects by id beside the tree, which keeps the walking order: open addressing over
  // {id as entered, object}, at most half full, so that finding an object costs a probe or two
  // instead of a descent through the objects. An entry lies at most a bounded distance past its
  // home slot; objects that found no slot there, and misses, are asked of the tree.
  struct IdSlot {
    uint32_t id;
    BaseObject* object;  // null: a free slot
  };
  vector<IdSlot> byId_;
  uint32_t byIdCount_ = 0;
  // Ids that differ only in their low bits land in neighbouring slots (a server numbers its
  // objects mostly in runs, so lookups in id order stay within a few cache lines); the higher
  // bits are mixed in, so that ids in steps of the table's size still spread.
  uint32_t slotOf(uint32_t id) const {
    return (id ^ ((id >> byIdBits_) * 0x9E3779B1u)) & uint32_t(byId_.size() - 1);
  }
  uint32_t byIdBits_ = 0;
  void indexAdd(BaseObject* object);
  // Enters the slot within the probe bound of its home; false, nothing entered, when no slot
  // there is free.
  bool indexPlace(IdSlot entry);
  void indexRemove(BaseObject* object);

  // The id order as far as walks from the start have gone, flat: the tree's successor is a load
  // from the next object, so a walk through 100,000 objects was one long chain of cache misses
  // that the processor could not overlap; from this array the next objects are known ahead.
  // Held while the tree keeps its shape: an insert, a removal or a clear forgets it.
  vector<BaseObject*> walk_;
  // Whether walk_ reaches the last object.
  bool walkWhole_ = false;
  // Whether a walk has reached the end through the tree: only a list walked again keeps its
  // order, so that lists walked once (most, at login) hold no array beside their tree.
  bool walkedToEnd_ = false;
  // The index in walk_ of the object the last walking step returned.
  uint32_t walkAt_ = 0;
  void forgetWalk();
  // The object after the one at walkAt_, taken from walk_ or (extending it) from the tree.
  BaseObject* walkOn();
};
