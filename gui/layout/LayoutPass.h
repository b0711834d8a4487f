// One layout pass: while a LayoutPass is open (the outermost pane's layout or size query and
// everything it sets off, nested panes' layouts included), the preferred size of a window for a
// pair of hints is asked of its widget once and then remembered. Without it nested panes ask
// their leaves again for every level above them, which grows with the depth of the tree.
#pragma once

#include "gui/window/IWindow.h"

class LayoutPass {
 public:
  // The outermost pass forgets the remembered sizes when it ends.
  LayoutPass();
  ~LayoutPass();
  LayoutPass(const LayoutPass&) = delete;
  LayoutPass& operator=(const LayoutPass&) = delete;
};

// window->getPreferredSize(widthHint, heightHint), remembered for the open pass (asked each
// time when no pass is open); (0, 0) for a null window.
Point preferredSizeOf(IWindow* window, int widthHint, int heightHint);

// Whether a hint offers a size (1 to 0x3FFF), rather than asking for the minimum (0), the
// maximum (0x4000) or the natural size (-1).
constexpr bool isConcreteHint(int hint) {
  return hint >= 1 && hint < 0x4000;
}
