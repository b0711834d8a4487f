// Kernel objects of the layer (threads, semaphores, events) behind HANDLE values, the waits on
// them, Sleep, and thread ids. A handle stays usable by a wait that started before CloseHandle.
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/Clock.h"
#include "platform/handle/HandleTable.h"
#include "platform/kernel/Kernel.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

using KernelTable = HandleTable<KernelObject, HANDLE>;

KernelTable& handles() {
  static KernelTable* table = new KernelTable(0x2000);  // outlives every thread that may still close
  return *table;
}

HANDLE addHandle(std::shared_ptr<KernelObject> object) {
  return handles().add(std::move(object));
}

struct ThreadStart {
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
  std::shared_ptr<KernelObject> object;
};

void* threadMain(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  std::shared_ptr<KernelObject> object = start->object;
  {
    std::lock_guard lock(object->mutex);
    object->threadId = currentThreadId();
  }
  object->cv.notify_all();
  DWORD code = start->start(start->parameter);
  start.reset();
  {
    std::lock_guard lock(object->mutex);
    object->finished = true;
    object->exitCode = code;
  }
  object->notify();
  return nullptr;
}

// Waits on the objects until one can be taken (or, with `all`, every one at once).
DWORD waitObjects(std::vector<std::shared_ptr<KernelObject>>& objects, bool all, DWORD ms) {
  // A wait for all locks every object at once, always in address order: two threads listing
  // the same objects in different orders would otherwise each hold one lock and wait for the
  // other's. An object named twice would be locked twice by one thread.
  std::vector<KernelObject*> lockOrder;
  if (all) {
    for (auto& o : objects)
      lockOrder.push_back(o.get());
    std::sort(lockOrder.begin(), lockOrder.end(), std::less<KernelObject*>());
    if (std::adjacent_find(lockOrder.begin(), lockOrder.end()) != lockOrder.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
  }
  Waiter waiter;
  for (auto& o : objects)
    o->addWaiter(&waiter);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (all) {
      // Take all only when all are ready.
      std::vector<std::unique_lock<std::mutex>> locks;
      bool ready = true;
      for (KernelObject* o : lockOrder) {
        locks.emplace_back(o->mutex);
        if (!o->readyLocked())
          ready = false;
      }
      if (ready) {
        for (auto& o : objects)
          o->consumeLocked();
        result = WAIT_OBJECT_0;
        break;
      }
    } else {
      if (takeFirstReady(objects, result))
        break;
    }
    std::unique_lock lock(waiter.mutex);
    if (!waiter.woken) {
      if (ms == INFINITE) {
        waiter.cv.wait(lock, [&] { return waiter.woken; });
      } else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
        result = WAIT_TIMEOUT;
        break;
      }
    }
    waiter.woken = false;
  }
  for (auto& o : objects)
    o->removeWaiter(&waiter);
  return result;
}

}  // namespace

void Waiter::wake() {
  {
    std::lock_guard lock(mutex);
    woken = true;
  }
  cv.notify_all();
}

void KernelObject::addWaiter(WaiterBase* w) {
  std::lock_guard lock(mutex);
  waiters.push_back(w);
}

void KernelObject::removeWaiter(WaiterBase* w) {
  std::lock_guard lock(mutex);
  std::erase(waiters, w);
}

void KernelObject::notify() {
  {
    // Woken under the lock that removeWaiter takes: a waiter whose wait has already ended (it
    // found the object ready without sleeping) may be gone from its thread's stack once it is
    // removed. No wake takes an object's lock, so the order of locks stays one-way.
    std::lock_guard lock(mutex);
    for (WaiterBase* w : waiters)
      w->wake();
  }
  cv.notify_all();
}

bool KernelObject::readyLocked() const {
  switch (kind) {
    case Kind::Thread:
      return finished;
    case Kind::Semaphore:
      return count > 0;
    case Kind::Event:
      return signalled;
  }
  return false;
}

void KernelObject::consumeLocked() {
  if (kind == Kind::Semaphore)
    --count;
  else if (kind == Kind::Event && !manualReset)
    signalled = false;
}

std::shared_ptr<KernelObject> findObject(HANDLE h) {
  return handles().find(h);
}

bool takeFirstReady(std::vector<std::shared_ptr<KernelObject>> const& objects, DWORD& result) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::lock_guard lock(objects[i]->mutex);
    if (objects[i]->readyLocked()) {
      objects[i]->consumeLocked();
      result = WAIT_OBJECT_0 + DWORD(i);
      return true;
    }
  }
  return false;
}

DWORD currentThreadId() {
  thread_local DWORD id = DWORD(syscall(SYS_gettid));
  return id;
}

}  // namespace platform

using platform::KernelObject;

HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, DWORD* threadId) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<KernelObject>(KernelObject::Kind::Thread);
  auto* record = new platform::ThreadStart{start, parameter, object};
  pthread_t thread;
  int rc = pthread_create(&thread, nullptr, platform::threadMain, record);
  if (rc != 0) {
    delete record;
    SetLastError(DWORD(rc));
    return nullptr;
  }
  pthread_detach(thread);
  // The id is the kernel's thread id, known once the thread runs.
  std::unique_lock lock(object->mutex);
  object->cv.wait(lock, [&] { return object->threadId != 0; });
  if (threadId)
    *threadId = object->threadId;
  lock.unlock();
  return platform::addHandle(object);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto o = platform::findObject(thread);
  if (!o || o->kind != KernelObject::Kind::Thread || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(o->mutex);
  *exitCode = o->finished ? o->exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  return platform::currentThreadId();
}

DWORD GetThreadId(HANDLE thread) {
  auto o = platform::findObject(thread);
  if (!o || o->kind != KernelObject::Kind::Thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::lock_guard lock(o->mutex);
  return o->threadId;
}

DWORD GetCurrentProcessId() {
  return DWORD(getpid());
}

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES*, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  if (name || maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(name ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_shared<KernelObject>(KernelObject::Kind::Semaphore);
  o->count = initialCount;
  o->maximum = maximumCount;
  return platform::addHandle(o);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  auto o = platform::findObject(semaphore);
  if (!o || o->kind != KernelObject::Kind::Semaphore || releaseCount <= 0) {
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(o->mutex);
    if (o->count > o->maximum - releaseCount) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previousCount)
      *previousCount = o->count;
    o->count += releaseCount;
  }
  o->notify();
  return TRUE;
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto o = std::make_shared<KernelObject>(KernelObject::Kind::Event);
  o->manualReset = manualReset != FALSE;
  o->signalled = initialState != FALSE;
  return platform::addHandle(o);
}

BOOL SetEvent(HANDLE event) {
  auto o = platform::findObject(event);
  if (!o || o->kind != KernelObject::Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(o->mutex);
    o->signalled = true;
  }
  o->notify();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto o = platform::findObject(event);
  if (!o || o->kind != KernelObject::Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(o->mutex);
  o->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handleList, BOOL waitAll, DWORD milliseconds) {
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto o = platform::findObject(handleList[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  if (objects.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return platform::waitObjects(objects, waitAll != FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  if (!platform::handles().take(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  platform::Clock& c = platform::clock();
  if (c.isVirtual()) {
    // Nothing else moves virtual time; a sleeping caller does.
    static_cast<platform::VirtualClock&>(c).advanceMs(milliseconds);
    return;
  }
  timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
