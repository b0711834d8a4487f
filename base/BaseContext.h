// BaseContext: the process-wide state of the base library, reached through the global `base`.
// The client shell builds it before anything else of the library is used and destroys it at the
// end of the run. The shared MessageWindow is held apart from it (MessageWindow.h).
#pragma once

#include <cstdint>

#include "base/Debug.h"
#include "base/EventListener.h"
#include "base/Mutex.h"
#include "base/RefPtr.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class TimerManager;

class BaseContext {
 public:
  // Stores itself in `base`, makes the timer manager and, when none exists yet, the shared
  // message window.
  BaseContext();
  // Releases the shared window and the timer manager first, clears `base`, then the fields go.
  ~BaseContext();
  BaseContext(BaseContext const&) = delete;
  BaseContext& operator=(BaseContext const&) = delete;

  // Scratch area a settings message is flattened into when objects are pasted.
  unsigned char flattenBuffer[65535];
  // Result area of nameWithNumber.
  char scratchText[81];
  // Cached enumerations (their classes come with the enumerations): the empty one, those of
  // static arrays by the array's address, and the single-entry ones by their record.
  ref_ptr<IBase> emptyEnum;
  map<uintptr_t, ref_ptr<IBase>> enumCache;
  struct SingleEntryEnum {
    void const* record;
    ref_ptr<IBase> enumeration;
  };
  vector<SingleEntryEnum> singleEntryEnums;
  ref_ptr<IDependee> nullDependee;
  TimerManager* timerManager = nullptr;
  Mutex threadMapLock;
  int dumpDepth = 0;
  // The crash capture's state. A signal handler cannot read a heap string, a map or a vector
  // safely, so the capture keeps fixed copies of these for the handler (Crash.cpp, Debug.cpp);
  // these fields are what the rest of the program reads.
  // The last 200 characters written by debugLog.
  string logTail;
  void const* mainStackTop = nullptr;
  uint32_t mainThreadId = 0;
  // Running worker threads by id, with their stack tops; guarded by threadMapLock.
  map<uint32_t, void*> threadMap;
  // Read once by installCrashHandler.
  vector<ModuleRecord> modules;
};

extern BaseContext* base;
