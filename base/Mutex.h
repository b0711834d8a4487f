// Mutex: a plain lock on a semaphore of count 1. Not recursive (a thread that locks twice blocks
// itself) and any thread may unlock, which the file-dialog threads rely on. MutexLock is the
// scope guard.
#pragma once

#include <semaphore.h>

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

  bool valid() const { return valid_; }

 private:
  sem_t sem_;
  bool valid_ = false;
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
