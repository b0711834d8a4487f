// Internal state of the window system: classes, windows, per-thread queues and the global
// handle table. Shared by the files of platform/ only.
//
// Threading: a window belongs to the thread that created it; its fields are read and written
// on that thread only. The handle table, the desktop's list of top-level windows and each
// queue's posted/sent lists are guarded by mutexes, so that any thread may post, send, find a
// window's owner thread, or create top-level windows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WinBase.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"

struct _cairo_region;
struct _cairo_surface;

namespace platform {

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;
  std::vector<BYTE> extra;
  ATOM atom = 0;
};

struct ThreadQueue;

struct Wnd {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD styleAtFrame = 0;  // styles the frame was last computed for
  DWORD exStyleAtFrame = 0;
  Wnd* parent = nullptr;  // the desktop or the message root for windows without WS_CHILD
  Wnd* owner = nullptr;
  std::vector<Wnd*> children;  // z-order, top first
  std::vector<Wnd*> owned;
  std::u16string text;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::map<std::u16string, HANDLE> props;
  RECT rect{};        // window rectangle in the parent's client coordinates (screen for top level)
  RECT client{};      // client rectangle in window coordinates
  RECT normalRect{};  // restored rectangle while minimised or maximised
  bool restoreMaximized = false;  // minimised from the maximised state
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;  // null for the desktop and the message root
  bool messageOnly = false;
  bool destroying = false;  // WM_DESTROY sent
  bool destroyed = false;   // gone from the table
  bool redrawOff = false;   // WM_SETREDRAW FALSE
  HICON iconSmall = nullptr;
  HICON iconBig = nullptr;
  HFONT font = nullptr;
  // Painting.
  _cairo_region* update = nullptr;  // invalid part of the client area, client coordinates
  bool erase = false;
  _cairo_surface* surface = nullptr;  // top-level windows only: the backing store
};
using WndPtr = std::shared_ptr<Wnd>;

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::mutex mutex;
  std::condition_variable cv;
};

// What kind of entry a queued message is, so retrieval can re-arm its source.
enum class QueuedKind : std::uint8_t { Posted, Input, Socket };
struct QueuedMessage {
  MSG msg;
  QueuedKind kind;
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
  std::vector<FdWatch> watches;
  bool watchesChanged = false;
  std::atomic<bool> alive{true};
  // Owner thread only.
  bool quitPosted = false;
  int quitCode = 0;
  std::vector<TimerEntry> timers;
  std::uint64_t timerOrder = 0;
  UINT_PTR nextThreadTimerId = 0x7FF0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keyState[256] = {};
  DWORD lastMessageTime = 0;
  unsigned messagesSincePoll = 0;
  int pendingPaints = 0;  // windows of this thread with a non-empty update region
  // Double-click detection.
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  std::uint64_t lastClickUs = 0;
  POINT lastClickPoint{};

  void wake();
};

struct Globals {
  std::mutex mutex;  // handle table, desktop children, class list
  std::unordered_map<std::uintptr_t, WndPtr> windows;
  std::uintptr_t nextHandle = 0x10010;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  WndPtr desktop;
  WndPtr messageRoot;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;  // guarded by mutex
};
Globals& globals();

// Lookup. `find` sets ERROR_INVALID_WINDOW_HANDLE when the handle is not a live window.
WndPtr find(HWND hwnd);
WndPtr findQuiet(HWND hwnd);
// The calling thread's queue, made on first use.
ThreadQueue& currentQueue();
std::shared_ptr<ThreadQueue> currentQueuePtr();
std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId);
void wakeAllQueues();
DWORD currentThreadId();

// Messages.
LRESULT callProc(Wnd& w, UINT message, WPARAM wParam, LPARAM lParam);
bool postInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, QueuedKind kind, bool front = false);
bool postToQueue(ThreadQueue& q, const MSG& msg, QueuedKind kind, bool front);
void removeMessagesFor(ThreadQueue& q, HWND hwnd);
void processSentMessages(ThreadQueue& q);

// Tree helpers.
bool isTopLevel(const Wnd& w);  // a direct child of the desktop
bool isVisible(const Wnd& w);   // WS_VISIBLE on it and every ancestor
Wnd* topLevelOf(Wnd& w);
POINT clientOriginOnScreen(const Wnd& w);
RECT frameInsets(DWORD style, DWORD exStyle, bool withScrollBars);
void recomputeClient(Wnd& w, bool sendCalcSize);
void destroyThreadWindows(ThreadQueue& q);
void focusLeaving(Wnd& w);

// Descriptor watches of a thread's wait; any thread may change them (the owner is woken).
// A watch with no events stays registered but is left out of poll().
void setWatch(ThreadQueue& q, int fd, short events, std::function<void(int, short)> callback);
void setWatchEvents(ThreadQueue& q, int fd, short events);
void clearWatch(ThreadQueue& q, int fd);

// Timers (Timers.cpp).
bool takeDueTimer(ThreadQueue& q, HWND filter, MSG* msg, bool remove);
// Earliest due time of the thread's timers, UINT64_MAX for none.
std::uint64_t nextTimerDue(ThreadQueue& q);
void removeTimersFor(ThreadQueue& q, HWND hwnd);

// Sockets (Sockets.cpp): called when a socket notification is taken from the queue.
void socketMessageTaken(const MSG& msg);
void forgetSocketsOf(HWND hwnd);

// Painting (gdi/Paint.cpp).
bool takePaintMessage(ThreadQueue& q, HWND filter, MSG* msg);
void invalidateWindow(Wnd& w, const RECT* clientRect, bool erase, bool children);
void invalidateParentArea(Wnd& w, const RECT& rectInParent);
// The window and every visible descendant, whole (shown, moved or resized: no bits are kept).
void invalidateTree(Wnd& w);
void validateAll(Wnd& w);
void releasePaintState(Wnd& w);
void topLevelResized(Wnd& w);
void paintFrame(Wnd& w);
bool classBrushColor(HBRUSH brush, COLORREF* color);

// Input (Input.cpp).
void noteInputTaken(ThreadQueue& q, const MSG& msg);

// Text.
std::u16string toU16(const char* text);
std::string toU8(const std::u16string& text);
std::u16string fromW(LPCWSTR text);
bool equalsNoCase(const std::u16string& a, const std::u16string& b);

// System state.
void systemColorsChanged();

}  // namespace platform
