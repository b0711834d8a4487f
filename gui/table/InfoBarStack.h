// InfoBarStack: the band of message bars at the bottom (or top) of a border pane, shown while at
// least one bar is registered. Callers create a bar inside getPane() (which appends it as the
// band's next row) and register it with add; removing the last bar takes the whole band out of
// the border pane, and the next getPane builds a new one.
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/GridPane.h"
#include "runtime/Vector.h"

class InfoBarStack final : public RefCounted {
 public:
  InfoBarStack(BorderPane* borderPane, bool atBottom) : borderPane_(borderPane), atBottom_(atBottom) {}

  // The band's pane (one column, no gaps), made and placed in the border pane when there is none.
  // Not counted for the caller.
  GridPane* getPane();
  // Registers a bar made inside the pane, then lays out the border pane and its top-level window.
  void add(IBase* bar);
  // Unregisters the bar; with the last one the band leaves the border pane and its window goes.
  // Then the bar's window is destroyed and the top-level window and the border pane are laid
  // out. A bar that was never added is left alone.
  void remove(IBase* bar);

  uint32_t barCount() const { return bars_.size(); }
  bool hasBand() const { return grid_ != nullptr; }

 private:
  ~InfoBarStack() override = default;
  void place(IBase* child);
  // The top-level window that holds the border pane, or null.
  IWindow* topLevel() const;

  ref_ptr<BorderPane> borderPane_;
  bool atBottom_;
  ref_ptr<GridPane> grid_;
  // Ordered by address, without duplicates.
  vector<ref_ptr<IBase>> bars_;
};

[[nodiscard]] InfoBarStack* createInfoBarStack(BorderPane* borderPane, bool atBottom);
