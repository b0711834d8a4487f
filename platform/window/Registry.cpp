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

WndPtr findQuiet(HWND hwnd) {
  if (!hwnd)
    return nullptr;
  return globals().windows.find(hwnd);
}

WndPtr find(HWND hwnd) {
  WndPtr w = findQuiet(hwnd);
  if (!w)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

LRESULT callProc(Wnd& w, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = w.proc ? w.proc : DefWindowProcW;
  return proc(w.handle, message, wParam, lParam);
}

}  // namespace platform
