// Subscriptions and subscription lists.
#include "base/Subscription.h"

Subscription::Subscription(IDependee* source, EventListener* listener)
    : source_(source), listener_(listener) {
  source_->addListener(listener_);
}

void Subscription::cancel() {
  // The fields are emptied before the source is called, so a removal that ends up here again
  // (a listener's destructor dropping this subscription) finds nothing left to do.
  ref_ptr<IDependee> source(std::move(source_));
  ref_ptr<EventListener> listener(std::move(listener_));
  if (source)
    source->removeListener(listener);
}

Subscription* subscribe(IDependee* source, EventListener* listener) {
  return new Subscription(source, listener);
}

void SubscriptionList::add(IDependee* source, EventListener* listener) {
  subscriptions_.push_back(ref_ptr<Subscription>(subscribe(source, listener)));
}

SubscriptionList* createSubscriptionList() {
  return new SubscriptionList;
}
