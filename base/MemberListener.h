// MemberListener<Owner, Event>: a counted EventListener that calls one member function of one
// owner, held by a plain pointer. Every registration of the listener must end before the owner
// dies; owners keep their registrations (subscriptions, binders) in their own fields for that.
#pragma once

#include <type_traits>

#include "base/EventListener.h"
#include "base/RefCountedAs.h"

template <class Owner, class Event = IEvent>
class MemberListener final : public RefCountedAs<EventListener> {
 public:
  using Handler = void (Owner::*)(Event*);

  MemberListener(Owner* owner, Handler member) : owner_(owner), member_(member) {}

  // A virtual member is resolved on the owner at each call; a member of a base class is called
  // on the owner seen as that base (the member pointer carries the adjustment).
  void onEvent(IEvent* event) override { (owner_->*member_)(static_cast<Event*>(event)); }

  Owner* owner() const { return owner_; }

 private:
  Owner* owner_;
  Handler member_;
};

// A new listener with count 0: the caller, or the operation it is handed to, takes the first
// reference. The member may be declared in any base of Owner; the owner is held converted to
// that class, so the call needs no adjustment of its own.
template <class Owner, class Declarer, class Event>
requires std::is_convertible_v<Owner*, Declarer*> MemberListener<Declarer, Event>
*makeListener(Owner* owner, void (Declarer::*member)(Event*)) {
  return new MemberListener<Declarer, Event>(static_cast<Declarer*>(owner), member);
}
