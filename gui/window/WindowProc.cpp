// windowProc, windowFromHandle, createWindow and the set of live Windows.
#include "gui/window/WindowProc.h"

#include <atomic>
#include <cstdint>

#include "base/Debug.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "gui/window/LiveWindows.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowEvents.h"
#include "runtime/Ostream.h"

set<Window*>& liveWindows() {
  // Never destroyed: Windows kept by statics may leave it while the program ends.
  static auto* live = new set<Window*>;
  return *live;
}

namespace {

// The last handle windowFromHandle answered for, per thread, with the bindings' generation then.
// Each message of a Window asks for it (the procedure, then the calls its handling makes), and
// each ask of the window long is a handle look-up of the platform's: a mouse move paid twice the
// look-ups of a bare window procedure.
std::atomic<uint64_t> bindingsGeneration{1};

struct LastWindow {
  HWND hwnd = nullptr;
  Window* window = nullptr;
  uint64_t generation = 0;
};
thread_local LastWindow lastWindow;

}  // namespace

void windowBindingsChanged() {
  bindingsGeneration.fetch_add(1, std::memory_order_relaxed);
}

Window* windowFromHandle(HWND hwnd) {
  if (!hwnd)
    return nullptr;
  uint64_t const generation = bindingsGeneration.load(std::memory_order_relaxed);
  if (lastWindow.hwnd == hwnd && lastWindow.generation == generation)
    return lastWindow.window;
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window)
    return nullptr;
  set<Window*>& live = liveWindows();
  if (live.find(window) == live.end())
    return nullptr;
  // Kept only while the Window is bound to this very handle: a destroyed handle's Window lets go
  // of it (a new generation) before the handle could be asked for again.
  if (window->getHandle() == hwnd)
    lastWindow = LastWindow{hwnd, window, generation};
  return window;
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
  // Told after the message whoever handled it: WM_SHOWWINDOW comes before the style changes,
  // and a show through SetWindowPos alone sends none.
  if (msg == WM_WINDOWPOSCHANGED && lParam && window->handle_ == hwnd &&
      (reinterpret_cast<WINDOWPOS const*>(lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
    WindowEvent event(window, WM_SHOWWINDOW, 0);
    getWindowEvents()->fire(window, WM_SHOWWINDOW, 0, &event);
  }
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
