// The "zorv_null" window class and the routing of its messages.
#include "base/MessageWindow.h"

#include "platform/Win32.h"
#include "runtime/Ostream.h"

namespace {

ref_ptr<MessageWindow>& sharedSlot() {
  static ref_ptr<MessageWindow> window;
  return window;
}

LRESULT messageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
  if (object && object->handleMessage(message, wParam, lParam))
    return 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

MessageWindow::MessageWindow(HWND handle, EventListener* listener, int filter)
    : handle_(handle),
      listener_(listener),
      filter_(filter),
      allocator_(firstPrivateMessageId, lastPrivateMessageId) {}

MessageWindow::~MessageWindow() {
  SetWindowLongPtrW(handle_, GWL_USERDATA, 0);
  DestroyWindow(handle_);
  listeners_.clear();
  allocator_.clear();
  listener_ = nullptr;
}

MessageWindow* createMessageWindow(EventListener* listener, int filter) {
  ref_ptr<EventListener> hold(listener);  // an uncounted listener is not lost on failure paths
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = messageWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"zorv_null";
  (void)RegisterClassW(&wc);  // a second registration fails harmlessly
  HWND hwnd = CreateWindowExW(0, u"zorv_null", u"", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    cout << "ERROR: createWindow failed error=" << unsigned(GetLastError()) << endl;
    return nullptr;
  }
  auto* window = new MessageWindow(hwnd, listener, filter);
  SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(window));
  return window;
}

bool MessageWindow::handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (filter_ != -1 && uint32_t(filter_) != message)
    return false;
  // Each dispatch has its own event: a listener that sends or pumps gets nested messages of this
  // window, which must not overwrite the values it is still reading.
  IMsgEvent event(message, wParam, lParam);
  // Held while a listener runs: a listener that drops the last outside reference does not
  // destroy the window under its own call. Letting go at the end may destroy it.
  ref_ptr<MessageWindow> hold(this);
  if (listener_) {
    ref_ptr<EventListener> l(listener_);
    l->onEvent(&event);
  } else if (ref_ptr<EventListener>* l = listeners_.get(message)) {
    ref_ptr<EventListener> keep(*l);  // the listener may free its own id
    keep->onEvent(&event);
  }
  return true;
}

int MessageWindow::allocMessageId(EventListener* listener) {
  ref_ptr<EventListener> hold(listener);
  if (allocator_.freeCount() == 0)
    return -1;
  uint32_t id = allocator_.alloc();
  listeners_[id] = listener;
  return int(id);
}

void MessageWindow::setMessageListener(uint32_t id, EventListener* listener) {
  listeners_[id] = listener;
}

void MessageWindow::freeMessageId(uint32_t id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end())
    return;
  ref_ptr<EventListener> gone(it->value);
  listeners_.erase(it);
  if (id >= firstPrivateMessageId && id <= lastPrivateMessageId && allocator_.isInUse(id))
    allocator_.free(id);
}

MessageWindow* sharedMessageWindow() {
  return sharedSlot();
}
void setSharedMessageWindow(MessageWindow* window) {
  sharedSlot() = window;
}
void releaseSharedMessageWindow() {
  sharedSlot() = nullptr;
}
