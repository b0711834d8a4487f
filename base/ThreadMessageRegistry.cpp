// Registration handles and delivery of thread messages.
#include "base/ThreadMessageRegistry.h"

#include "base/MsgEvent.h"
#include "base/RefCounted.h"
#include "platform/Win32.h"

class ThreadMessageRegistry::Registration final : public RefCounted {
 public:
  Registration(ThreadMessageRegistry* registry, Entry* entry) : registry_(registry), entry_(entry) {}
  ~Registration() override { registry_->remove(entry_); }

 private:
  ThreadMessageRegistry* registry_;
  Entry* entry_;
};

namespace {
template <class E>
E* entryOf(list_node* n) {
  return static_cast<E*>(static_cast<intrusive_node*>(n));
}
}  // namespace

ThreadMessageRegistry::~ThreadMessageRegistry() {
  // Registrations still held at exit keep pointers to their entries; those are left to the end
  // of the process rather than freed under them.
  entries_.clear();
}

ref_ptr<IBase> ThreadMessageRegistry::add(EventListener* listener, int message) {
  auto* entry = new Entry;
  entry->thread = GetCurrentThreadId();
  entry->message = message;
  entry->listener = listener;
  entry->removed = false;
  if (dispatching_.load() == entry->thread) {
    entries_.push_back(entry);  // the lock is ours already; delivered in this pass too
  } else {
    MutexLock hold(&lock_);
    entries_.push_back(entry);
  }
  return ref_ptr<IBase>(new Registration(this, entry));
}

void ThreadMessageRegistry::remove(Entry* entry) {
  if (dispatching_.load() == GetCurrentThreadId()) {
    // Inside a delivery: the walk still needs the node; dispatch frees it at its end.
    entry->removed = true;
    return;
  }
  {
    MutexLock hold(&lock_);
    intrusive_list::unlink(entry);
  }
  // The listener goes outside the lock: its destructor may register again.
  delete entry;
}

void ThreadMessageRegistry::dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  uint32_t me = GetCurrentThreadId();
  intrusive_list gone;
  {
    MutexLock hold(&lock_);
    dispatching_.store(me);
    while (!entries_.empty()) {
      Entry* e = entryOf<Entry>(entries_.first());
      delivering_.push_back(e);
      // Only this thread's entries are touched: other threads' listeners and their counts are
      // theirs.
      if (e->thread != me || e->removed || (e->message != -1 && uint32_t(e->message) != message))
        continue;
      ref_ptr<EventListener> listener(e->listener);
      IMsgEvent event(message, wParam, lParam);
      listener->onEvent(&event);
    }
    for (list_node* n = delivering_.first(); n != delivering_.sentinel();) {
      list_node* next = n->next;
      Entry* e = entryOf<Entry>(n);
      if (e->removed)
        gone.push_back(e);
      else
        entries_.push_back(e);
      n = next;
    }
    dispatching_.store(0);
  }
  while (!gone.empty()) {
    Entry* e = entryOf<Entry>(gone.first());
    intrusive_list::unlink(e);
    delete e;
  }
}

unsigned ThreadMessageRegistry::size() {
  if (dispatching_.load() == GetCurrentThreadId())
    return entries_.size() + delivering_.size();
  MutexLock hold(&lock_);
  return entries_.size();
}

ThreadMessageRegistry* threadMessages() {
  static ThreadMessageRegistry registry;
  return &registry;
}
