// Subscription: keeps one listener added to one source for its lifetime; SubscriptionList keeps
// many until it dies. The usual way for an owner to register its member listeners.
#pragma once

#include "base/EventListener.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/List.h"

class Subscription final : public RefCounted {
 public:
  // Takes both references and adds the listener to the source.
  Subscription(IDependee* source, EventListener* listener);
  ~Subscription() override { cancel(); }

  // Removes the listener from the source and drops both; nothing the second time.
  void cancel();
  bool active() const { return source_.get() != nullptr; }

 private:
  ref_ptr<IDependee> source_;
  ref_ptr<EventListener> listener_;
};

// A new Subscription (count 0); keep it in a ref_ptr, whose end unsubscribes.
Subscription* subscribe(IDependee* source, EventListener* listener);

class SubscriptionList : public RefCounted {
 public:
  // Subscribes and keeps the subscription until the list is destroyed.
  virtual void add(IDependee* source, EventListener* listener);

 private:
  list<ref_ptr<Subscription>> subscriptions_;
};

SubscriptionList* createSubscriptionList();
