// ThreadMessageRegistry: how worker threads report back. A worker posts a thread message to the
// thread that made it; that thread's event loop hands the message to the listeners that thread
// registered. Each registration is a counted handle: dropping it removes the listener, so no
// listener is called after its owner has gone.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Mutex.h"
#include "base/RefPtr.h"
#include "runtime/List.h"

class ThreadMessageRegistry {
 public:
  ThreadMessageRegistry() = default;
  ~ThreadMessageRegistry();
  ThreadMessageRegistry(ThreadMessageRegistry const&) = delete;
  ThreadMessageRegistry& operator=(ThreadMessageRegistry const&) = delete;

  // Registers the listener for the calling thread's messages of that id (-1: every message)
  // until the returned handle is released.
  [[nodiscard]] ref_ptr<IBase> add(EventListener* listener, int message);
  // Calls the calling thread's listeners of the message in registration order (one registered
  // meanwhile is called in the same pass). The lock is not held while a listener runs, so a
  // listener may add or drop registrations, run a nested loop that dispatches thread messages,
  // and other threads may register meanwhile.
  void dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);

  unsigned size();

 private:
  struct Entry : intrusive_node {
    uint32_t thread;
    int message;
    ref_ptr<EventListener> listener;
    // Dropped by its registration while a delivery was calling it.
    bool removed = false;
    // Deliveries calling the entry now (nested loops make several): it stays linked while any
    // does, so that each can step to the next entry afterwards.
    unsigned holds = 0;
  };
  class Registration;

  void remove(Entry* entry);

  // Guards the list, the flags and the holds; never held while a listener runs.
  Mutex lock_;
  intrusive_list entries_;
};

// The process's registry, made on first use.
ThreadMessageRegistry* threadMessages();
