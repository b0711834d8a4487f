// Window classes, creation and destruction, the window tree (parents, owners, sibling order),
// window and class longs, properties, text and the enabled state.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/Display.h"
#include "platform/gdi/PaintSteps.h"
#include "platform/kernel/Kernel.h"
#include "platform/net/Net.h"
#include "platform/queue/Queue.h"
#include "platform/system/Text.h"
#include "platform/window/MinMax.h"
#include "platform/window/SystemClasses.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// The caller holds `g.mutex`, which is not recursive, so this must not call `findClass`. Classes
// already in the list are searched first and the built-in table last, so a program's class
// registered under a built-in name before that one's first use takes its place.
std::shared_ptr<WindowClass> findClassLocked(Globals& g, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    // An atom can name only a class already in the list: a built-in class gets its atom at its
    // first lookup by name.
    ATOM atom = ATOM(reinterpret_cast<std::uintptr_t>(name));
    for (auto& c : g.classes)
      if (c->atom == atom)
        return c;
    return nullptr;
  }
  std::u16string n(name);
  for (auto& c : g.classes)
    if (equalsNoCase(c->name, n))
      return c;
  // Built-in classes come into being on first use, the controls' procedures installed before.
  [[maybe_unused]] static const bool controlsInstalled = (installStandardControls(), true);
  // The entry is copied into a class record, so a later `setSystemClassProc` for the same name
  // does not reach the class made here. That is why the controls have to be installed before this
  // search.
  for (const SystemClassInfo& info : systemClassTable()) {
    if (equalsNoCase(info.name, n)) {
      auto c = std::make_shared<WindowClass>();
      c->name = info.name;
      c->style = info.style;
      c->proc = info.proc;
      c->wndExtra = info.wndExtra;
      c->cursor = systemClassCursor(info.cursor);
      // Built-in and registered classes draw from one counter in order of appearance: the first
      // class gets 0xC000, the next 0xC001, whichever kind it is.
      c->atom = g.nextAtom++;
      g.classes.push_back(c);
      return c;
    }
  }
  return nullptr;
}

// Takes the lock for callers that do not hold it. Null is stopped here because `findClassLocked`
// would read it as atom 0. The shared pointer keeps the class usable after it is unregistered.
std::shared_ptr<WindowClass> findClass(LPCWSTR name) {
  if (!name)
    return nullptr;
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  return findClassLocked(g, name);
}

// Places a new window in its parent's list: children go last (so sibling order is creation
// order), top-level windows go on top of the other non-topmost ones.
void linkLocked(Wnd& w) {
  // A new sibling can change what the others leave visible, so the painting memos are dropped
  // along with the list change.
  geometryChanged();
  auto& list = w.parent->children;
  // Only the desktop's children are ordered by topmost state. Children of the message root and of
  // ordinary windows are appended.
  if (w.parent->parent == nullptr && w.parent == globals().desktop.get()) {
    auto it = list.begin();
    // With the list T1, T2, A, where T1 and T2 are topmost, a new ordinary window B skips both and
    // gives T1, T2, B, A. A new topmost window goes in front of T1.
    if (!(w.exStyle & WS_EX_TOPMOST))
      while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
        ++it;
    list.insert(it, &w);
  } else {
    list.push_back(&w);
  }
  if (w.owner)
    w.owner->owned.push_back(&w);
}

// Takes the window out of its parent's and owner's lists; the caller holds the mutex. Windows it
// owned live on without an owner, so none keeps a pointer to a freed record. `w.parent` stays set,
// and the children are not touched: `freeQuiet` has removed them by then.
void unlinkLocked(Wnd& w) {
  geometryChanged();
  if (w.parent)
    std::erase(w.parent->children, &w);
  if (w.owner)
    std::erase(w.owner->owned, &w);
  for (Wnd* o : w.owned)
    o->owner = nullptr;
  w.owned.clear();
}

