// Per-thread message queues (internal): posted, input and socket messages, messages sent from
// other threads, timers, and the descriptors watched by the thread's one wait.
//
// Threading: a queue's posted and sent lists and its watches are guarded by its mutex, so that
// any thread may post, send or watch; its timers by their own mutex, so that any thread of the
// process may set or kill a window's timers; everything else is touched by the owner thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "platform/queue/Input.h"

namespace platform {

struct ThreadQueue;

// A message sent to another thread's window; lives on the sender's stack until `done`.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;  // guarded by mutex
  std::mutex mutex;
  std::shared_ptr<ThreadQueue> sender;  // woken when done, since it serves its own sent messages
};

// What kind of entry a queued message is, so retrieval can re-arm its source.
enum class QueuedKind : std::uint8_t { Posted, Input, Socket };
struct QueuedMessage {
  MSG msg;
  QueuedKind kind;
  char32_t character = 0;  // a routed key-down: what the layout makes of it, for TranslateMessage
};

struct TimerEntry {
  HWND hwnd;
  UINT_PTR id;
  std::uint64_t intervalUs;
  std::uint64_t dueUs;
  TIMERPROC proc;
  std::uint64_t order;  // creation order, for timers due at the same time
};

struct FdWatch {
  int fd;
  short events;
  std::shared_ptr<std::function<void(int, short)>> callback;
};

struct ThreadQueue {
  DWORD threadId = 0;
  int wakeFd = -1;  // eventfd; written by other threads and by the clock
  std::mutex mutex;
  // Guarded by mutex.
  std::deque<QueuedMessage> posted;
  std::deque<SentMessage*> sent;
  std::deque<RawInput> raw;  // input not yet routed: it becomes a message when retrieved
  std::vector<FdWatch> watches;
  bool watchesChanged = false;
  DWORD newKinds = 0;  // QS_ kinds queued since GetQueueStatus, GetMessage or PeekMessage looked
  std::atomic<bool> alive{true};
  // Guarded by timersMutex, never held while a procedure runs.
  std::mutex timersMutex;
  std::vector<TimerEntry> timers;
  std::uint64_t timerOrder = 0;
  UINT_PTR nextThreadTimerId = 0x7FF0;
  // Owner thread only.
  bool quitPosted = false;
  int quitCode = 0;
  // Timers due after this moment wait (the idle pump's start), UINT64_MAX for none.
  std::uint64_t timerHorizonUs = UINT64_MAX;
  DWORD lastStatus = 0;  // GetQueueStatus's kinds at its last call (paints and timers)
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keyState[256] = {};
  DWORD lastMessageTime = 0;
  unsigned messagesSincePoll = 0;
  unsigned long waits = 0;  // times the thread blocked for work (tests look for busy loops)
  int pendingPaints = 0;    // windows of this thread with a non-empty update region
  // Where the search for the next window to paint goes on: the window painted last, as the
  // child at this index of its parent. Taken only while no region grew since (paintGeneration
  // counts the growths), so that windows are painted parents first in one pass over the tree.
  HWND paintCursor = nullptr;
  std::size_t paintCursorIndex = 0;
  std::uint64_t paintGeneration = 0;
  std::uint64_t paintCursorGeneration = 0;
  POINT lastMessagePos{};  // GetMessagePos: where the pointer was at the last retrieval
  // Double-click detection.
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  std::uint64_t lastClickUs = 0;
  POINT lastClickPoint{};
  // TrackMouseEvent: the window whose leaving is reported, and how.
  HWND trackWindow = nullptr;
  DWORD trackFlags = 0;
  // The character of the key-down retrieved last, for TranslateMessage.
  MSG lastKey{};
  char32_t lastKeyCharacter = 0;

  void wake();
};

// The calling thread's queue, made on first use.
ThreadQueue& currentQueue();
std::shared_ptr<ThreadQueue> currentQueuePtr();
std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId);
void wakeAllQueues();

// Messages.
bool postInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, QueuedKind kind, bool front = false);
bool postToQueue(ThreadQueue& q, const MSG& msg, QueuedKind kind, bool front);
void removeMessagesFor(ThreadQueue& q, HWND hwnd);
void processSentMessages(ThreadQueue& q);

// Descriptor watches of a thread's wait; any thread may change them (the owner is woken).
// A watch with no events stays registered but is left out of poll().
void setWatch(ThreadQueue& q, int fd, short events, std::function<void(int, short)> callback);
void setWatchEvents(ThreadQueue& q, int fd, short events);
void clearWatch(ThreadQueue& q, int fd);

// Timers (Timers.cpp). Only timers of the filter's windows (and the range's WM_TIMER) count.
bool takeDueTimer(ThreadQueue& q, HWND filter, MSG* msg, bool remove);
// Earliest due time of the thread's timers that the filter takes, UINT64_MAX for none.
std::uint64_t nextTimerDue(ThreadQueue& q, HWND filter = nullptr);
void removeTimersFor(ThreadQueue& q, HWND hwnd);
// Whether a live timer of the thread names this window, id and procedure (WM_TIMER's dispatch).
bool timerNamesProc(ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc);
// Whether a message for `hwnd` passes a GetMessage window filter (null: all; -1: thread messages).
bool matchesWindow(HWND filter, HWND hwnd);

// Input (Keyboard.cpp): key state as of the message taken, and the key routing at retrieval.
void noteInputTaken(ThreadQueue& q, const QueuedMessage& taken);
// The messages a keyboard or wheel event makes for the thread's focus (none, one, or two
// UTF-16 units of a character above U+FFFF).
int routeKeyboard(ThreadQueue& q, const RawInput& e, QueuedMessage out[2]);

}  // namespace platform
