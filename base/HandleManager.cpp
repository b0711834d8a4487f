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
    for (unsigned i = 0; i < filters_.size(); ++i)
      if (filters_[i](&msg))
        return -1;
    DispatchMessageW(&msg);
  } else if (r != WAIT_IO_COMPLETION) {
    cout << "MsgWaitForMultipleObjectsEx unexpected return: " << unsigned(r) << endl;
  }
  return -1;
}