// Forgets a window and its subtree without sending anything (thread exit, failed creation).
void freeQuiet(Wnd& w) {
  // A copy, since each recursive call erases the child from `w.children`.
  std::vector<Wnd*> kids = w.children;
  for (Wnd* c : kids)
    freeQuiet(*c);
  // The table may hold the last reference to the window. This one keeps `w` valid for the steps
  // after the lock is released, and lets the record die outside the lock.
  WndPtr keep;
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    unlinkLocked(w);
    keep = g.windows.take(w.handle);
  }
  // Code further up the stack that still holds a `WndPtr` tests this flag after each message it
  // sends, to learn that the window is gone.
  w.destroyed = true;
  if (w.queue) {
    // Timers and queued messages carry the handle, not the record, so they are removed here or
    // they would outlast the window.
    removeTimersFor(*w.queue, w.handle);
    removeMessagesFor(*w.queue, w.handle);
  }
  forgetSocketsOf(w.handle);
  releasePaintState(w);
  // Its drop target goes with it: a drag under way sees no target there from now on.
  if (auto gone = windowGoneForDropTargets.load())
    gone(w.handle);
}

// WM_PARENTNOTIFY to the parent and on up, for a child's creation or destruction, until a
// window with WS_EX_NOPARENTNOTIFY (the child or an ancestor) stops it.
void notifyParents(Wnd& child, UINT event) {
  // For a button in a panel in a top-level window, the panel and then the top-level window are
  // told. If the panel has WS_EX_NOPARENTNOTIFY, it is still told but the walk ends there. The
  // handles are gathered before the first message because a handler may destroy or move windows on
  // the path.
  HWND hwnd = child.handle;
  WPARAM wParam = MAKEWPARAM(WORD(event), WORD(child.id));
  std::vector<HWND> told;
  for (Wnd* w = &child; (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent;
       w = w->parent)
    told.push_back(w->parent->handle);
  for (HWND h : told) {
    WndPtr p = findQuiet(h);
    if (p && !p->destroying)  // a parent on its way out has no use for the news
      SendMessageW(h, WM_PARENTNOTIFY, wParam, reinterpret_cast<LPARAM>(hwnd));
  }
}

// Sends WM_DESTROY from the top down, and `freeWindow` later sends WM_NCDESTROY from the bottom
// up. For a parent P with child C the order is WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY to
// C, WM_NCDESTROY to P. The caller keeps a reference to `w` throughout.
void sendDestroy(Wnd& w) {
  // Set before the message, so that a `DestroyWindow` from the handler returns at once and
  // `CreateWindowExW` refuses new children and owned windows.
  w.destroying = true;
  SendMessageW(w.handle, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  for (Wnd* c : w.children)
    kids.push_back(c->handle);
  // Handles are looked up again because a handler may have destroyed a sibling in the meantime.
  for (HWND h : kids) {
    WndPtr c = findQuiet(h);
    if (c && !c->destroying)
      sendDestroy(*c);
  }
}

void freeWindow(Wnd& w) {
  std::vector<HWND> kids;
  for (Wnd* c : w.children)
    kids.push_back(c->handle);
  for (HWND h : kids)
    if (WndPtr c = findQuiet(h))
      freeWindow(*c);
  // The window is still in the table here, so its procedure can use the handle during its last
  // message. Its children are already gone.
  SendMessageW(w.handle, WM_NCDESTROY, 0, 0);
  freeQuiet(w);
}

// A LONG or LONG_PTR at a byte offset of a window's or a class's extra bytes. An offset outside
// them is ERROR_INVALID_INDEX: it reads as 0 and is not written.
bool extraFits(std::vector<BYTE> const& extra, int index, std::size_t width) {
  // The sign is tested before the cast, which would turn a negative index into a huge one. With 12
  // extra bytes, a four-byte value fits at offset 8, but an eight-byte one ends at 16 and is
  // refused.
  if (index >= 0 && std::size_t(index) + width <= extra.size())
    return true;
  SetLastError(ERROR_INVALID_INDEX);
  return false;
}

template <class T>
T readExtra(std::vector<BYTE> const& extra, int index) {
  // Stays 0 when the offset is refused, so the last error is what tells a failed read from a
  // stored zero.
  T v = 0;
  if (extraFits(extra, index, sizeof v))
    std::memcpy(&v, extra.data() + index, sizeof v);
  return v;
}

template <class T>
bool writeExtra(std::vector<BYTE>& extra, int index, T value) {
  if (!extraFits(extra, index, sizeof value))
    return false;
  // Copied by bytes because the offset need not be aligned for `T`.
  std::memcpy(extra.data() + index, &value, sizeof value);
  return true;
}

}  // namespace

// False for the desktop itself, whose parent is null, and for message-only windows, which hang
// from the message root.
bool isTopLevel(const Wnd& w) {
  return w.parent == globals().desktop.get();
}

namespace {
// Starts at 1 while a new window's `placeGeneration` is 0, so a memo never filled in does not pass
// for a current one.
std::atomic<std::uint64_t> geometryCount{1};
}  // namespace

std::uint64_t geometryGeneration() {
  return geometryCount.load(std::memory_order_relaxed);
}

void geometryChanged() {
  // Relaxed order is enough for a plain count. It makes no other field visible to another thread,
  // so window fields still need their own thread or the lock.
  geometryCount.fetch_add(1, std::memory_order_relaxed);
}

// Fills the memo from the parent's, recursing upwards until an ancestor is current or the top is
// reached. While the geometry stays the same, each window is worked out once, and later calls
// return at the comparison.
void updatePlace(const Wnd& w) {
  std::uint64_t now = geometryGeneration();
  if (w.placeGeneration == now)
    return;
  countPaintStep();
  const Wnd* parent = w.parent;
  if (!parent || !parent->parent) {
    // The desktop, the message root and their children: the top of a surface.
    bool shown = w.style & WS_VISIBLE;
    // A child of the message root fails the comparison with the desktop, so message-only windows
    // never count as visible whatever their style says.
    w.placeVisible = parent ? shown && (parent->style & WS_VISIBLE) && parent == globals().desktop.get()
                            : shown && &w == globals().desktop.get();
    w.placeTop = const_cast<Wnd*>(&w);
    // The surface begins at the top-level window's own corner, not at the screen's, so its
    // position on screen does not enter here.
    w.placeOrigin = POINT{0, 0};
  } else {
    updatePlace(*parent);
    w.placeVisible = parent->placeVisible && (w.style & WS_VISIBLE);
    w.placeTop = parent->placeTop;
    // Summed wide: a deep chain of far-off children must not overflow.
    constexpr long long limit = 1LL << 29;
    // A child at x 10 in a top-level window whose client area starts at 4 lies at 0 + 4 + 10 = 14.
    // A grandchild at 5, in a child with no border, lies at 14 + 0 + 5 = 19.
    w.placeOrigin =
        POINT{LONG(std::clamp<long long>((long long)parent->placeOrigin.x + parent->client.left + w.rect.left,
                                         -limit, limit)),
              LONG(std::clamp<long long>((long long)parent->placeOrigin.y + parent->client.top + w.rect.top,
                                         -limit, limit))};
  }
  // Stamped with the count read at the start: a change made by another thread in the meantime
  // leaves the memo stale, and the next call works it out again.
  w.placeGeneration = now;
}

bool isVisible(const Wnd& w) {
  updatePlace(w);
  return w.placeVisible;
}

// For a message-only window this is the ancestor directly under the message root, and for the
// desktop it is the desktop itself. Callers that want a real top-level window have to rule both
// out, as `CreateWindowExW` does for an owner.
Wnd* topLevelOf(Wnd& w) {
  updatePlace(w);
  return w.placeTop;
}

POINT clientOriginOnScreen(const Wnd& w) {
  // Each level is within the coordinate limit, but a deep chain of far-off children is not:
  // summed wide and kept where a few more coordinates can still be added to it.
  constexpr long long limit = 1LL << 29;
  long long x = 0, y = 0;
  // Stops below the desktop, which has no parent. A child at 20 with a 2-pixel border, in a window
  // at 100 whose client area starts at 8, gives 20 + 2 = 22, then 22 + 100 + 8 = 130.
  for (const Wnd* p = &w; p && p->parent; p = p->parent) {
    x = std::clamp<long long>(x + p->rect.left + p->client.left, -limit, limit);
    y = std::clamp<long long>(y + p->rect.top + p->client.top, -limit, limit);
  }
  return POINT{LONG(x), LONG(y)};
}

// Frees what a thread leaves behind, without messages. Only windows directly under the two roots
// are gathered, since `freeQuiet` takes their subtrees with them.
void destroyThreadWindows(ThreadQueue& q) {
  std::vector<HWND> roots;
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    for (Wnd* root : {g.desktop.get(), g.messageRoot.get()})
      for (Wnd* c : root->children)
        if (c->queue.get() == &q)
          roots.push_back(c->handle);
  }
  // Runs after the lock is released, because `freeQuiet` takes the same mutex. The lookup passes
  // over a window that has gone since the list was made.
  for (HWND h : roots)
    if (WndPtr w = findQuiet(h))
      freeQuiet(*w);
}

}  // namespace platform

