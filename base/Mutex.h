// Mutex: a plain lock with the behaviour of a semaphore of count 1. Not recursive (a thread that
// locks twice blocks itself) and any thread may unlock, which the file-dialog threads rely on.
// MutexLock is the scope guard.
#pragma once

#include <atomic>

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(Mutex const&) = delete;
  Mutex& operator=(Mutex const&) = delete;

  void lock();
  // Unlocking a mutex that is not locked is a broken invariant and ends the program.
  void unlock();
  // True only when the lock was free and is now taken; never waits.
  [[nodiscard]] bool tryLock();

  // Kept for the callers that check creation; making the lock cannot fail.
  bool valid() const { return true; }

 private:
  // One atomic word, so that checking "is it locked?" and releasing it are one step: two racing
  // unlocks of a held mutex cannot both pass the check (a count that passed 1 would let two
  // holders in). Waiters sleep on the word itself.
  std::atomic<bool> locked_{false};
};

class MutexLock {
 public:
  // The lock is taken here and given back at the end of the scope.
  explicit MutexLock(Mutex* mutex) : mutex_(mutex) { mutex_->lock(); }
  ~MutexLock() { mutex_->unlock(); }
  MutexLock(MutexLock const&) = delete;
  MutexLock& operator=(MutexLock const&) = delete;

 private:
  Mutex* mutex_;
};
