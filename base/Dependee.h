// Event sources: Dependee, the ordinary list of listeners, safe against listeners that come, go
// or fire again during a firing; NullDependee, which never fires; DependeePair, two sources seen
// as one. Event-loop thread only.
#pragma once

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "runtime/List.h"

class Dependee : public RefCountedAs<IDependee> {
 public:
  Dependee() = default;
  Dependee(Dependee const&) = delete;
  Dependee& operator=(Dependee const&) = delete;

  // The same listener may be added more than once; each addition is called.
  void addListener(EventListener* listener) override;
  // Every addition of the listener goes. During a firing the nodes are only marked (and no longer
  // called) and are unlinked when the outermost firing ends, so the walk never meets a dead node.
  void removeListener(EventListener* listener) override;
  // Calls every listener not marked removed, in the order added; listeners added meanwhile are
  // called in the same firing. The source stays alive until the call returns, even when a
  // listener drops the last outside reference.
  void fire(IEvent* event);

  // True when no listener is registered (marked nodes of a firing still count).
  bool empty() const { return listeners_.empty(); }
  unsigned size() const { return listeners_.size(); }

 protected:
  ~Dependee() override = default;

 private:
  struct Node {
    ref_ptr<EventListener> listener;
    bool removed;
  };
  // Unlinks the nodes marked during the firing that just ended.
  void dropRemoved();

  list<Node> listeners_;
  int depth_ = 0;
  // Nodes marked removed and still linked: the end of a firing has work only when there are some.
  int removed_ = 0;
};

// A source that never fires. Adding and removing take a reference to the listener and drop it
// at once: an uncounted listener handed to it is deleted.
class NullDependee final : public RefCountedAs<IDependee> {
 public:
  void addListener(EventListener* listener) override;
  void removeListener(EventListener* listener) override;
};

// The shared NullDependee, kept in the base context (or, without one, for the whole run).
IDependee* nullDependee();

// Two sources (both non-null) as one: each call goes to the first, then to the second.
class DependeePair final : public RefCountedAs<IDependee> {
 public:
  DependeePair(IDependee* first, IDependee* second) : first_(first), second_(second) {}
  void addListener(EventListener* listener) override;
  void removeListener(EventListener* listener) override;

 private:
  ref_ptr<IDependee> first_;
  ref_ptr<IDependee> second_;
};

// b when a is null, a when b is null, else a new DependeePair (count 0); null for two nulls.
IDependee* combineDependees(IDependee* a, IDependee* b);
