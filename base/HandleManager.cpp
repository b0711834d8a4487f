// One pass of the event loop.
#include "base/HandleManager.h"

#include "base/MessageIds.h"
#include "base/ThreadMessageRegistry.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"

HandleManager* HandleManager::instance() {
  static HandleManager manager;
  return &manager;
}

void HandleManager::addFilter(Filter const& filter) {
  ref_ptr<FilterSet> next = new FilterSet;
  if (filters_) {
    next->filters = filters_->filters;
  }
  next->filters.push_back(filter);
  filters_ = next;
}

int HandleManager::runOnce() {
  DWORD r =
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE | MWMO_ALERTABLE);
  if (r == WAIT_OBJECT_0) {
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0))
      return int(msg.wParam);
    // Only thread messages go to the registry: a window message under a private id of the same
    // number (a socket's, say) belongs to its window alone.
    if (!msg.hwnd && msg.message >= firstThreadMessage && msg.message <= lastThreadMessage)
      threadMessages()->dispatch(msg.message, msg.wParam, msg.lParam);
    if (ref_ptr<FilterSet> running = filters_) {
      for (Filter const& filter : running->filters) {
        if (filter(&msg))
          return -1;
      }
    }
    DispatchMessageW(&msg);
  } else if (r != WAIT_IO_COMPLETION) {
    cout << "MsgWaitForMultipleObjectsEx unexpected return: " << unsigned(r) << endl;
  }
  return -1;
}
