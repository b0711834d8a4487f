// The registry of windows: the desktop, the root of message-only windows, and the handle table
// through which every call finds a window.
#include "platform/window/Window.h"

namespace platform {

Globals& globals() {
  static Globals* g = [] {
    auto* n = new Globals;  // never destroyed: threads may outlive static destruction
    auto cls = std::make_shared<WindowClass>();
    cls->name = u"#32769";
    cls->proc = DefWindowProcW;
    n->desktop = std::make_shared<Wnd>();
    n->desktop->handle = reinterpret_cast<HWND>(std::uintptr_t(0x10000));
    n->desktop->cls = cls;
    n->desktop->proc = DefWindowProcW;
    n->desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    n->messageRoot = std::make_shared<Wnd>();
    n->messageRoot->handle = reinterpret_cast<HWND>(std::uintptr_t(0x10004));
    n->messageRoot->cls = cls;
    n->messageRoot->proc = DefWindowProcW;
    n->windows.addFixed(n->desktop->handle, n->desktop);
    n->windows.addFixed(n->messageRoot->handle, n->messageRoot);
    return n;
  }();
  return *g;
}

WndPtr findQuiet(HWND hwnd, std::uint64_t* removals) {
  if (!hwnd)
    return nullptr;
  return globals().windows.find(hwnd, removals);
}

WndPtr find(HWND hwnd, std::uint64_t* removals) {
  WndPtr w = findQuiet(hwnd, removals);
  if (!w)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

namespace {

// The innermost procedure call of this thread; its caller holds the window.
struct CalledWindow {
  Wnd* window = nullptr;
  std::uint64_t removals = 0;
};
thread_local CalledWindow called;

}  // namespace

std::uint64_t windowRemovals() {
  return globals().windows.removals();
}

LRESULT callProc(Wnd& w, std::uint64_t removalsBefore, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = w.proc ? w.proc : DefWindowProcW;
  CalledWindow outer = called;
  called = CalledWindow{&w, removalsBefore};
  LRESULT result = proc(w.handle, message, wParam, lParam);
  called = outer;
  return result;
}

Wnd* calledWindow(HWND hwnd) {
  // The registry is never destroyed: its table is looked up once.
  static HandleTable<Wnd, HWND> const& table = globals().windows;
  CalledWindow const& c = called;
  if (c.window && c.window->handle == hwnd && c.removals == table.removals())
    return c.window;
  return nullptr;
}

}  // namespace platform