using namespace platform;

// Classes are told apart by name alone, in any case; the instance is stored but is not part of the
// key. The name must be a real string, as an atom cannot name a class that does not exist yet.
ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  std::u16string name(wc->lpszClassName);
  // Built-in classes not yet used are not in this list, so their names can still be registered;
  // `findClassLocked` then finds the program's class first.
  for (auto& c : g.classes) {
    if (equalsNoCase(c->name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // Only a menu named by a string is kept; a numeric resource id leaves `menuName` empty.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
    c->menuName = wc->lpszMenuName;
  c->extra.assign(std::size_t(wc->cbClsExtra), 0);
  c->atom = g.nextAtom++;
  g.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  // The locked form, since the mutex is already held. A built-in class removed here is made again
  // from the table, with a new atom, the next time it is looked up by name.
  auto c = findClassLocked(g, className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  std::erase(g.classes, c);  // windows of the class keep their reference
  return TRUE;
}

// The name handed back points into the class record, not into a copy, so it lasts only as long as
// that record.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
  auto c = findClass(className);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSW{c->style, c->proc,   int(c->extra.size()), c->wndExtra, c->instance,
                  c->icon,  c->cursor, c->background,        nullptr,     c->name.c_str()};
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  WndPtr w = find(hwnd);
  if (!w || !buffer || size <= 0)
    return 0;
  // One place is kept for the terminator: "Button" into a buffer of 4 gives "But" and returns 3.
  int n = std::min<int>(int(w->cls->name.size()), size - 1);
  std::copy(w->cls->name.begin(), w->cls->name.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

// Checks the class, parent and styles first, then enters the window in the table, and only then
// sends the creation messages. A handler may destroy the window during any of them, so `destroyed`
// is tested before the record is used again; `w` keeps the record alive for that test.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = findClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Globals& g = globals();
  Wnd* parentWnd = nullptr;
  Wnd* ownerWnd = nullptr;
  WndPtr parentKeep;
  bool messageOnly = false;
  // The parent argument has three meanings: the parent of a child window, the marker for a
  // message-only window, or a window from which the owner of a top-level window is derived.
  if (style & WS_CHILD) {
    if (!parent || parent == HWND_MESSAGE) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    parentKeep = find(parent);
    if (!parentKeep)
      return nullptr;
    parentWnd = parentKeep.get();
  } else if (parent == HWND_MESSAGE) {
    parentWnd = g.messageRoot.get();
    messageOnly = true;
  } else {
    parentWnd = g.desktop.get();
    if (parent) {
      parentKeep = find(parent);
      if (!parentKeep)
        return nullptr;
      // An owner is itself a top-level window: passing a button in a dialog makes the dialog the
      // owner.
      ownerWnd = topLevelOf(*parentKeep);
      if (ownerWnd->messageOnly || ownerWnd == g.desktop.get())
        ownerWnd = nullptr;
    }
  }
  // `sendDestroy` and `freeWindow` work from lists of handles taken beforehand, so a window added
  // to a dying parent could miss its destruction messages.
  if (parentWnd->destroying || (ownerWnd && ownerWnd->destroying)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Without WS_CHILD or WS_POPUP the window is overlapped and gets a caption whether asked for or
  // not: style 0 becomes WS_CAPTION | WS_CLIPSIBLINGS.
  if (!(style & (WS_CHILD | WS_POPUP)))
    style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped
  else if (!(style & WS_CHILD))
    style |= WS_CLIPSIBLINGS;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a plain border must not pass for a
  // caption.
  if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION)
    exStyle |= WS_EX_WINDOWEDGE;
  // Tested before the clamping below, which would turn this special value into an ordinary far-off
  // coordinate. `x` alone decides, and `y` is then ignored; width and height work the same way.
  if (x == CW_USEDEFAULT)
    x = y = 0;
  if (width == CW_USEDEFAULT)
    width = height = 0;
  x = clampCoordinate(x);
  y = clampCoordinate(y);
  width = std::clamp(width, 0, coordinateLimit);
  height = std::clamp(height, 0, coordinateLimit);
  // Children and message-only windows have no surface of their own, so the surface's size limit
  // does not bind them.
  if (!(style & WS_CHILD) && !messageOnly) {
    SIZE most = topLevelSizeLimit();
    width = std::min<int>(width, most.cx);
    height = std::min<int>(height, most.cy);
  }

  auto w = std::make_shared<Wnd>();
  w->cls = cls;
  w->proc = cls->proc;
  // The window stays hidden while it is being created. The local `style` keeps WS_VISIBLE, which
  // the creation messages report and which decides on `ShowWindow` at the end.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = parentWnd;
  w->owner = ownerWnd;
  w->instance = instance;
  // For a child the menu argument carries its control id.
  w->id = (style & WS_CHILD) ? LONG_PTR(reinterpret_cast<std::uintptr_t>(menu)) : 0;
  w->extra.assign(std::size_t(cls->wndExtra), 0);
  w->rect = RECT{x, y, x + width, y + height};
  w->threadId = currentThreadId();
  w->queue = currentQueuePtr();
  w->messageOnly = messageOnly || parentWnd->messageOnly;
  {
    // The handle and the place in the tree appear under one lock, so another thread that lists
    // windows under it never meets one without its handle.
    std::lock_guard lock(g.mutex);
    w->handle = g.windows.add(w);
    linkLocked(*w);
  }
  HWND hwnd = w->handle;
  // Gives the window a client rectangle without asking its procedure, which has not yet had
  // WM_NCCREATE. `computeClientAtCreation` asks it afterwards.
  recomputeClient(*w, false);

  CREATESTRUCTW cs{param, instance, menu,        parent,     height,    width,
                   y,     x,        LONG(style), windowName, className, exStyle};
  if (!(style & WS_CHILD) && ((style & WS_THICKFRAME) || !(style & WS_POPUP))) {
    MINMAXINFO mmi = defaultMinMaxInfo(*w);
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  // A refusal here ends the window with WM_NCDESTROY alone, since WM_CREATE was never sent. A
  // refusal of WM_CREATE below goes through the whole of `DestroyWindow`.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (!w->destroyed) {
      SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
      freeQuiet(*w);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (w->destroyed)
    return nullptr;
  computeClientAtCreation(*w);
  if (w->destroyed)
    return nullptr;
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (w->destroyed)
    return nullptr;
  // Popups and children hear their size and place now; overlapped windows at their first show.
  if (style & (WS_CHILD | WS_POPUP))
    sendSizeAndMove(*w);
  else
    w->sizeMovePending = true;
  if (w->destroyed)
    return nullptr;
  // The parents hear of the child once it is made, before it shows.
  notifyParents(*w, WM_CREATE);
  if (w->destroyed)
    return nullptr;
  if (style & WS_VISIBLE) {
    // Minimised wins when both state bits are set.
    int show = (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
    ShowWindow(hwnd, show);
  }
  return w->destroyed ? nullptr : hwnd;
}

// Tells the parents, destroys owned windows, hides the window, moves the focus away, sends
// WM_DESTROY down the tree, and then frees it. Each step may run handlers that finish the
// destruction themselves, which counts as success.
BOOL DestroyWindow(HWND hwnd) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  // The desktop and the message root have no queue and cannot be destroyed.
  if (!w->queue) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->threadId != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Reached when a handler destroys a window whose WM_DESTROY is already out; the outer call
  // finishes the work.
  if (w->destroying)
    return TRUE;
  notifyParents(*w, WM_DESTROY);
  if (w->destroyed)
    return TRUE;
  // Owned windows go first, while their owner is still whole.
  std::vector<HWND> owned;
  // Copied as handles, since each destroyed window removes itself from `owned`. One that belongs
  // to another thread is refused by the nested call and merely loses its owner when this window is
  // unlinked.
  for (Wnd* o : w->owned)
    owned.push_back(o->handle);
  for (HWND h : owned)
    DestroyWindow(h);
  if (w->destroyed)
    return TRUE;
  // A visible window is hidden first. A child hears WM_SHOWWINDOW as well; under a hidden
  // parent that is all it hears, since nothing of it is on screen to take away.
  if ((w->style & (WS_VISIBLE | WS_CHILD)) == (WS_VISIBLE | WS_CHILD)) {
    SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (w->destroyed)
      return TRUE;
  }
  if ((w->style & WS_VISIBLE) && isVisible(*w))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (w->destroyed)
    return TRUE;
  // Clears the bit also where no hiding took place, as for a child under a hidden parent.
  w->style &= ~WS_VISIBLE;
  geometryChanged();
  focusLeaving(*w);
  if (w->destroyed)
    return TRUE;
  sendDestroy(*w);
  if (!w->destroyed)
    captureLeaving(*w);
  if (!w->destroyed)
    freeWindow(*w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  return w && !w->destroyed ? TRUE : FALSE;
}

namespace {

// An index that is not a known constant is taken as an offset into the extra bytes, so an unknown
// negative one ends as ERROR_INVALID_INDEX.
LONG_PTR windowLong(Wnd const* w, int index) {
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: {
      Wnd* p = (w->style & WS_CHILD) ? w->parent : w->owner;
      return p ? reinterpret_cast<LONG_PTR>(p->handle) : 0;
    }
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // Passing through LONG extends the sign: a style with WS_POPUP, the top bit, reads as a
      // negative number, the same as from `GetWindowLongW`.
      return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
      return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA:
      return w->userData;
    default:
      return readExtra<LONG_PTR>(w->extra, index);
  }
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  // A procedure asks for its own window's data on every message: that one needs no lookup.
  if (Wnd const* called = calledWindow(hwnd))
    return windowLong(called, index);
  WndPtr w = find(hwnd);
  if (!w)
    return 0;
  return windowLong(w.get(), index);
}

// Returns the previous value, or 0 on failure. As 0 can also be a real previous value, only the
// last error tells the two apart.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  WndPtr w = find(hwnd);
  if (!w)
    return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_HWNDPARENT: {
      // Changes the owner of a top-level window.
      Wnd* p = (w->style & WS_CHILD) ? w->parent : w->owner;
      old = p ? reinterpret_cast<LONG_PTR>(p->handle) : 0;
      // For a child nothing changes and its parent is merely reported; `SetParent` is the way to
      // move it.
      if (!(w->style & WS_CHILD)) {
        WndPtr o = findQuiet(reinterpret_cast<HWND>(value));
        Globals& g = globals();
        std::lock_guard lock(g.mutex);
        // As at creation, any window given stands for its top-level window. Naming the window
        // itself or one of its own children therefore leaves it without an owner.
        Wnd* owner = o ? topLevelOf(*o) : nullptr;
        if (owner == w.get())
          owner = nullptr;
        // A window that `w` owns, directly or through others, cannot become its owner: every
        // walk up the owners (the root owner, destroying owned windows first) would go round.
        for (Wnd* up = owner; up; up = up->owner) {
          if (up == w.get()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
          }
        }
        if (w->owner)
          std::erase(w->owner->owned, w.get());
        w->owner = owner;
        if (w->owner)
          w->owner->owned.push_back(w.get());
      }
      return old;
    }
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      old = LONG_PTR(LONG(field));
      STYLESTRUCT ss{field, DWORD(value)};
      SendMessageW(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
      if (w->destroyed)
        return old;
      // Read again after WM_STYLECHANGING, whose handler may have set the style itself. The return
      // value stays the one from before the message.
      DWORD before = field;
      // The handler may have edited `styleNew`, so that is stored, not the caller's value.
      field = ss.styleNew;
      geometryChanged();
      SendMessageW(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
      if (index == GWL_STYLE && ((before ^ w->style) & WS_VISIBLE) && !w->destroyed) {
        // The bit alone changed: repaint what it uncovers or covers.
        if (!isTopLevel(*w))
          invalidateParentArea(*w, w->rect);
        if (w->style & WS_VISIBLE)
          invalidateTree(*w);
      }
      return old;
    }
    default:
      old = readExtra<LONG_PTR>(w->extra, index);
      return writeExtra(w->extra, index, value) ? old : 0;
  }
}

// The 32-bit form. Offsets from 0 up read four bytes directly, which reaches the last four extra
// bytes where an eight-byte read would not fit. Other indexes go through the pointer-wide form and
// are cut to 32 bits.
LONG GetWindowLongW(HWND hwnd, int index) {
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);  // pointers do not fit; use the pointer-wide form
    return 0;
  }
  if (index >= 0) {
    WndPtr w = find(hwnd);
    if (!w)
      return 0;
    return readExtra<LONG>(w->extra, index);
  }
  return LONG(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index >= 0) {
    WndPtr w = find(hwnd);
    if (!w)
      return 0;
    LONG old = readExtra<LONG>(w->extra, index);
    return writeExtra(w->extra, index, value) ? old : 0;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return LONG(SetWindowLongPtrW(hwnd, index, LONG_PTR(DWORD(value))));
  // Extends the sign, so user data of -1 stays -1 when read through either form.
  return LONG(SetWindowLongPtrW(hwnd, index, LONG_PTR(value)));
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  WndPtr w = find(hwnd);
  if (!w)
    return 0;
  WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
      return c.style;
    default:
      return ULONG_PTR(readExtra<LONG_PTR>(c.extra, index));
  }
}

// Changes the record shared by the windows of the class. A new procedure reaches only windows
// created later, because each window copies it at creation; `SetWindowLongPtrW` changes it for one
// window.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  WndPtr w = find(hwnd);
  if (!w)
    return 0;
  WindowClass& c = *w->cls;
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  switch (index) {
    case GCLP_HBRBACKGROUND:
      c.background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_HCURSOR:
      c.cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HICON:
      c.icon = reinterpret_cast<HICON>(value);
      break;
    case GCLP_WNDPROC:
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      c.style = UINT(value);
      break;
    default:
      if (!writeExtra(c.extra, index, value))
        return 0;
      break;
  }
  return old;
}

// Calls the procedure directly, without consulting the window's own. A subclass passes on messages
// this way to the procedure that `SetWindowLongPtrW` returned.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc)
    return 0;
  return proc(hwnd, message, wParam, lParam);
}

