// SplitPane: placing the two children, dragging the divider, and its saved state.
#include "gui/layout/SplitPane.h"

#include <algorithm>

#include "gui/draw/GdiObjects.h"
#include "gui/draw/Icon.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/Focus.h"

namespace {

// Splits a pane's window in two at a ratio and lets the mouse move the boundary. splitAt turns
// ratio_ into a pixel coordinate on each call, and both layout and dividerRect start from it, so
// the children and the area that can be grabbed agree. A drag runs from button down through
// captured moves to button up, and each move that changes the ratio lays the children out again.
// setSplit only stores its values, while load ends with a layout.
constexpr double minRatio = 0.05;
constexpr double maxRatio = 0.95;
constexpr double ratioScale = 100000.0;

// The two size cursors, loaded by the first pane and kept until the program ends.
ref_ptr<Icon>& sizeCursor(bool sideBySide) {
  static ref_ptr<Icon> cursors[2];
  ref_ptr<Icon>& cursor = cursors[sideBySide ? 1 : 0];
  // A null slot is tried again on the next call, since only a loaded cursor stays in the array.
  if (!cursor)
    cursor = loadSystemCursor(sideBySide ? IDC_SIZEWE : IDC_SIZENS);
  return cursor;
}

}  // namespace

void SplitPane::setSplit(bool sideBySide, double ratio) {
  sideBySide_ = sideBySide;
  ratio_ = ratio;
}

void SplitPane::onChildAdded(IWindow* child) {
  // The first empty slot is filled, so after child1_ leaves, the next window added takes its place
  // even though child2_ is still there.
  if (!child1_)
    child1_ = child;
  else if (!child2_)
    child2_ = child;
}

void SplitPane::onChildRemoved(IWindow* child) {
  if (child1_.get() == child)
    child1_ = nullptr;
  else if (child2_.get() == child)
    child2_ = nullptr;
}

int SplitPane::splitAt() const {
  Point size = window_ ? window_->getRect().size() : Point{};
  // The cast cuts the fraction off: half of 101 pixels gives 50.
  return int(ratio_ * (sideBySide_ ? size.x : size.y));
}

Rect SplitPane::dividerRect() const {
  Point size = window_ ? window_->getRect().size() : Point{};
  int s = splitAt();
  return sideBySide_ ? Rect(s - 2, 0, s + 1, size.y) : Rect(0, s - 2, size.x, s + 1);
}

void SplitPane::layout() {
  if (!window_ || !child1_ || !child2_)
    return;
  Point size = window_->getRect().size();
  int s = splitAt();
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  // With a width of 400 and a ratio of 0.5, s is 200: the first child covers 0 to 198, the divider
  // 198 to 201, the second child 201 to 400.
  if (sideBySide_) {
    child1_->setRect(batch, Rect(0, 0, s - 2, size.y), 0);
    child2_->setRect(batch, Rect(s + 1, 0, size.x, size.y), 0);
  } else {
    child1_->setRect(batch, Rect(0, 0, size.x, s - 2), 0);
    child2_->setRect(batch, Rect(0, s + 1, size.x, size.y), 0);
  }
}

Point SplitPane::getPreferredSize(int widthHint, int heightHint) {
  // The children are not asked; a hint such as -1 simply loses to the floor.
  return sideBySide_ ? Point{std::max(widthHint, 103), std::max(heightHint, 50)}
                     : Point{std::max(widthHint, 50), std::max(heightHint, 103)};
}

void SplitPane::setSizeCursor() {
  if (Icon* cursor = sizeCursor(sideBySide_).get())
    window_->setCursor(cursor);
}

bool SplitPane::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_SETFOCUS:
      focusFirstChild(window_);
      return false;
    case WM_LBUTTONDOWN:
      if (!locked_ && dividerRect().contains(point)) {
        setSizeCursor();
        window_->setCapture();
        dragging_ = true;
      }
      return true;
    case WM_LBUTTONUP:
      if (!locked_ && dragging_) {
        window_->releaseCapture();
        dragging_ = false;
      }
      return true;
    case WM_MOUSEMOVE: {
      if (locked_)
        return true;
      if (!dragging_) {
        if (dividerRect().contains(point))
          setSizeCursor();
        return true;
      }
      Point size = window_->getRect().size();
      int extent = sideBySide_ ? size.x : size.y;
      // A pane with no size yet has no position to drag to.
      if (extent <= 0)
        return true;
      // Capture keeps the moves coming from outside the pane, so the coordinate can be negative or
      // beyond the extent: x = -40 in 400 gives -0.1, which becomes 0.05.
      double ratio = std::clamp(double(sideBySide_ ? point.x : point.y) / extent, minRatio, maxRatio);
      if (ratio != ratio_) {
        ratio_ = ratio;
        layout();
      }
      return true;
    }
    default:
      return false;
  }
}

void SplitPane::save(OldMessage& message) {
  // Stored as a whole number with the fraction cut off: 0.5 becomes 50000.
  message.setU32("split", uint32_t(ratio_ * ratioScale));
  const char* keys[] = {"child1-settings", "child2-settings"};
  IWindow* children[] = {child1_.get(), child2_.get()};
  for (int i = 0; i < 2; ++i) {
    IPersistent* persistent = children[i] ? getPersistent(children[i]) : nullptr;
    if (!persistent)
      continue;
    OldMessage state;
    persistent->save(state);
    message.setCompactMessage(keys[i], state);
  }
}

void SplitPane::load(OldMessage const& message) {
  // A stored ratio outside the drag's range (a damaged or foreign file) would give a child a
  // negative size: it is brought back into the range.
  double stored = message.getU32("split", uint32_t(ratio_ * ratioScale)) / ratioScale;
  ratio_ = std::clamp(stored, minRatio, maxRatio);
  // Settings go by slot, not by window, so both children must exist, in the order they had at the
  // save, before load runs.
  const char* keys[] = {"child1-settings", "child2-settings"};
  IWindow* children[] = {child1_.get(), child2_.get()};
  for (int i = 0; i < 2; ++i) {
    IPersistent* persistent = children[i] ? getPersistent(children[i]) : nullptr;
    if (persistent)
      persistent->load(message.getCompactMessage(keys[i]));
  }
  layout();
}

SplitPane* createSplitPane(IBase* parent) {
  sizeCursor(false);
  sizeCursor(true);
  auto* pane = new SplitPane;
  if (!pane->createIn(parent))
    return madeOrNull(pane, false);
  pane->keepRegistration(createPersistentDependence(pane, static_cast<IPersistent*>(pane)));
  return pane;
}
