// Per-thread message queues and the one wait: posted and input messages, messages sent from
// other threads, the quit request, paints and timers, descriptors watched by the thread, and
// kernel handles, all behind GetMessage, PeekMessage and MsgWaitForMultipleObjectsEx.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/kernel/Kernel.h"
#include "platform/net/Net.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// Win32's limit: a queue that nobody drains must not eat the memory.
constexpr std::size_t maxPosted = 10000;
// Descriptors are polled at least this often while posted messages keep the queue busy.
constexpr unsigned pollEvery = 32;

void shutdownQueue(ThreadQueue& q);

// Answers a sent message and wakes its sender. The sender may return (and free `s`) as soon as
// `done` is seen, so its queue is kept aside first.
void finishSent(SentMessage& s, LRESULT result) {
  std::shared_ptr<ThreadQueue> sender;
  {
    std::lock_guard lock(s.mutex);
    sender = s.sender;
    s.result = result;
    s.done = true;
  }
  if (sender)
    sender->wake();
}

bool isDone(SentMessage& s) {
  std::lock_guard lock(s.mutex);
  return s.done;
}

// Blocks until another thread wakes this one (a message sent to it, a reply, a post). Watched
// descriptors are left for the thread's own loop: a sender waiting for a reply runs only the
// messages sent to it, as in Win32.
void waitForWake(ThreadQueue& q) {
  pollfd fd{q.wakeFd, POLLIN, 0};
  if (::poll(&fd, 1, -1) > 0 && (fd.revents & POLLIN)) {
    std::uint64_t value;
    while (::read(q.wakeFd, &value, sizeof value) > 0) {
    }
  }
}

// Every live queue by thread id, so that other threads can post to a thread.
struct QueueRegistry {
  std::mutex mutex;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& registry() {
  static QueueRegistry* r = new QueueRegistry;  // never destroyed: threads may outlive static destruction
  return *r;
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue)
      shutdownQueue(*queue);
  }
};
thread_local QueueHolder holder;
thread_local const MSG* dispatching = nullptr;  // see dispatchedMessage()

// Restores the outer dispatch when a nested one ends.
struct DispatchScope {
  const MSG* outer;
  explicit DispatchScope(const MSG* msg) : outer(dispatching) { dispatching = msg; }
  ~DispatchScope() { dispatching = outer; }
};

void shutdownQueue(ThreadQueue& q) {
  destroyThreadWindows(q);
  {
    QueueRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.queues.erase(q.threadId);
  }
  std::deque<SentMessage*> pending;
  {
    std::lock_guard lock(q.mutex);
    q.alive = false;
    pending.swap(q.sent);
    q.posted.clear();
    q.raw.clear();
    q.watches.clear();
  }
  for (SentMessage* s : pending)
    finishSent(*s, 0);
}

// The GetQueueStatus kind of a queued message.
DWORD statusKind(const MSG& msg, QueuedKind kind) {
  if (kind != QueuedKind::Input)
    return QS_POSTMESSAGE;
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
    return QS_KEY;
  return msg.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
}

bool inRange(UINT message, UINT min, UINT max) {
  if (min == 0 && max == 0)
    return true;
  return message >= min && message <= max;
}

// Polls the wake descriptor and the watched ones once, then runs the callbacks of those ready.
void pollOnce(ThreadQueue& q, int timeoutMs) {
  // Events the display handled may have posted to this thread, which does not wake it.
  if (displayTurn())
    timeoutMs = 0;
  std::vector<FdWatch> watches;
  {
    std::lock_guard lock(q.mutex);
    watches = q.watches;
  }
  std::vector<pollfd> fds;
  fds.reserve(watches.size() + 1);
  fds.push_back({q.wakeFd, POLLIN, 0});
  for (const FdWatch& w : watches)
    fds.push_back({w.events ? w.fd : -1, w.events, 0});
  int n = ::poll(fds.data(), fds.size(), timeoutMs);
  q.messagesSincePoll = 0;
  if (n <= 0)
    return;
  if (fds[0].revents & POLLIN) {
    std::uint64_t value;
    while (::read(q.wakeFd, &value, sizeof value) > 0) {
    }
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (!fds[i].revents)
      continue;
    const FdWatch& w = watches[i - 1];
    // A callback may have removed this watch; run only those still registered.
    bool still = false;
    {
      std::lock_guard lock(q.mutex);
      for (const FdWatch& cur : q.watches)
        if (cur.fd == w.fd && cur.callback == w.callback)
          still = true;
    }
    if (still)
      (*w.callback)(w.fd, fds[i].revents);
  }
}

