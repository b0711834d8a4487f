// Mutex on a POSIX semaphore; failures are logged with their error text.
#include "base/Mutex.h"

#include <cerrno>
#include <cstring>

#include "base/AssertHook.h"
#include "base/LockedLog.h"

Mutex::Mutex() {
  if (sem_init(&sem_, 0, 1) == 0)
    valid_ = true;
  else
    lockedLog().line("CreateSemaphore: ", std::strerror(errno));
}

Mutex::~Mutex() {
  if (valid_)
    sem_destroy(&sem_);
}

void Mutex::lock() {
  int r;
  while ((r = sem_wait(&sem_)) != 0 && errno == EINTR) {
  }
  if (r != 0)
    lockedLog().line("Mutex::lock WaitForSingleObject: ", std::strerror(errno));
}

void Mutex::unlock() {
  // The count may never pass 1: a second unlock would let two holders in.
  int value = 0;
  if (sem_getvalue(&sem_, &value) != 0 || value >= 1 || sem_post(&sem_) != 0) {
    lockedLog().line("Mutex::unlock ReleaseSemaphore: ",
                     value >= 1 ? "Too many posts were made to a semaphore." : std::strerror(errno));
    baseAssertFailed("0", "void Mutex::unlock()", "base/thread", 42);
  }
}

bool Mutex::tryLock() {
  if (sem_trywait(&sem_) == 0)
    return true;
  if (errno != EAGAIN && errno != EINTR)
    lockedLog().line("Mutex::tryLock WaitForSingleObject: ", std::strerror(errno));
  return false;
}
