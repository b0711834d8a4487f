// Mutex on one atomic word; misuse is logged and ends the program through the assertion path.
#include "base/Mutex.h"

#include "base/Assert.h"
#include "base/LockedLog.h"

Mutex::Mutex() = default;

Mutex::~Mutex() = default;

void Mutex::lock() {
  while (locked_.exchange(true, std::memory_order_acquire)) {
    locked_.wait(true, std::memory_order_relaxed);
  }
}

void Mutex::unlock() {
  // The check and the release are the same exchange: of two racing unlocks only one finds the
  // mutex locked.
  if (!locked_.exchange(false, std::memory_order_release)) {
    lockedLog().line("Mutex::unlock ReleaseSemaphore: ", "Too many posts were made to a semaphore.");
    assertFailed("0", "void Mutex::unlock()", "base/thread", 42);
  }
  locked_.notify_one();
}

bool Mutex::tryLock() {
  return !locked_.exchange(true, std::memory_order_acquire);
}
