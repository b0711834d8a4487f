// ThreadMessageRegistry: how worker threads report back. A worker posts a thread message to the
// thread that made it; that thread's event loop hands the message to the listeners that thread
// registered. Each registration is a counted handle: dropping it removes the listener, so no
// listener is called after its owner has gone.
#pragma once

#include <atomic>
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
  // Calls the calling thread's listeners of the message in registration order. A listener may
  // add or drop registrations of its own thread meanwhile; it must not run a nested loop that
  // dispatches thread messages.
  void dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);

  unsigned size();

 private:
  struct Entry : intrusive_node {
    uint32_t thread;
    int message;
    ref_ptr<EventListener> listener;
    bool removed;
  };
  class Registration;

  void remove(Entry* entry);

  Mutex lock_;
  intrusive_list entries_;
  intrusive_list delivering_;
  // The thread inside dispatch (0: none): its own calls find the lock already theirs.
  std::atomic<uint32_t> dispatching_{0};
};

// The process's registry, made on first use.
ThreadMessageRegistry* threadMessages();