// Blocks until something may have arrived, a timer that the caller's filter takes falls due or
// the deadline passes. Timers of windows outside the filter must not count: they stay due
// while the caller waits, and would turn the wait into a busy loop.
void waitForWork(ThreadQueue& q, std::uint64_t deadlineUs, HWND filter = nullptr, UINT min = 0,
                 UINT max = 0) {
  std::uint64_t timers = inRange(WM_TIMER, min, max) ? nextTimerDue(q, filter) : UINT64_MAX;
  std::uint64_t next = std::min(timers, deadlineUs);
  int timeout = -1;
  if (next != UINT64_MAX) {
    std::uint64_t now = tickUs();
    if (next <= now) {
      timeout = 0;
    } else if (!clock().isVirtual()) {
      std::uint64_t ms = (next - now + 999) / 1000;
      timeout = ms > INT_MAX ? INT_MAX : int(ms);
    }
    // Under a virtual clock only advancing it makes anything due; it wakes us.
  }
  ++q.waits;
  pollOnce(q, timeout);
}

bool hasInput(ThreadQueue& q, DWORD mask) {
  {
    std::lock_guard lock(q.mutex);
    if (!q.sent.empty())
      return true;
    for (const RawInput& e : q.raw) {
      DWORD kind = rawStatusKind(e);
      if (mask & (kind == QS_POSTMESSAGE ? QS_POSTMESSAGE | QS_ALLPOSTMESSAGE : QS_INPUT))
        return true;
    }
    for (const QueuedMessage& m : q.posted) {
      if (m.kind == QueuedKind::Input ? (mask & QS_INPUT) : (mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)))
        return true;
    }
  }
  if (q.quitPosted && (mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)))
    return true;
  if ((mask & QS_PAINT) && q.pendingPaints > 0)
    return true;
  if ((mask & QS_TIMER) && nextTimerDue(q) <= tickUs())
    return true;
  return false;
}

// Takes (or with `remove` false, finds) the first queued message of one class that passes
// the filter: posted messages (and sockets), or routed input.
bool takeQueued(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, bool input, MSG* msg) {
  QueuedMessage taken;
  {
    std::lock_guard lock(q.mutex);
    auto it = std::find_if(q.posted.begin(), q.posted.end(), [&](const QueuedMessage& m) {
      return (m.kind == QueuedKind::Input) == input && inRange(m.msg.message, min, max) &&
             matchesWindow(filter, m.msg.hwnd);
    });
    if (it == q.posted.end())
      return false;
    taken = *it;
    if (remove)
      q.posted.erase(it);
  }
  *msg = taken.msg;
  if (remove) {
    q.lastMessageTime = msg->time;
    q.lastMessagePos = msg->pt;
    if (taken.kind == QueuedKind::Input)
      noteInputTaken(q, taken);
    else if (taken.kind == QueuedKind::Socket)
      socketMessageTaken(*msg);
  }
  return true;
}

