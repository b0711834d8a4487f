// CallbackList<Sig>: a counted list of subscribed function values, fired in subscription order,
// and Callbacks<Sig>, the holder through which an owner creates, connects and fires it.
// Each subscription is a counted Entry that the subscriber keeps (usually as ref_ptr<IBase>);
// dropping it unsubscribes, also in the middle of a firing. Neither the list nor an entry holds
// the other: a list that dies first detaches its entries, which live on until dropped.
// GUI thread only; firings may nest.
#pragma once

#include <cstdint>
#include <utility>

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/SlotPool.h"
#include "runtime/List.h"

template <class Sig>
class CallbackList;

template <class... Args>
class CallbackList<void(Args...)> final : public RefCounted {
 public:
  using callback_type = function<void(Args...)>;

  // One subscription: {count, node, callback}. Linked while subscribed. Entries live in
  // cache-line slots: a firing walks them in a row, and one that straddled two lines cost twice.
  class Entry final : public RefCounted, public intrusive_node {
   public:
    explicit Entry(callback_type const& callback) : callback_(callback) {}
    ZORV_SLOT_ALLOCATED(Entry)
    bool linked() const { return intrusive_node::linked(); }
    callback_type const& callback() const { return callback_; }

   private:
    friend class CallbackList;
    // Leaves the list before the callback goes: clearing the callback may run destructors that
    // fire or change this list, which then no longer meets this entry.
    ~Entry() override {
      intrusive_list::unlink(this);
      callback_.clear();
    }

    callback_type callback_;
  };

  CallbackList() = default;

  // Links a new entry (count 0) with a copy of the callback at the tail; the caller takes the
  // first reference. The callback must not be empty (Callbacks::connect checks that).
  Entry* connect(callback_type const& callback) {
    Entry* e = new Entry(callback);
    head_.push_back(e);
    return e;
  }

  // Calls every entry in subscription order with the arguments (each gets its own copy of them).
  // An entry added during the firing is called in it; an entry dropped before its turn is not.
  // When the list dies inside a callback, the firing ends after that callback.
  void fire(Args... args) { fire_ring(head_.sentinel(), args...); }

  // Calls every entry of the list once and detaches them all, leaving the list empty; entries
  // that subscribe meanwhile wait on the list for the next firing.
  void fireOnce(Args... args) {
    ref_ptr<CallbackList> keep(this);
    intrusive_list ring;
    if (!head_.empty())
      intrusive_list::splice(ring.sentinel(), head_.first(), head_.sentinel());
    fire_ring(ring.sentinel(), args...);
    ring.clear();
  }

  bool empty() const { return head_.empty(); }
  unsigned size() const { return head_.size(); }

 private:
  // Detaches every entry still subscribed; none is destroyed.
  ~CallbackList() override = default;

  static Entry* entry_at(list_node* n, list_node* head) {
    return n == head ? nullptr : static_cast<Entry*>(static_cast<intrusive_node*>(n));
  }

  static void fire_ring(list_node* head, Args&... args) {
    Entry* current = entry_at(head->next, head);
    if (!current)
      return;
    current->addRef();
    for (;;) {
      // Arguments pass by value: each subscriber gets a fresh copy.
      current->callback_(args...);
      // Detached during its call: the list died, and nothing after this entry is called.
      if (!current->linked()) {
        current->release();
        return;
      }
      Entry* next = entry_at(current->next, head);
      if (current->refCount() > 1) {
        // Still subscribed: letting go of it destroys nothing.
        current->release();
        if (!next)
          return;
        next->addRef();
        current = next;
        continue;
      }
      // The firing holds the last reference: letting go destroys the entry, its callback, and
      // whatever that callback kept alive (other entries, the list's owner). The next entry is
      // held across that so that it cannot be freed under the firing.
      ref_ptr<Entry> held(next);
      current->release();
      // Whether the held entry is still subscribed is read from the entry itself, never from how
      // its count moved: a callback may have kept an extra handle on it, and letting that go
      // lowers the count of an entry that is still subscribed.
      for (;;) {
        // The end of the list: nothing left to call.
        if (!held)
          return;
        // Detached: the list died during the release (or a fireOnce moved the entry to its own
        // ring and let it go); like a list dying inside a callback, the firing ends here.
        if (!held->linked())
          return;
        // Linked and kept by someone besides this firing: still subscribed, so it is called.
        if (held->refCount() > 1)
          break;
        // Only this firing keeps it: its subscriber let go during the release. Letting go of it
        // now destroys and unlinks it (and may let go of more entries), so the entry after it is
        // held first and judged the same way.
        ref_ptr<Entry> after = entry_at(held->next, head);
        held = std::move(after);
      }
      current = held.get();
      current->addRef();
    }
  }

  intrusive_list head_;
};

// The holder of an owner's list. The owner creates the list (as a rule in its constructor);
// connecting to a holder without one creates it, and firing it does nothing.
template <class Sig>
class Callbacks;

template <class... Args>
class Callbacks<void(Args...)> {
 public:
  using list_type = CallbackList<void(Args...)>;
  using Entry = typename list_type::Entry;
  using callback_type = typename list_type::callback_type;

  // A new empty list, replacing any earlier one.
  void create() { list_ = new list_type(); }

  // The new entry, uncounted: the subscriber keeps it in a ref_ptr. Null for an empty callback.
  Entry* connect(callback_type const& callback) {
    if (!callback)
      return nullptr;
    if (!list_)
      create();
    return list_->connect(callback);
  }

  // Fires with a reference on the list, so that the list outlives the firing even when a
  // callback destroys the owner.
  template <class... A>
  void fire(A&&... args) {
    if (ref_ptr<list_type> keep = list_)
      keep->fire(std::forward<A>(args)...);
  }

  // Every subscriber present now is called once and let go.
  template <class... A>
  void fireOnce(A&&... args) {
    if (ref_ptr<list_type> keep = list_)
      keep->fireOnce(std::forward<A>(args)...);
  }

  list_type* list() const { return list_; }
  bool empty() const { return !list_ || list_->empty(); }

 private:
  ref_ptr<list_type> list_;
};

// The change callback of enumerations and mirrors: (kind, entry).
class BaseObject;
using EnumCallback = function<void(unsigned kind, BaseObject* entry)>;

// The kinds of change an EnumCallback reports.
namespace enum_change {
inline constexpr unsigned added = 0;    // the new entry
inline constexpr unsigned changed = 1;  // the entry
inline constexpr unsigned removed = 2;  // the removed entry
inline constexpr unsigned reset = 3;    // the whole set changed; the entry is null
}  // namespace enum_change
