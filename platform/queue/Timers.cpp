// Window and thread timers. They are not queued: the wait produces WM_TIMER for the earliest
// due timer when nothing else is waiting, and re-arms it from that moment (no catching up).
#include <algorithm>
#include <climits>

#include "platform/Clock.h"
#include "platform/kernel/Kernel.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {

bool takeDueTimer(ThreadQueue& q, HWND filter, MSG* msg, bool remove) {
  std::lock_guard lock(q.timersMutex);
  std::uint64_t now = tickUs();
  std::uint64_t horizon = std::min(now, q.timerHorizonUs);
  TimerEntry* best = nullptr;
  for (TimerEntry& t : q.timers) {
    if (t.dueUs > horizon || !matchesWindow(filter, t.hwnd))
      continue;
    if (!best || t.dueUs < best->dueUs || (t.dueUs == best->dueUs && t.order < best->order))
      best = &t;
  }
  if (!best)
    return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), DWORD(now / 1000), {}};
  if (remove) {
    // A 0 ms timer comes again at the next moment, so a pump under a still clock ends.
    best->dueUs = now + std::max<std::uint64_t>(best->intervalUs, 1);
    q.lastMessageTime = msg->time;
  }
  return true;
}

std::uint64_t nextTimerDue(ThreadQueue& q, HWND filter) {
  std::lock_guard lock(q.timersMutex);
  std::uint64_t next = UINT64_MAX;
  for (const TimerEntry& t : q.timers)
    if (matchesWindow(filter, t.hwnd))
      next = std::min(next, t.dueUs);
  return next;
}

void removeTimersFor(ThreadQueue& q, HWND hwnd) {
  std::lock_guard lock(q.timersMutex);
  std::erase_if(q.timers, [&](const TimerEntry& t) { return t.hwnd == hwnd; });
}

bool timerNamesProc(ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  std::lock_guard lock(q.timersMutex);
  return std::any_of(q.timers.begin(), q.timers.end(),
                     [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

}  // namespace platform

using namespace platform;

// A window's timers live in its thread's queue. Any thread of the process may set or kill them,
// as on Win32; the owner thread is woken so that its wait sees the new due time.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q = currentQueuePtr();
  WndPtr w;
  if (hwnd) {
    w = find(hwnd);
    if (!w)
      return 0;
    if (!w->queue) {
      SetLastError(ERROR_ACCESS_DENIED);  // the desktop and the message root have no thread
      return 0;
    }
    q = w->queue;
  }
  {
    std::lock_guard lock(q->timersMutex);
    if (!hwnd) {
      bool exists = id && std::any_of(q->timers.begin(), q->timers.end(),
                                      [&](const TimerEntry& t) { return !t.hwnd && t.id == id; });
      if (!exists) {
        do {
          id = ++q->nextThreadTimerId;
        } while (std::any_of(q->timers.begin(), q->timers.end(),
                             [&](const TimerEntry& t) { return !t.hwnd && t.id == id; }));
      }
    }
    std::erase_if(q->timers, [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
    std::uint64_t interval = std::uint64_t(std::min<UINT>(elapse, 0x7FFFFFFF)) * 1000;
    q->timers.push_back(TimerEntry{hwnd, id, interval, tickUs() + interval, proc, q->timerOrder++});
  }
  if (q->threadId != currentThreadId())
    q->wake();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q = currentQueuePtr();
  if (hwnd) {
    WndPtr w = findQuiet(hwnd);
    if (w && w->queue)
      q = w->queue;
  }
  std::size_t removed = 0;
  {
    std::lock_guard lock(q->timersMutex);
    removed = std::erase_if(q->timers, [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
  }
  if (!removed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