// Finds the next message for the filter in retrieval order; with `remove` takes it.
// Posted messages come before input, and input is routed only when its turn comes: the
// window that hears a key is the focus of the moment it is read, after everything posted
// before it has been handled.
bool takeMessage(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
  processSentMessages(q);
  if (++q.messagesSincePoll >= pollEvery)
    pollOnce(q, 0);
  do {
    if (takeQueued(q, filter, min, max, remove, false, msg) ||
        takeQueued(q, filter, min, max, remove, true, msg))
      return true;
    // Routing sends messages (hit tests, activation) and may post some (mouse leave): look again.
  } while (routeRawInput(q));
  if (q.quitPosted) {
    *msg = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, GetTickCount(), {}};
    if (remove)
      q.quitPosted = false;
    return true;
  }
  if (inRange(WM_PAINT, min, max) && q.pendingPaints > 0 && takePaintMessage(q, filter, msg))
    return true;
  if (inRange(WM_TIMER, min, max) && takeDueTimer(q, filter, msg, remove))
    return true;
  return false;
}

// Wakes a thread's wait when a kernel object it waits on is signalled.
struct QueueWaker : WaiterBase {
  ThreadQueue* queue;
  explicit QueueWaker(ThreadQueue* q) : queue(q) {}
  void wake() override { queue->wake(); }
};

// Broadcasts carry system messages and registered ones, never the private range
// (WM_USER to 0xBFFF), whose meaning differs from one window class to the next.
bool broadcastable(UINT message) {
  return message < WM_USER || message >= 0xC000;
}

}  // namespace

bool matchesWindow(HWND filter, HWND hwnd) {
  if (!filter)
    return true;
  if (filter == reinterpret_cast<HWND>(std::intptr_t(-1)))
    return hwnd == nullptr;
  return hwnd == filter || IsChild(filter, hwnd);
}

void ThreadQueue::wake() {
  std::uint64_t one = 1;
  ssize_t rc = ::write(wakeFd, &one, sizeof one);
  (void)rc;  // a full counter already means "wake up"
}

std::shared_ptr<ThreadQueue> currentQueuePtr() {
  if (!holder.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = currentThreadId();
    q->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    QueueRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.queues[q->threadId] = q;
    holder.queue = q;
  }
  return holder.queue;
}

ThreadQueue& currentQueue() {
  return *currentQueuePtr();
}

std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId) {
  QueueRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.queues.find(threadId);
  return it == r.queues.end() ? nullptr : it->second;
}

void wakeAllQueues() {
  QueueRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& [id, q] : r.queues)
    q->wake();
}

