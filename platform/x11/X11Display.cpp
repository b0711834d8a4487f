// The X11 display's connection: opening it (visual, atoms, input method, extensions), its
// descriptor in the owner thread's wait, the loop turn, and X errors that are logged, never
// fatal. A lost server ends the owner's loop with WM_QUIT 1.
#include "platform/x11/X11Display.h"

#include <poll.h>

#include <cstdio>
#include <cstring>

#include "platform/Loop.h"
#include "platform/WinBase.h"
#include "platform/x11/X11Internal.h"

#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform::x11 {
namespace {

// Xlib's error handlers are process-wide; the states of open connections find theirs here.
std::mutex statesMutex;
// The list is allocated once and never freed, so an X error that arrives while static objects are
// being destroyed still finds it. Hold statesMutex for every use: Xlib calls the handlers on
// whichever thread is using a connection.
std::vector<State*>& openStates() {
  static auto* list = new std::vector<State*>;
  return *list;
}

// Null for a connection that is not listed. That is the case for the clipboard reader's own
// connection, and for a display still being opened or already being torn down.
State* stateOf(::Display* dpy) {
  std::lock_guard lock(statesMutex);
  for (State* s : openStates())
    if (s->dpy == dpy)
      return s;
  return nullptr;
}

// Errors arrive later than the request that caused them, when Xlib reads from the connection. Code
// that expects a failure raises `trapping`, then compares `trapped` before and after;
// framedWindowUnderPointer does this for a frame that vanishes. Xlib ignores the return value.
int onError(::Display* dpy, XErrorEvent* e) {
  State* s = stateOf(dpy);
  if (s && s->trapping) {
    ++s->trapped;
    return 0;
  }
  char text[128] = "";
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "x11: X error ignored: %s (request %u.%u, resource 0x%lx)\n", text,
               unsigned(e->request_code), unsigned(e->minor_code), e->resourceid);
  return 0;
}

// Returning lets Xlib go on to the exit handler set for that connection, which is onConnectionLost
// for the display and a flag for the clipboard reader.
int onIoError(::Display* dpy) {
  return 0;
}

// Called instead of exit() when the connection breaks. Xlib refuses every later request on
// the connection, so the display only stops using it and ends the owner's loop.
void onConnectionLost(::Display* dpy, void*) {
  State* s = stateOf(dpy);
  // The loss is acted on once, so the loop gets a single quit message however often Xlib reports
  // it.
  if (!s || s->lost)
    return;
  s->lost = true;
  std::fprintf(stderr, "x11: the connection to the X server was lost\n");
  // A broken descriptor stays ready for ever, so leaving it watched would keep the wait from
  // sleeping.
  unwatchFd(ConnectionNumber(dpy));
  PostQuitMessage(1);
}

// A lost connection cannot be closed safely; it stays here, reachable, until the process ends.
std::vector<void*>& abandoned() {
  static auto* list = new std::vector<void*>;
  return *list;
}

Atom atom(::Display* dpy, const char* name) {
  return XInternAtom(dpy, name, False);
}

}  // namespace

X11Display::X11Display() : state_(std::make_unique<State>()) {}

