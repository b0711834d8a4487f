// ChartPane: the shown interval, following, the scroll bar, and the window's messages.
#include "gui/chart/ChartPane.h"

#include <climits>
#include <cmath>

#include "gui/chart/DrawerPanes.h"
#include "gui/window/WindowClasses.h"
#include "platform/WinInput.h"

namespace {
// Seconds beyond any data a chart holds; an interval above it counts in whole seconds no more,
// so that converting it to an integer stays defined.
constexpr double largestInterval = 4.6e18;

// Scroll bar values are int while the pane counts in 64 bits, so larger values stick at the limit:
// 3,000,000,000 seconds becomes 2,147,483,647 instead of wrapping to a negative number.
int toScrollInt(int64_t v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}
}  // namespace

ChartPane::ChartPane(IBase* parent, ChartDrawer* drawer, Point minimumSize)
    : drawer_(drawer), context_(new Dependee), painted_(new Dependee), minimumSize_(minimumSize) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
  changed_ = subscribe(drawer_->changedEvent(), makeListener(this, &ChartPane::onDrawerChanged));
}

ChartPane::~ChartPane() {
  changed_ = nullptr;
}

// Only asks for a repaint. The range and the scroll bar are brought up to date by the WM_PAINT
// that follows, so several changes in a row can share one update.
void ChartPane::onDrawerChanged(IEvent*) {
  if (window_)
    window_->invalidate(false);
}

void ChartPane::setInterval(double seconds) {
  double x = std::floor(seconds);
  // Written as a negated comparison so that not-a-number, which fails every comparison, also ends
  // up as 0. A fraction such as 0.5 has already been floored to 0 and shows everything too.
  if (!(x >= 0))
    x = 0;
  if (x > DBL_MAX)
    x = DBL_MAX;
  if (x == interval_)
    return;
  interval_ = x;
  if (window_)
    window_->invalidate(false);
}

void ChartPane::setScrollbarShown(bool on) {
  if (on == scrollbarShown_)
    return;
  scrollbarShown_ = on;
  if (window_)
    window_->invalidate(false);
}

void ChartPane::setTimeRange(double from, double to) {
  ChartRange const now = drawer_->getFixedTimeRange();
  // updateScroll runs inside WM_PAINT, so setting an unchanged range would make each paint request
  // the next one.
  if (now.min != from || now.max != to)
    drawer_->setTimeRange(from, to);
}

// Positions are seconds from the start of the data. With data from 100.4 to 1000.2 and an interval
// of 60, a is 100, b is 1001, total_ is 901 and the last position is 841. Following shows 941 to
// 1001; a position of 800 shows 900 to 960. When data is appended, b and max grow alike, so a pane
// that isn't following keeps showing the same seconds.
void ChartPane::updateScroll() {
  ChartRange const span = drawer_->getDataTimeSpan();
  // Without data (an inverted or unbounded span) there is nothing to scroll over, and no
  // non-finite value is turned into an integer.
  bool const noData =
      !(span.min <= span.max) || !std::isfinite(span.min) || !std::isfinite(span.max) || span.min == -DBL_MAX;
  if (showsAll() || noData) {
    setTimeRange(-DBL_MAX, -DBL_MAX);
    if (window_)
      window_->setHScrollRange(0, 0, true);
    // Showing everything resets following, so a finite interval chosen later starts at the newest
    // data. A mere lack of data leaves the flag alone.
    if (showsAll())
      follow_ = true;
    return;
  }
  // Rounding outwards keeps the partial seconds at both ends inside the span.
  int64_t const a = int64_t(std::floor(span.min)), b = int64_t(std::ceil(span.max));
  double const interval = std::min(interval_, largestInterval);
  total_ = b - a;
  page_ = int64_t(interval);
  int64_t const max = total_ - page_;
  if (follow_) {
    position_ = max;
  } else if (max < position_) {
    // A longer interval or shrunken data can put the position past the end. With a total of 901 at
    // position 800, going from 60 to 300 seconds lowers max to 601, and the pane follows from
    // there.
    position_ = max;
    follow_ = true;
  }
  int64_t const end = total_ == 0 ? b : b - (max - position_);
  setTimeRange(double(end) - interval, double(end));
  if (scrollbarShown_ && double(total_) > interval) {
    if (window_) {
      // Windows stops the thumb at maximum - page + 1. For 901 seconds and a page of 60 that is
      // 900 - 60 + 1 = 841, the same as max.
      window_->setHScrollRange(0, toScrollInt(total_ - 1), true);
      window_->setHScrollPage(unsigned(toScrollInt(page_)), false);
      window_->setHScrollPos(toScrollInt(position_), true);
    }
    if (position_ == max)
      follow_ = true;
  } else if (window_) {
    window_->setHScrollRange(0, 0, true);
  }
}

