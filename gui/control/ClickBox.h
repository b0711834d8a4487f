// ClickBox: a sunken placeholder of a fixed size that tells its listener of each left click.
#pragma once

#include "base/EventListener.h"
#include "gui/control/Control.h"

class ClickBox : public Control {
 public:
  // The listener (may be null) is held for the box's life.
  ClickBox(IBase* parent, Point size, EventListener* listener);
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  Point size_;
  ref_ptr<EventListener> listener_;
};

[[nodiscard]] ClickBox* createClickBox(IBase* parent, Point size, EventListener* listener);
