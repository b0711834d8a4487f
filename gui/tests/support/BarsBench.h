// Shared pieces of the tests of the toolkit's bars, panes and dialogs: a listener that runs a
// function, key presses through a loop with the dialog key filter, and clicks at client points.
#pragma once

#include <functional>
#include <utility>

#include "base/EventListener.h"
#include "base/HandleManager.h"
#include "base/RefCountedAs.h"
#include "gui/window/IWindow.h"
#include "platform/headless/Headless.h"

namespace guitest {

class FunctionListener : public RefCountedAs<EventListener> {
 public:
  explicit FunctionListener(std::function<void(IEvent*)> f) : f_(std::move(f)) {}
  void onEvent(IEvent* event) override { f_(event); }

 private:
  std::function<void(IEvent*)> f_;
};

// Runs the loop until its queue is empty.
inline void drain(HandleManager& loop) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
    loop.runOnce();
}

// One key, with Shift held when asked, through the loop.
inline void pressKey(HandleManager& loop, int key, bool shift = false) {
  namespace hl = platform::headless;
  if (shift)
    hl::keyDown(VK_SHIFT);
  hl::pressKey(key);
  if (shift)
    hl::keyUp(VK_SHIFT);
  drain(loop);
}

// A press at one client point of the window and a release at another, through the loop.
inline void pressAndRelease(HandleManager& loop, IWindow* window, Point down, Point up) {
  namespace hl = platform::headless;
  Point a = window->clientToScreen(down);
  Point b = window->clientToScreen(up);
  hl::moveMouse(a.x, a.y);
  hl::mouseButton(0, true);
  drain(loop);
  hl::moveMouse(b.x, b.y);
  hl::mouseButton(0, false);
  drain(loop);
}

}  // namespace guitest
