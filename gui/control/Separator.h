// Separator: a two-pixel etched line between groups of controls, vertical or horizontal.
#pragma once

#include "gui/control/Control.h"

class Separator : public Control {
 public:
  Separator(IBase* parent, bool vertical);
  // 4 across the line; along it the hint, never negative.
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  bool vertical_;
};

[[nodiscard]] Separator* createSeparator(IBase* parent, bool vertical);
