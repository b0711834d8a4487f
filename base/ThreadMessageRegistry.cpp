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
  {
    MutexLock hold(&lock_);
    entries_.push_back(entry);
  }
  return ref_ptr<IBase>(new Registration(this, entry));
}

void ThreadMessageRegistry::remove(Entry* entry) {
  {
    MutexLock hold(&lock_);
    entry->removed = true;
    // A delivery is calling it: the delivery that lets go last unlinks and frees it.
    if (entry->holds > 0)
      return;
    intrusive_list::unlink(entry);
  }
  // The listener goes outside the lock: its destructor may register again.
  delete entry;
}

void ThreadMessageRegistry::dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  uint32_t me = GetCurrentThreadId();
  // Entries this delivery let go of last; freed after the lock is given back.
  intrusive_list gone;
  lock_.lock();
  list_node* n = entries_.first();
  while (n != entries_.sentinel()) {
    Entry* e = entryOf<Entry>(n);
    // Only this thread's entries are touched: other threads' listeners and their counts are
    // theirs.
    if (e->thread != me || e->removed || (e->message != -1 && uint32_t(e->message) != message)) {
      n = n->next;
      continue;
    }
    // The lock is given back for the call: a listener that runs a nested loop dispatches again on
    // this thread, and a lock that is not re-entrant would deadlock it. The hold keeps the entry
    // linked meanwhile, so its next link is still good afterwards.
    ++e->holds;
    ref_ptr<EventListener> listener(e->listener);
    lock_.unlock();
    IMsgEvent event(message, wParam, lParam);
    listener->onEvent(&event);
    listener = nullptr;
    lock_.lock();
    n = n->next;
    if (--e->holds == 0 && e->removed)
      gone.push_back(e);
  }
  lock_.unlock();
  while (!gone.empty()) {
    Entry* e = entryOf<Entry>(gone.first());
    intrusive_list::unlink(e);
    delete e;
  }
}

unsigned ThreadMessageRegistry::size() {
  MutexLock hold(&lock_);
  unsigned count = 0;
  for (list_node* n = entries_.first(); n != entries_.sentinel(); n = n->next) {
    if (!entryOf<Entry>(n)->removed)
      ++count;
  }
  return count;
}

ThreadMessageRegistry* threadMessages() {
  static ThreadMessageRegistry registry;
  return &registry;
}
