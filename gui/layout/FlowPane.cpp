// FlowPane: the row's layout and its preferred size.
#include "gui/layout/FlowPane.h"

#include "gui/layout/LayoutPass.h"
#include "gui/window/DeferredPositions.h"
#include "runtime/Ostream.h"

namespace {

// A child that takes more than it is offered is told once per run, not every layout.
bool overflowReported = false;

}  // namespace

void rearmFlowPaneOverflowReportForTesting() {
  overflowReported = false;
}

void FlowPane::setMargins(int left, int top, int right, int bottom) {
  margins_ = Rect(left, top, right, bottom);
}

void FlowPane::add(IWindow* child) {
  if (child)
    children_.push_back(ref_ptr<IWindow>(child));
}

void FlowPane::layout() {
  if (!window_ || !window_->getHandle() || children_.empty())
    return;
  LayoutPass pass;
  Point size = window_->getRect().size();
  vector<Point> minimum;
  minimum.reserve(children_.size());
  int sum = gap_ * (int(children_.size()) - 1);
  for (auto const& child : children_) {
    minimum.push_back(preferredSizeOf(child, 0, 0));
    sum += minimum.back().x;
  }
  int free = size.x - sum - margins_.left - margins_.right;
  if (free < 0)
    free = 0;
  int x = margins_.left;
  int height = size.y - margins_.top - margins_.bottom;
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int offered = minimum[i].x + free;
    Point s = preferredSizeOf(children_[i], offered, height);
    if (s.x > offered) {
      // A child that takes more than it was offered used to stop the program on a broken
      // invariant; it is held to what is left instead.
      if (!overflowReported) {
        overflowReported = true;
        cout << "WARNING: layout overflow in FlowPane: a child took " << s.x << " of " << offered << endl;
      }
      s.x = offered;
    }
    free -= s.x - minimum[i].x;
    children_[i]->setRect(batch, Rect(Point{x, (size.y - s.y) / 2}, s), 0);
    x += s.x + gap_;
  }
}

Point FlowPane::getPreferredSize(int widthHint, int heightHint) {
  if (children_.empty())
    return Point{};
  LayoutPass pass;
  bool concrete = isConcreteHint(widthHint);
  int childHint = concrete ? 0 : widthHint;
  int total = 0;
  uint32_t height = 0;
  for (auto const& child : children_) {
    Point s = preferredSizeOf(child, childHint, heightHint);
    total += s.x + gap_;
    // Compared unsigned, as the children's heights always were.
    if (uint32_t(s.y) > height)
      height = uint32_t(s.y);
  }
  total += margins_.left + margins_.right - gap_;
  int h = int(height) + margins_.top + margins_.bottom;
  int width = total > unboundedSize ? unboundedSize : total;
  if (concrete && width < widthHint) {
    int total2 = 0;
    for (auto const& child : children_)
      total2 += preferredSizeOf(child, unboundedSize, heightHint).x + gap_;
    total2 += margins_.left + margins_.right - gap_;
    if (total2 > unboundedSize)
      total2 = unboundedSize;
    width = total2 < widthHint ? total2 : widthHint;
  }
  return Point{width, h}.max(0, 0);
}

FlowPane* createFlowPane(IBase* parent, int gap) {
  auto* pane = new FlowPane(gap);
  return madeOrNull(pane, pane->createIn(parent));
}