namespace {
// Gives numeric names a string form so that one map holds both kinds: atom 5 is stored under "#5",
// the same key as the string "#5".
std::u16string propKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name))
    return u"#" + toU16(std::to_string(reinterpret_cast<std::uintptr_t>(name)).c_str());
  return std::u16string(name);
}
}  // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  WndPtr w = find(hwnd);
  if (!w || !name)
    return FALSE;
  w->props[propKey(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  WndPtr w = find(hwnd);
  if (!w || !name)
    return nullptr;
  auto it = w->props.find(propKey(name));
  // A property stored as null reads the same as one that is absent.
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  WndPtr w = find(hwnd);
  if (!w || !name)
    return nullptr;
  auto it = w->props.find(propKey(name));
  if (it == w->props.end())
    return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

// Siblings run from the top of the z-order down. For A, B, C the next of B is C and the previous
// is A, while the next of C is null.
HWND GetWindow(HWND hwnd, UINT command) {
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  if (command == GW_CHILD)
    return w->children.empty() ? nullptr : w->children.front()->handle;
  if (command == GW_OWNER)
    return w->owner ? w->owner->handle : nullptr;
  // The desktop and the message root have no siblings.
  if (!w->parent)
    return nullptr;
  auto& list = w->parent->children;
  auto it = std::find(list.begin(), list.end(), w.get());
  if (it == list.end())
    return nullptr;
  switch (command) {
    case GW_HWNDFIRST:
      return list.front()->handle;
    case GW_HWNDLAST:
      return list.back()->handle;
    case GW_HWNDNEXT:
      return ++it == list.end() ? nullptr : (*it)->handle;
    case GW_HWNDPREV:
      return it == list.begin() ? nullptr : (*--it)->handle;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetParent(HWND hwnd) {
  WndPtr w = find(hwnd);
  if (!w)
    return nullptr;
  if (w->style & WS_CHILD)
    return w->parent ? w->parent->handle : nullptr;
  // An overlapped window reports no parent even when it has an owner; GW_OWNER gives the owner for
  // either kind.
  if ((w->style & WS_POPUP) && w->owner)
    return w->owner->handle;
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  WndPtr w = find(hwnd);
  if (!w || !w->parent)
    return nullptr;
  if (flags == GA_PARENT)
    return w->parent->handle;
  Wnd* root = topLevelOf(*w);
  // The climb ends because `SetWindowLongPtrW` refuses an owner that would close a circle.
  if (flags == GA_ROOTOWNER)
    while (root->owner)
      root = root->owner;
  return root->handle;
}

HWND SetParent(HWND child, HWND newParent) {
  WndPtr w = find(child);
  if (!w || !w->parent)
    return nullptr;
  WndPtr p =
      newParent ? (newParent == HWND_MESSAGE ? globals().messageRoot : find(newParent)) : globals().desktop;
  if (!p)
    return nullptr;
  // Climbs from the new parent to the root, starting with the new parent itself, so neither the
  // window nor one of its descendants is accepted.
  for (Wnd* a = p.get(); a; a = a->parent)
    if (a == w.get()) {
      SetLastError(ERROR_INVALID_PARAMETER);  // would make a cycle
      return nullptr;
    }
  HWND old = w->parent->handle;
  // A shown window is hidden where it was, placed in the new parent at the same numbers (a
  // move on screen: WM_MOVE) and shown again there, each step with the messages of its own.
  bool shown = w->style & WS_VISIBLE;
  if (shown) {
    ShowWindow(child, SW_HIDE);
    if (w->destroyed)
      return nullptr;
  }
  bool wasVisible = isVisible(*w);
  if (wasVisible && !isTopLevel(*w))
    invalidateParentArea(*w, w->rect);
  // Painting state built up under the old parent does not carry over: a window has a surface of
  // its own only while it is top-level.
  releasePaintState(*w);
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    // The old parent's list is cleaned while `w->parent` still points to it, and both lists change
    // under one lock.
    std::erase(w->parent->children, w.get());
    w->parent = p.get();
    w->messageOnly = p->messageOnly || p.get() == g.messageRoot.get();
    w->parent->children.insert(w->parent->children.begin(), w.get());
    geometryChanged();
  }
  // On top of its new siblings, at the same numbers in its new parent's coordinates.
  w->reparented = true;
  SetWindowPos(child, HWND_TOP, w->rect.left, w->rect.top, 0, 0, SWP_NOSIZE);
  if (w->destroyed)
    return nullptr;
  w->reparented = false;
  if (shown)
    ShowWindow(child, SW_SHOWNA);
  if (!w->destroyed && isVisible(*w))
    invalidateTree(*w);
  return old == globals().desktop->handle ? GetDesktopWindow() : old;
}

// Follows parents only while the window has WS_CHILD, so a top-level window is not a child of the
// desktop here, and no window is its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  if (!w || !parent)
    return FALSE;
  for (Wnd* c = w.get(); c && (c->style & WS_CHILD) && c->parent; c = c->parent)
    if (c->parent->handle == parent)
      return TRUE;
  return FALSE;
}

HWND GetDesktopWindow() {
  return globals().desktop->handle;
}

HWND GetTopWindow(HWND hwnd) {
  return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD);
}

namespace {
// Lists each window directly before its descendants: children A, with a child A1, and B give A,
// A1, B. The caller holds the lock.
void collect(Wnd& w, std::vector<HWND>& out) {
  for (Wnd* c : w.children) {
    out.push_back(c->handle);
    collect(*c, out);
  }
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  WndPtr w = parent ? find(parent) : globals().desktop;
  if (!w || !proc)
    return FALSE;
  std::vector<HWND> all;
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    collect(*w, all);
  }
  // The callback runs on a snapshot with the lock released, since it may call functions that take
  // the same mutex. Windows destroyed by an earlier callback are skipped, and new ones are not
  // visited.
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam))
      break;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> tops;
  {
    Globals& g = globals();
    std::lock_guard lock(g.mutex);
    for (Wnd* c : g.desktop->children)
      tops.push_back(c->handle);
  }
  for (HWND h : tops)
    if (IsWindow(h) && !proc(h, lParam))
      break;
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  WndPtr w = find(hwnd);
  if (!w)
    return 0;
  if (processId)
    *processId = GetCurrentProcessId();
  return w->threadId;
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) {
  return TRUE;
}

