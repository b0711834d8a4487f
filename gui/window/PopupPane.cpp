// PopupPane: the popup tool window.
#include "gui/window/PopupPane.h"

#include "gui/window/WindowClasses.h"

// Makes the pane's canvas window, with a thin border on request; the factory passes the pane and
// the outcome on to madeOrNull.
bool PopupPane::create(IBase* owner, bool bordered) {
  DWORD style = WS_POPUP | WS_CLIPSIBLINGS | (bordered ? WS_BORDER : 0);
  window_ = createCanvasWindow(owner, this, style, WS_EX_TOOLWINDOW, false, true);
  return window_;
}

PopupPane* createPopupPane(IBase* parent, bool bordered) {
  auto* pane = new PopupPane;
  return madeOrNull(pane, pane->create(parent, bordered));
}
