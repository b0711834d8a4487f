// The locked log stream over cout.
#include "base/LockedLog.h"

#include <new>

#include "runtime/Ostream.h"

void LockedLog::line(char const* a, char const* b, char const* c) {
  MutexLock hold(&lock_);
  cout << a << b << c << endl;
}

LockedLog& lockedLog() {
  // Never destroyed: worker threads may still log while static objects go away at exit.
  alignas(LockedLog) static unsigned char area[sizeof(LockedLog)];
  static LockedLog* log = new (area) LockedLog;
  return *log;
}
