// JoinEvent: items, arming and the single firing per set.
#include "base/JoinEvent.h"

#include "base/MemberListener.h"

JoinEvent::JoinEvent() : fired_(new Dependee) {}

void JoinEvent::addSource(IDependee* source) {
  ref_ptr<Item> item(new Item(this, source));
  item->subscription_ = subscribe(source, makeListener(item.get(), &Item::onFired));
  items_.push_back(item);
}

void JoinEvent::arm() {
  armed_ = true;
  check();
}

void JoinEvent::Item::onFired(IEvent*) {
  done_ = true;
  // The item may be gone when check returns (the set is dropped before the join fires).
  join_->check();
}

void JoinEvent::check() {
  if (!armed_)
    return;
  for (auto const& item : items_)
    if (!item->done_)
      return;
  ref_ptr<JoinEvent> keep(this);
  ref_ptr<Dependee> fired(fired_);
  {
    // Items end their subscriptions as they go; a source firing right now only marks them.
    vector<ref_ptr<Item>> done;
    done.swap(items_);
  }
  fired->fire(nullptr);
}

JoinEvent* createJoinEvent() {
  return new JoinEvent;
}
