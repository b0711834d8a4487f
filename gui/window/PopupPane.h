// PopupPane: a BorderPane in a borderless or thin-bordered popup tool window on the tooltip
// background, for transient information panels. It does not pass the focus on; the factory
// leaves it hidden.
#pragma once

#include "gui/layout/BorderPane.h"

class PopupPane : public BorderPane {
 public:
  PopupPane() : BorderPane(0, 0, false) {}
  bool onMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return false; }
  Color getBackgroundColor() const override { return Color(COLOR_INFOBK); }
  bool isTopLevel() const override { return true; }
  bool create(IBase* owner, bool bordered);
};

[[nodiscard]] PopupPane* createPopupPane(IBase* parent, bool bordered);
