// windowProc, windowFromHandle, createWindow and the set of live Windows.
#include "gui/window/WindowProc.h"

#include "base/Debug.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "gui/window/LiveWindows.h"
#include "runtime/Ostream.h"

set<Window*>& liveWindows() {
  // Never destroyed: Windows kept by statics may leave it while the program ends.
  static auto* live = new set<Window*>;
  return *live;
}

Window* windowFromHandle(HWND hwnd) {
  if (!hwnd)
    return nullptr;
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window)
    return nullptr;
  set<Window*>& live = liveWindows();
  return live.find(window) != live.end() ? window : nullptr;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // Only a live Window is attached: a foreign creation parameter is left alone.
    if (create && create->lpCreateParams) {
      auto* window = static_cast<Window*>(create->lpCreateParams);
      set<Window*>& live = liveWindows();
      if (live.find(window) != live.end() && !window->handle_)
        window->attach(hwnd);
    }
  }
  Window* window = windowFromHandle(hwnd);
  if (!window)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  ++window->dispatchDepth_;
  LRESULT result = 0;
  IWindowHandler* handler = window->handler_;
  if (!(handler && handler->onMessage(msg, wParam, lParam, &result)) &&
      !window->onMessage(msg, wParam, lParam, &result))
    window->processDefaultMsg(msg, wParam, lParam, &result);
  window->leaveDispatch();
  return result;
}

Window* createWindow(IBase* parent, IWindowHandler* handler, string const& className, string const& text,
                     DWORD style, DWORD exStyle) {
  IWindow* parentWindow = nullptr;
  if (parent) {
    parentWindow = static_cast<IWindow*>(parent->getInterface(iid::window));
    if (!parentWindow) {
      cout << "ERROR: createWindow parent is not IWindow" << endl;
      return nullptr;
    }
  }
  auto* window = new Window(handler, parentWindow);
  // Held through creation: a window destroyed while being created must not take the Window
  // with it before this function is done with it.
  window->addRef();
  HWND hwnd = CreateWindowExW(exStyle, WString(className).c_str(), WString(text).c_str(), style, 0, 0, 0, 0,
                              parentWindow ? parentWindow->getHandle() : nullptr, nullptr,
                              GetModuleHandleW(nullptr), window);
  if (!hwnd) {
    DWORD error = GetLastError();
    if (error != ERROR_CANNOT_FIND_WND_CLASS) {
      cout << "ERROR: createWindow failed error=" << getLastErrorText(error) << endl;
      debugLog(formatString("cw:%d %s\n", int(error), getBacktrace(100).c_str()));
    }
    window->detach();
    window->release();
    return nullptr;
  }
  window->attach(hwnd);
  if (handler) {
    handler->addRef();
    window->holdsHandler_ = true;
  }
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  if (current != windowProc) {
    window->previousProc_ = current;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));
  }
  if (parentWindow && !window->isTopLevel())
    parentWindow->onChildAdded(window);
  // The caller's reference will be the first.
  --window->count_;
  return window;
}