std::unique_ptr<X11Display> X11Display::open(const char* name, std::string* error) {
  // The handlers are installed before connecting, so they cover the requests Xlib makes while it
  // opens the display.
  XSetErrorHandler(onError);
  XSetIOErrorHandler(onIoError);
  ::Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    const char* shown = name ? name : XDisplayName(nullptr);
    *error = std::string("cannot open the X display \"") + (shown ? shown : "") + "\"";
    return nullptr;
  }
  int screen = DefaultScreen(dpy);
  Visual* visual = DefaultVisual(dpy, screen);
  int depth = DefaultDepth(dpy, screen);
  // The window system's surfaces are 32-bit pixels 0x00RRGGBB; they go out as they are.
  if (depth != 24 || visual->c_class != TrueColor || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    XCloseDisplay(dpy);
    *error = "the X display has no 24-bit true-colour default visual";
    return nullptr;
  }
  // From here on an early return cleans up through the destructor, which is why `dpy` is stored
  // before anything else can fail.
  std::unique_ptr<X11Display> d(new X11Display);
  State& s = *d->state_;
  s.dpy = dpy;
  s.screen = screen;
  s.root = RootWindow(dpy, screen);
  s.visual = visual;
  s.depth = depth;
  s.gc = XCreateGC(dpy, s.root, 0, nullptr);
  s.threadId = GetCurrentThreadId();
  {
    // Listed before the exit handler is set: onConnectionLost finds the state through this list
    // and does nothing without it.
    std::lock_guard lock(statesMutex);
    openStates().push_back(&s);
  }
  XSetIOErrorExitHandler(dpy, onConnectionLost, nullptr);
  Atoms& a = s.atoms;
  a.wmProtocols = atom(dpy, "WM_PROTOCOLS");
  a.wmDeleteWindow = atom(dpy, "WM_DELETE_WINDOW");
  a.wmState = atom(dpy, "WM_STATE");
  a.wmChangeState = atom(dpy, "WM_CHANGE_STATE");
  a.wmTransientFor = atom(dpy, "WM_TRANSIENT_FOR");
  a.utf8String = atom(dpy, "UTF8_STRING");
  a.netWmName = atom(dpy, "_NET_WM_NAME");
  a.netWmIcon = atom(dpy, "_NET_WM_ICON");
  a.netWmState = atom(dpy, "_NET_WM_STATE");
  a.netWmStateAbove = atom(dpy, "_NET_WM_STATE_ABOVE");
  a.netWmStateMaxVert = atom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT");
  a.netWmStateMaxHorz = atom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ");
  a.netWmStateHidden = atom(dpy, "_NET_WM_STATE_HIDDEN");
  a.netWmPid = atom(dpy, "_NET_WM_PID");
  a.netWmWindowType = atom(dpy, "_NET_WM_WINDOW_TYPE");
  a.netWmWindowTypeNormal = atom(dpy, "_NET_WM_WINDOW_TYPE_NORMAL");
  a.netWmWindowTypeDialog = atom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG");
  a.netWorkArea = atom(dpy, "_NET_WORKAREA");
  a.netCurrentDesktop = atom(dpy, "_NET_CURRENT_DESKTOP");
  a.netActiveWindow = atom(dpy, "_NET_ACTIVE_WINDOW");

  // Held keys repeat as presses only, so that a repeat is a second press of a key still down.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy, True, &detectable);
  XSetLocaleModifiers("");
  s.im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  // If the input method the environment names does not open, the one built into Xlib is tried.
  // `im` may still be null afterwards, and the destructor allows for that.
  if (!s.im) {
    XSetLocaleModifiers("@im=none");
    s.im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  }
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(dpy, &eventBase, &errorBase)) {
    s.randrEventBase = eventBase;
    XRRSelectInput(dpy, s.root, RRScreenChangeNotifyMask);
  }
  // Property changes on the root bring news of _NET_WORKAREA, upon which handleEvent reads the
  // monitors again.
  XSelectInput(dpy, s.root, PropertyChangeMask);
  initSharedMemory(s);
  initClipboard(s);
  initTray(s);
  s.monitors = readMonitors(s);

  X11Display* self = d.get();
  // The callback keeps a plain pointer. It stays good when the unique_ptr is moved to the caller,
  // and the descriptor is unwatched before the object goes.
  if (!watchFd(ConnectionNumber(dpy), POLLIN, [self](int, short) { self->dispatchEvents(); })) {
    *error = "cannot watch the X connection";
    return nullptr;
  }
  XFlush(dpy);
  return d;
}

X11Display::~X11Display() {
  State& s = *state_;
  if (!s.dpy)
    return;
  {
    std::lock_guard lock(statesMutex);
    // Unlisted first, so that no handler can pick up a State that is about to be freed.
    std::erase(openStates(), &s);
  }
  if (s.lost) {
    // The reader's own connection went with the server, or will at its next request.
    stopClipboardReader(s.reader);
    s.reader = nullptr;
    abandoned().push_back(s.dpy);
    abandoned().push_back(s.gc);
    // Damage regions are plain client memory, so they can be freed without the server.
    for (auto& [hwnd, t] : s.windows)
      if (t.damage)
        cairo_region_destroy(t.damage);
  } else {
    // Unwatched while the number is still ours: once closed, the descriptor could be reused for
    // something else.
    unwatchFd(ConnectionNumber(s.dpy));
    for (auto& [hwnd, t] : s.windows)
      destroyTopWindow(s, t);
    s.windows.clear();
    releaseCursors(s);
    releaseTray(s);
    releaseClipboard(s);
    releaseSharedMemory(s);
    if (s.im)
      XCloseIM(s.im);
    XFreeGC(s.dpy, s.gc);
    XCloseDisplay(s.dpy);
  }
}

// Returns a copy under the lock, since refreshMonitors may replace the list meanwhile. This call
// has no owner-thread check.
std::vector<Monitor> X11Display::monitors() const {
  std::lock_guard lock(state_->monitorMutex);
  return state_->monitors;
}