bool postToQueue(ThreadQueue& q, const MSG& msg, QueuedKind kind, bool front) {
  {
    std::lock_guard lock(q.mutex);
    if (!q.alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    if (q.posted.size() >= maxPosted) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    if (front)
      q.posted.push_front({msg, kind});
    else
      q.posted.push_back({msg, kind});
    q.newKinds |= statusKind(msg, kind);
  }
  if (q.threadId != currentThreadId())
    q.wake();
  return true;
}

bool postInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, QueuedKind kind, bool front) {
  WndPtr w = find(hwnd);
  if (!w || !w->queue) {
    if (w)
      SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  POINT pt{};
  GetCursorPos(&pt);
  return postToQueue(*w->queue, MSG{hwnd, message, wParam, lParam, GetTickCount(), pt}, kind, front);
}

void removeMessagesFor(ThreadQueue& q, HWND hwnd) {
  std::lock_guard lock(q.mutex);
  // What was posted or routed to the window goes with it, as on Win32: a loop that posted
  // WM_CLOSE, a message of its own and its quit hears the close and then the quit, not a message
  // to a window that is gone in between. A WM_QUIT posted to the window asks the thread, not the
  // window, to end, and so becomes the thread's quit (no window, its code kept, lParam 0): the
  // first one only, the loop ending there; the quits after it went on to a second loop.
  for (QueuedMessage& m : q.posted) {
    if (m.msg.hwnd == hwnd && m.msg.message == WM_QUIT) {
      m.msg.hwnd = nullptr;
      m.msg.lParam = 0;
      break;
    }
  }
  std::erase_if(q.posted, [&](const QueuedMessage& m) { return m.msg.hwnd == hwnd; });
}

void processSentMessages(ThreadQueue& q) {
  for (;;) {
    SentMessage* s = nullptr;
    {
      std::lock_guard lock(q.mutex);
      if (q.sent.empty())
        return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    LRESULT result = 0;
    std::uint64_t removals = 0;
    if (WndPtr w = findQuiet(s->hwnd, &removals))
      result = callProc(*w, removals, s->message, s->wParam, s->lParam);
    finishSent(*s, result);
  }
}

void setWatch(ThreadQueue& q, int fd, short events, std::function<void(int, short)> callback) {
  {
    std::lock_guard lock(q.mutex);
    auto cb = std::make_shared<std::function<void(int, short)>>(std::move(callback));
    bool found = false;
    for (FdWatch& w : q.watches) {
      if (w.fd == fd) {
        w.events = events;
        w.callback = cb;
        found = true;
      }
    }
    if (!found)
      q.watches.push_back({fd, events, cb});
  }
  if (q.threadId != currentThreadId())
    q.wake();
}

void setWatchEvents(ThreadQueue& q, int fd, short events) {
  {
    std::lock_guard lock(q.mutex);
    for (FdWatch& w : q.watches)
      if (w.fd == fd)
        w.events = events;
  }
  if (q.threadId != currentThreadId())
    q.wake();
}

void clearWatch(ThreadQueue& q, int fd) {
  std::lock_guard lock(q.mutex);
  std::erase_if(q.watches, [&](const FdWatch& w) { return w.fd == fd; });
}

bool watchFd(int fd, short events, FdCallback callback) {
  if (fd < 0 || !callback)
    return false;
  setWatch(currentQueue(), fd, events, std::move(callback));
  return true;
}

void unwatchFd(int fd) {
  clearWatch(currentQueue(), fd);
}

const MSG* dispatchedMessage() {
  return dispatching;
}

namespace {

void reportPumpLimit(const std::string& pending) {
  std::fprintf(stderr, "%s\n", pending.c_str());
}

PumpLimitHandler pumpLimitHandler = reportPumpLimit;

// Names a window by its class, which says more in a failure than a handle does.
std::string describeWindow(HWND hwnd) {
  if (!hwnd)
    return "thread";
  char16_t name[64] = u"";
  int n = GetClassNameW(hwnd, name, 64);
  std::string out;
  for (int i = 0; i < n; ++i)
    out += name[i] < 0x80 ? char(name[i]) : '?';
  char handle[32];
  std::snprintf(handle, sizeof handle, " %p", static_cast<void*>(hwnd));
  return out + handle;
}

// The thread's windows that wait for WM_PAINT, parents first.
void collectInvalid(const Wnd& w, const ThreadQueue& q, std::vector<HWND>& out) {
  if (w.update && w.queue.get() == &q)
    out.push_back(w.handle);
  for (const Wnd* c : w.children)
    collectInvalid(*c, q, out);
}

std::string describePending(ThreadQueue& q) {
  std::string out = "pumpUntilIdle gave up after " + std::to_string(pumpLimit) + " messages; still pending:";
  char line[96];
  {
    std::lock_guard lock(q.mutex);
    std::size_t shown = 0;
    for (const QueuedMessage& m : q.posted) {
      if (++shown > 8) {
        out += "\n  ... " + std::to_string(q.posted.size() - 8) + " more queued";
        break;
      }
      std::snprintf(line, sizeof line, "\n  message 0x%04X to ", m.msg.message);
      out += line + describeWindow(m.msg.hwnd);
    }
    if (!q.raw.empty())
      out += "\n  " + std::to_string(q.raw.size()) + " input events";
  }
  if (q.pendingPaints > 0) {
    out += "\n  " + std::to_string(q.pendingPaints) + " windows waiting for WM_PAINT";
    std::vector<HWND> invalid;
    {
      Globals& g = globals();
      std::lock_guard lock(g.mutex);
      collectInvalid(*g.desktop, q, invalid);
    }
    for (std::size_t i = 0; i < invalid.size() && i < 8; ++i) {
      out += "\n    " + describeWindow(invalid[i]);
      // The window painted last is asked again while its WM_PAINT leaves the region invalid,
      // as on Win32: a procedure that neither calls BeginPaint nor validates never lets go.
      if (invalid[i] == q.paintCursor)
        out += q.paintCursorGeneration == q.paintGeneration
                   ? ": its WM_PAINT leaves the region invalid (no BeginPaint, ValidateRect or DefWindowProc)"
                   : ": it invalidates itself again while painting";
    }
  }
  std::uint64_t now = tickUs();
  for (const TimerEntry& t : q.timers) {
    if (t.dueUs > now)
      continue;
    std::snprintf(line, sizeof line, "\n  timer %lu due, of ", static_cast<unsigned long>(t.id));
    out += line + describeWindow(t.hwnd);
  }
  return out;
}

}  // namespace

PumpLimitHandler setPumpLimitHandler(PumpLimitHandler handler) {
  PumpLimitHandler old = pumpLimitHandler;
  pumpLimitHandler = handler ? handler : reportPumpLimit;
  return old;
}

int pumpUntilIdle() {
  // Timers count only if due when the pump starts: a repeating 0 ms timer on the real clock is
  // due again after every dispatch and would keep the pump from ever being idle.
  // Loops nested in a dispatch (a modal loop) see every timer.
  ThreadQueue& q = currentQueue();
  std::uint64_t outerHorizon = q.timerHorizonUs;
  std::uint64_t start = std::min(outerHorizon, tickUs());
  int count = 0;
  MSG msg;
  for (;;) {
    if (count >= pumpLimit) {
      pumpLimitHandler(describePending(q));
      return -1;
    }
    q.timerHorizonUs = start;
    bool got = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    q.timerHorizonUs = outerHorizon;
    if (!got)
      break;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

}  // namespace platform

using namespace platform;

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    if (!broadcastable(message))
      return 0;
    std::vector<HWND> tops;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      tops.push_back(h);
    for (HWND h : tops)
      SendMessageW(h, message, wParam, lParam);
    return 0;
  }
  std::uint64_t removals = 0;
  WndPtr w = find(hwnd, &removals);
  if (!w)
    return 0;
  if (!w->queue || w->threadId == currentThreadId())
    return callProc(*w, removals, message, wParam, lParam);
  // Another thread's window: its loop runs the procedure while we wait.
  // While waiting, this thread runs what other threads send to it: the receiver may send back
  // to us, or another thread may be waiting on us just as we wait on it.
  SentMessage s;
  s.hwnd = hwnd;
  s.message = message;
  s.wParam = wParam;
  s.lParam = lParam;
  s.sender = currentQueuePtr();
  {
    std::lock_guard lock(w->queue->mutex);
    if (!w->queue->alive)
      return 0;
    w->queue->sent.push_back(&s);
    w->queue->newKinds |= QS_SENDMESSAGE;
  }
  w->queue->wake();
  ThreadQueue& self = *s.sender;
  for (;;) {
    processSentMessages(self);
    if (isDone(s))
      break;
    waitForWake(self);
  }
  return s.result;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd)
    return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    if (!broadcastable(message))
      return TRUE;  // private messages mean nothing to other windows: none is sent one
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      postInternal(h, message, wParam, lParam, QueuedKind::Posted);
    return TRUE;
  }
  return postInternal(hwnd, message, wParam, lParam, QueuedKind::Posted) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q =
      threadId == currentThreadId() ? currentQueuePtr() : queueOfThread(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return postToQueue(*q, MSG{nullptr, message, wParam, lParam, GetTickCount(), {}}, QueuedKind::Posted, false)
             ? TRUE
             : FALSE;
}

