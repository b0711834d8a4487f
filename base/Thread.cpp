// Worker threads over the platform's CreateThread, with their entries in the thread map.
#include "base/Thread.h"

#include <cstring>

#include "base/BaseContext.h"
#include "base/Crash.h"
#include "base/LockedLog.h"
#include "platform/Win32.h"

namespace {

struct StartRecord {
  function<int(unsigned)> fn;
  uint32_t creator;
};

DWORD threadProc(LPVOID argument) {
  auto* record = static_cast<StartRecord*>(argument);
  // A fault on this thread is reported with the stack from here down.
  enterCrashThread(&argument);
  // The context outlives every worker: it is destroyed after the threads are waited for.
  BaseContext* context = base;
  if (context) {
    MutexLock hold(&context->threadMapLock);
    context->threadMap[GetCurrentThreadId()] = &argument;
  }
  int result = record->fn(record->creator);
  delete record;
  if (context) {
    MutexLock hold(&context->threadMapLock);
    context->threadMap.erase(GetCurrentThreadId());
  }
  leaveCrashThread();
  return DWORD(result);
}

string errorText() {
  DWORD error = GetLastError();
  return string(std::strerror(int(error)));
}

}  // namespace

Thread::Thread(function<int(unsigned)> const& fn) {
  auto* record = new StartRecord{fn, GetCurrentThreadId()};
  DWORD id = 0;
  handle_ = CreateThread(nullptr, 4096, threadProc, record, 0, &id);
  if (!handle_) {
    string text = errorText();
    delete record;
    lockedLog().line("CreateThread: ", text.c_str());
    return;
  }
  id_ = id;
}

Thread::~Thread() {
  if (!handle_)
    return;
  // Let go of on its own thread (its function kept the last reference): a wait for itself would
  // never end. The thread runs on to the end of its function without this object.
  if (GetCurrentThreadId() == id_) {
    CloseHandle(handle_);
    return;
  }
  if (WaitForSingleObject(handle_, INFINITE) == WAIT_FAILED)
    lockedLog().line("Thread::~Thread WaitForSingleObject: ", errorText().c_str());
  CloseHandle(handle_);
}
