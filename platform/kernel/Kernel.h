// Kernel objects behind HANDLE values (internal): their state, and the waiters a signal wakes.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WinBase.h"

namespace platform {

struct WaiterBase {
  virtual ~WaiterBase() = default;
  virtual void wake() = 0;
};

struct Waiter : WaiterBase {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
  void wake() override;
};

struct KernelObject {
  enum class Kind { Thread, Semaphore, Event };
  explicit KernelObject(Kind k) : kind(k) {}
  const Kind kind;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<WaiterBase*> waiters;
  // Semaphore.
  LONG count = 0;
  LONG maximum = 0;
  // Event.
  bool manualReset = false;
  bool signalled = false;
  // Thread.
  DWORD threadId = 0;
  bool finished = false;
  DWORD exitCode = 0;

  bool readyLocked() const;
  void consumeLocked();
  void addWaiter(WaiterBase* w);
  void removeWaiter(WaiterBase* w);
  void notify();
};

std::shared_ptr<KernelObject> findObject(HANDLE h);

// The calling thread's id (the system's thread id).
DWORD currentThreadId();

// Takes the first signalled object of a wait-for-any: consumes it and sets result to
// WAIT_OBJECT_0 + its index. False when none is ready.
bool takeFirstReady(std::vector<std::shared_ptr<KernelObject>> const& objects, DWORD& result);

}  // namespace platform