// Creates the record if the window is new. A new surface is damaged as a whole: one of 800 by 600
// adds {0, 0, 800, 600}. With a null surface the record stays, and present() skips it.
void X11Display::surfaceChanged(HWND topLevel, _cairo_surface* surface) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  TopWindow& t = s.windows[topLevel];
  t.hwnd = topLevel;
  t.surface = reinterpret_cast<cairo_surface_t*>(surface);
  if (surface) {
    RECT all{0, 0, cairo_image_surface_get_width(t.surface), cairo_image_surface_get_height(t.surface)};
    addDamage(t, all);
  }
}

// Only stores the state; turn() passes it on through syncWindows. Of several changes between two
// turns, the last one counts.
void X11Display::topLevelChanged(HWND topLevel, const TopLevelState& state) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  TopWindow& t = s.windows[topLevel];
  t.hwnd = topLevel;
  t.state = state;
  t.stateKnown = true;
}

void X11Display::topLevelGone(HWND topLevel) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  auto it = s.windows.find(topLevel);
  if (it == s.windows.end())
    return;
  destroyTopWindow(s, it->second);
  s.windows.erase(it);
}

// Nothing is drawn here. The area joins the window's damage, which presentDamage puts out in
// turn().
void X11Display::present(HWND topLevel, const RECT& area) {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  auto it = s.windows.find(topLevel);
  if (it != s.windows.end() && it->second.surface)
    addDamage(it->second, area);
}

int X11Display::eventFd() const {
  return state_->lost ? -1 : ConnectionNumber(state_->dpy);
}

void X11Display::dispatchEvents() {
  State& s = *state_;
  if (s.lost || s.busy || GetCurrentThreadId() != s.threadId)
    return;
  // `busy` keeps a nested call, from a loop run inside a handler, from taking events out of the
  // middle of this batch.
  s.busy = true;
  // Counted again each time: handling may take events (merged moves) or read more (replies).
  XEventsQueued(s.dpy, QueuedAfterReading);
  while (!s.lost && XEventsQueued(s.dpy, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(s.dpy, &event);
    handleEvent(s, event);
  }
  // Focus changes are settled after the whole batch, when a FocusOut can be judged together with a
  // FocusIn that followed it.
  if (!s.lost)
    finishEventBatch(s);
  s.busy = false;
}

bool X11Display::turn() {
  State& s = *state_;
  if (s.lost || s.busy || GetCurrentThreadId() != s.threadId)
    return false;
  bool handled = false;
  // Events Xlib already read (while waiting for a reply) never make the descriptor readable.
  for (int round = 0; round < 4 && !s.lost; ++round) {
    if (XEventsQueued(s.dpy, QueuedAlready) > 0) {
      dispatchEvents();
      handled = true;
    }
    if (s.lost)
      break;
    s.busy = true;
    syncWindows(s);
    presentDamage(s);
    s.busy = false;
    if (s.lost)
      break;
    XFlush(s.dpy);
    if (XEventsQueued(s.dpy, QueuedAlready) == 0)
      break;
  }
  // The turn in which the server is lost counts as handled; later ones return false at the top.
  return handled || s.lost;
}

void X11Display::clipboardClaimed() {
  State& s = *state_;
  if (!s.lost && GetCurrentThreadId() == s.threadId)
    claimClipboard(s);
}

bool X11Display::clipboardForeignText(std::string* utf8) {
  State& s = *state_;
  return !s.lost && GetCurrentThreadId() == s.threadId && fetchClipboardText(s, utf8);
}

bool X11Display::clipboardForeignHasText() {
  State& s = *state_;
  return !s.lost && GetCurrentThreadId() == s.threadId && foreignClipboardHasText(s);
}

void X11Display::bell() {
  State& s = *state_;
  if (s.lost || GetCurrentThreadId() != s.threadId)
    return;
  XBell(s.dpy, 0);
  // Sent at once, as the request would otherwise wait in Xlib's buffer for the next flush.
  XFlush(s.dpy);
}

_XDisplay* X11Display::connection() const {
  return state_->dpy;
}

unsigned long X11Display::windowOf(HWND topLevel) const {
  auto it = state_->windows.find(topLevel);
  return it == state_->windows.end() ? 0 : it->second.xid;
}

bool X11Display::usesSharedMemory() const {
  return state_->shm;
}

bool X11Display::lost() const {
  return state_->lost;
}

long X11Display::imagesPut() const {
  return state_->images;
}

bool X11Display::foreignClipboardAnswered() const {
  return state_->foreignAnswered;
}

// Two lookups: X window to HWND, then HWND to record. Null means the window is not ours or is
// already gone, and finishEventBatch relies on that to tell another program's focus. The pointer
// is good until the record is erased.
TopWindow* topWindowOf(State& s, Window xid) {
  auto it = s.byX.find(xid);
  if (it == s.byX.end())
    return nullptr;
  auto t = s.windows.find(it->second);
  return t == s.windows.end() ? nullptr : &t->second;
}

}  // namespace platform::x11
