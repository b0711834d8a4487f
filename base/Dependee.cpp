// Dependee's deferred removal, the null source and the pair of sources.
#include "base/Dependee.h"

#include "base/BaseContext.h"

void Dependee::addListener(EventListener* listener) {
  listeners_.push_back(Node{ref_ptr<EventListener>(listener), false});
}

void Dependee::removeListener(EventListener* listener) {
  // Dropping a reference may run a destructor that changes this list; collect first, drop later.
  list<Node> gone;
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    auto next = it;
    ++next;
    if (it->listener.get() == listener) {
      if (depth_ > 0) {
        if (!it->removed)
          ++removed_;
        it->removed = true;
      } else
        gone.splice(gone.end(), it, next);
    }
    it = next;
  }
}

void Dependee::fire(IEvent* event) {
  ref_ptr<Dependee> keep(this);
  ++depth_;
  // The next link is read after the call: nodes are never unlinked while depth_ > 0, and nodes
  // appended meanwhile are reached.
  for (list_node* n = listeners_.begin().node_ptr(); n != listeners_.end().node_ptr(); n = n->next) {
    Node& node = *list<Node>::iterator(n);
    if (!node.removed)
      node.listener->onEvent(event);
  }
  if (--depth_ == 0 && removed_ != 0)
    dropRemoved();
  // `keep` lets the source go here.
}

void Dependee::dropRemoved() {
  list<Node> gone;
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    auto next = it;
    ++next;
    if (it->removed)
      gone.splice(gone.end(), it, next);
    it = next;
  }
  removed_ = 0;
  // `gone` drops the removed listeners here, after the firing is over; their destructors may
  // change this list again.
}

void NullDependee::addListener(EventListener* listener) {
  ref_ptr<EventListener> held(listener);
}

void NullDependee::removeListener(EventListener* listener) {
  ref_ptr<EventListener> held(listener);
}

IDependee* nullDependee() {
  if (base) {
    if (!base->nullDependee)
      base->nullDependee = new NullDependee;
    return base->nullDependee;
  }
  static ref_ptr<IDependee> fallback(new NullDependee);
  return fallback;
}

void DependeePair::addListener(EventListener* listener) {
  first_->addListener(listener);
  second_->addListener(listener);
}

void DependeePair::removeListener(EventListener* listener) {
  first_->removeListener(listener);
  second_->removeListener(listener);
}

IDependee* combineDependees(IDependee* a, IDependee* b) {
  if (!a)
    return b;
  if (!b)
    return a;
  return new DependeePair(a, b);
}
