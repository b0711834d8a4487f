// JoinEvent: a source that fires once every source added to it has fired at least once, after
// it was armed. It then forgets those sources; sources added later start a new set.
#pragma once

#include "base/Dependee.h"
#include "base/Subscription.h"
#include "runtime/Vector.h"

class JoinEvent : public RefCountedAs<IDependee> {
 public:
  JoinEvent();

  void addListener(EventListener* listener) override { fired_->addListener(listener); }
  void removeListener(EventListener* listener) override { fired_->removeListener(listener); }
  virtual void addSource(IDependee* source);
  virtual void arm();

  unsigned pending() const { return items_.size(); }

 private:
  // One source of the set: {join (not counted), source, subscription of its listener, done}.
  class Item final : public RefCounted {
   public:
    Item(JoinEvent* join, IDependee* source) : join_(join), source_(source) {}
    void onFired(IEvent* event);

    JoinEvent* join_;
    ref_ptr<IDependee> source_;
    ref_ptr<Subscription> subscription_;
    bool done_ = false;
  };

  // Fires when armed and every item is done, after dropping the items.
  void check();

  vector<ref_ptr<Item>> items_;
  bool armed_ = false;
  ref_ptr<Dependee> fired_;
};

JoinEvent* createJoinEvent();
