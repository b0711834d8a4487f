// The one nested modal loop (menus, drag and drop, dialogs): the program's own loop run inside a
// handler until a condition, WM_QUIT or the owner's destruction ends it.
#include <cstdint>

#include "platform/Loop.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {

NestedLoopEnd runNestedLoop(const NestedLoop& loop) {
  // The record stays readable after the handle is gone, so a destroyed owner is seen even
  // when its handle is given to a new window.
  WndPtr owner = loop.owner ? findQuiet(loop.owner) : nullptr;
  auto ended = [&]() -> bool { return loop.owner && (!owner || owner->destroying || owner->destroyed); };
  // An idle pump outside holds back timers that fell due after it started; this loop may run
  // inside its retrieval (a window-manager event's handler) and must see every timer.
  ThreadQueue& q = currentQueue();
  struct Horizon {
    ThreadQueue& q;
    std::uint64_t outer;
    ~Horizon() { q.timerHorizonUs = outer; }
  } horizon{q, q.timerHorizonUs};
  q.timerHorizonUs = UINT64_MAX;
  for (;;) {
    if (ended())
      return NestedLoopEnd::OwnerGone;
    if (loop.done && loop.done())
      return NestedLoopEnd::Done;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Sent messages handled while looking may have ended the loop: ask before blocking.
      if (ended() || (loop.done && loop.done()))
        continue;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return NestedLoopEnd::Quit;
    }
    if (loop.filter && loop.filter(msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace platform