// Relies on total_ and page_ from the last updateScroll. From position 841, a move of -15 gives
// 826 and shifts a range of 941 to 1001 to 926 to 986, which is what updateScroll works out again
// at the next paint.
void ChartPane::scrollBy(int64_t seconds) {
  // With everything shown there is nowhere to scroll to.
  if (showsAll())
    return;
  int64_t const max = total_ - page_;
  int64_t target = position_ + seconds;
  if (target > max)
    target = max;
  if (target < 0)
    target = 0;
  if (target == position_)
    return;
  // If following stayed on, the next updateScroll would move the position straight back to the
  // end.
  if (target < position_)
    follow_ = false;
  if (target == max)
    follow_ = true;
  ChartRange const range = drawer_->getFixedTimeRange();
  double const shift = double(target - position_);
  if (!range.isNone())
    drawer_->setTimeRange(range.min + shift, range.max + shift);
  position_ = target;
  if (window_)
    window_->invalidate(false);
}

void ChartPane::onScroll(int code) {
  int64_t const quarter = int64_t(std::min(interval_, largestInterval) / 4);
  switch (code) {
    case SB_LINELEFT:
      scrollBy(-quarter);
      break;
    case SB_LINERIGHT:
      scrollBy(quarter);
      break;
    case SB_PAGELEFT:
      scrollBy(-page_);
      break;
    case SB_PAGERIGHT:
      scrollBy(page_);
      break;
    case SB_THUMBTRACK:
      // The thumb reports an absolute position, while scrollBy takes a distance.
      scrollBy(int64_t(window_->getHScrollTrackPos()) - position_);
      break;
    case SB_TOP:
      scrollBy(-position_);
      break;
    case SB_BOTTOM:
      scrollBy(total_ - page_);
      break;
    default:
      break;
  }
}

Point ChartPane::getPreferredSize(int widthHint, int heightHint) {
  return Point{std::max(widthHint, minimumSize_.x), std::max(heightHint, minimumSize_.y)};
}

bool ChartPane::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_PAINT: {
      // Listeners of the painted event may let go of the pane, so this reference keeps it alive
      // until the message is done.
      ref_ptr<ChartPane> hold = this;
      updateScroll();
      paintDrawerInto(window_, drawer_);
      painted_->fire(nullptr);
      break;
    }
    case WM_HSCROLL:
      // Only the window's own bar (a control's scroll messages carry the control).
      if (lParam != 0)
        return false;
      onScroll(LOWORD(wParam));
      break;
    case WM_MOUSEMOVE:
      drawer_->setCursor(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_MOUSEWHEEL: {
      // A wheel notch is 120 units, positive when turned away from the user, and the minus sign
      // makes that go back in time. One such notch at an interval of 60 scrolls by -15 seconds.
      double const notches = -double(GET_WHEEL_DELTA_WPARAM(wParam)) / 120;
      double const d = std::trunc(notches * std::min(interval_, largestInterval) / 4);
      scrollBy(int64_t(d));
      break;
    }
    case WM_RBUTTONUP: {
      ref_ptr<ChartPane> hold = this;
      context_->fire(nullptr);
      break;
    }
    case WM_LBUTTONDOWN:
      // The wheel goes to the focused window.
      window_->setFocus();
      break;
    case WM_LBUTTONUP:
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}