// Goes through WM_SETTEXT rather than writing `text`, so that a window procedure can handle its
// text itself. Reading the text and its length works the same way.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!find(hwnd))
    return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0)
    return 0;
  // Emptied first, so the caller has a valid string even when the handle is bad.
  buffer[0] = 0;
  if (!find(hwnd))
    return 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!find(hwnd))
    return 0;
  return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before, not whether the call succeeded. Asking for the
// state it already has sends nothing.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WndPtr w = find(hwnd);
  if (!w)
    return FALSE;
  bool wasDisabled = w->style & WS_DISABLED;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageW(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    // A disabled window keeps no capture, nor the focus when it holds it itself; a child that
    // holds the focus keeps it, as on Win32.
    if (w->queue) {
      ThreadQueue& q = *w->queue;
      if (q.focus == hwnd)
        SetFocus(nullptr);
      // Capture is taken from a descendant too, unlike the focus, because captured mouse input
      // would otherwise keep reaching a child of the disabled window.
      if (q.capture && (q.capture == hwnd || IsChild(hwnd, q.capture)))
        ReleaseCapture();
    }
    SendMessageW(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own bit alone: a child of a disabled window still reads as enabled,
// whereas `IsWindowVisible` takes the ancestors into account.
BOOL IsWindowEnabled(HWND hwnd) {
  WndPtr w = find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  return w && isVisible(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}
