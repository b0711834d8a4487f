// The info bar band: made on demand, kept while bars are registered, gone with the last one.
#include "gui/table/InfoBarStack.h"

#include <cstdint>

#include "gui/window/TopWindow.h"

// Keeps a one-column band in a border pane for as long as bars are registered in it. getPane
// builds the band on demand, the caller makes a bar inside it, and add and remove keep the
// registered set and redo the layout. If the band cannot be created, nothing is placed and the
// next getPane tries again.
GridPane* InfoBarStack::getPane() {
  if (!grid_) {
    grid_ = createGridPane(borderPane_.get(), 0, 0);
    if (!grid_)
      return nullptr;
    grid_->setColumns(1);
    place(grid_.get());
  }
  return grid_.get();
}

void InfoBarStack::place(IBase* child) {
  if (atBottom_)
    borderPane_->setBottom(child);
  else
    borderPane_->setTop(child);
}

IWindow* InfoBarStack::topLevel() const {
  Window* window = borderPane_->getWindow();
  // Null until the border pane's window has a handle, so callers skip the top-level layout before
  // then.
  return window && window->getHandle() ? getParentWindow(borderPane_.get()) : nullptr;
}

void InfoBarStack::add(IBase* bar) {
  if (!bar)
    return;
  uint32_t i = 0;
  // Finds the sorted position, which also exposes a duplicate. The address order has no bearing on
  // the rows on screen.
  while (i < bars_.size() && uintptr_t(bars_[i].get()) < uintptr_t(bar))
    ++i;
  if (i < bars_.size() && bars_[i].get() == bar)
    return;
  bars_.insert(bars_.begin() + i, ref_ptr<IBase>(bar));
  if (Window* window = borderPane_->getWindow())
    window->layout();
  if (IWindow* top = topLevel())
    top->layout();
}

void InfoBarStack::remove(IBase* bar) {
  uint32_t i = 0;
  while (i < bars_.size() && bars_[i].get() != bar)
    ++i;
  if (i == bars_.size())
    return;
  // Held until its window is gone: the set's reference may be the last.
  ref_ptr<IBase> keep = bars_[i];
  bars_.erase(bars_.begin() + i);
  if (bars_.empty() && grid_) {
    // Empties the border pane's slot before the band's window goes, so the layouts below no longer
    // include it.
    place(nullptr);
    if (Window* window = grid_->getWindow())
      window->destroy();
    grid_ = nullptr;
  }
  if (IWindow* window = windowOf(bar))
    window->destroy();
  if (IWindow* top = topLevel())
    top->layout();
  if (Window* window = borderPane_->getWindow())
    window->layout();
}

InfoBarStack* createInfoBarStack(BorderPane* borderPane, bool atBottom) {
  return new InfoBarStack(borderPane, atBottom);
}