void PostQuitMessage(int exitCode) {
  ThreadQueue& q = currentQueue();
  q.quitPosted = true;
  q.quitCode = exitCode;
  std::lock_guard lock(q.mutex);
  q.newKinds |= QS_POSTMESSAGE;  // new for GetQueueStatus, as a post is
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(std::intptr_t(-1)) && !find(hwnd))
    return -1;
  ThreadQueue& q = currentQueue();
  {
    std::lock_guard lock(q.mutex);
    q.newKinds = 0;
  }
  while (!takeMessage(q, hwnd, filterMin, filterMax, true, msg))
    waitForWork(q, UINT64_MAX, hwnd, filterMin, filterMax);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(std::intptr_t(-1)) && !find(hwnd))
    return FALSE;  // ERROR_INVALID_WINDOW_HANDLE
  ThreadQueue& q = currentQueue();
  {
    std::lock_guard lock(q.mutex);
    q.newKinds = 0;  // looked at: nothing is new any more
  }
  bool remove = removeFlags & PM_REMOVE;
  if (takeMessage(q, hwnd, filterMin, filterMax, remove, msg))
    return TRUE;
  pollOnce(q, 0);
  return takeMessage(q, hwnd, filterMin, filterMax, remove, msg) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg)
    return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure that a live timer of this thread names is called.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (timerNamesProc(currentQueue(), msg->hwnd, msg->wParam, proc)) {
      DispatchScope scope(msg);
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    }
    return 0;
  }
  if (!msg->hwnd)
    return 0;
  std::uint64_t removals = 0;
  WndPtr w = find(msg->hwnd, &removals);
  if (!w)
    return 0;
  if (w->threadId != currentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  // A WM_PAINT that leaves the region invalid comes again at the next retrieval, as on Win32:
  // DefWindowProcW (or BeginPaint, or ValidateRect) is what validates.
  DispatchScope scope(msg);
  return callProc(*w, removals, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  ThreadQueue& q = currentQueue();
  if (!hasInput(q, QS_ALLINPUT))
    waitForWork(q, UINT64_MAX);
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  ThreadQueue& q = currentQueue();
  DWORD status = 0;
  DWORD added = 0;
  {
    std::lock_guard lock(q.mutex);
    for (const QueuedMessage& m : q.posted)
      status |= statusKind(m.msg, m.kind);
    for (const RawInput& e : q.raw)
      status |= rawStatusKind(e);
    if (!q.sent.empty())
      status |= QS_SENDMESSAGE;
    // Only the kinds asked for stop being new: a caller asking of sends leaves posts new.
    added = q.newKinds;
    q.newKinds &= ~flags;
  }
  if (q.quitPosted)
    status |= QS_POSTMESSAGE;
  if (q.pendingPaints > 0)
    status |= QS_PAINT;
  if (nextTimerDue(q) <= tickUs())
    status |= QS_TIMER;
  // Paints and timers are not queued: they count as new when they were not there last time.
  added |= status & (QS_PAINT | QS_TIMER) & ~q.lastStatus;
  q.lastStatus = (q.lastStatus & ~flags) | (status & flags);
  status &= flags;
  added &= status;
  return (status << 16) | added;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  // Waiting for all handles (and input) is not offered; answering when one is ready, as a wait
  // for any does, would tell a caller that asked for all of them a falsehood.
  if ((flags & MWMO_WAITALL) && count > 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  ThreadQueue& q = currentQueue();
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto o = findObject(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  QueueWaker waker(&q);
  for (auto& o : objects)
    o->addWaiter(&waker);
  std::uint64_t deadline =
      milliseconds == INFINITE ? UINT64_MAX : tickUs() + std::uint64_t(milliseconds) * 1000;
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    processSentMessages(q);
    if (takeFirstReady(objects, result))
      break;
    if (hasInput(q, wakeMask)) {
      result = WAIT_OBJECT_0 + count;
      break;
    }
    if (tickUs() >= deadline) {
      result = WAIT_TIMEOUT;
      break;
    }
    waitForWork(q, deadline);
    // Descriptors that became ready posted their messages; look again.
  }
  for (auto& o : objects)
    o->removeWaiter(&waker);
  return result;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

DWORD GetMessageTime() {
  return currentQueue().lastMessageTime;
}
LONG GetMessageExtraInfo() {
  return 0;
}
