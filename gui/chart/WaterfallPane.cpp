// WaterfallPane and DensityPane: following, scrolling, the value under the pointer, painting.
#include "gui/chart/WaterfallPane.h"

#include <climits>
#include <cmath>

#include "gui/window/WindowClasses.h"
#include "platform/WinInput.h"

namespace {
// Whole rows of a time difference, rounded up; a value out of range (no data, a period of 0)
// counts as none.
int32_t rowsUp(double seconds, double scale) {
  // Rounding goes towards the larger number: 2.5 rows count as 3, but -2.5 as -2.
  double const rows = std::ceil(seconds / scale);
  if (!std::isfinite(rows))
    return 0;
  // The bound of a quarter of the int range leaves room for update to add two such counts and the
  // page height without overflow.
  return rows > INT_MAX / 4 ? INT_MAX / 4 : rows < -(INT_MAX / 4) ? -(INT_MAX / 4) : int32_t(rows);
}
}  // namespace

WaterfallPane::WaterfallPane(Session* session, IBase* parent)
    : drawer_(new WindowDrawer<WaterfallDrawer>(session)), hover_(new Dependee) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
  // onDestroy and the destructor clear this link again, since the drawer is counted separately and
  // may outlive the window.
  drawer_->window = window_;
}

Point WaterfallPane::getPreferredSize(int widthHint, int heightHint) {
  return Point{widthHint > 100 ? widthHint : 100, heightHint > 100 ? heightHint : 100};
}

// Works in steps: place the origin, remove blank space at either end, follow new data, then derive
// the scroll bar's numbers. The visible range is read again after each step that may have moved
// the origin.
void WaterfallPane::update() {
  WaterfallDrawer* d = drawer_;
  Rect const client = window_ ? window_->getClientRect() : Rect();
  int const height = client.bottom - client.top;
  double const scale = d->secondsPerRow();
  SpectralScans* data = d->data();
  ChartRange const span = data ? data->getTimeSpan() : ChartRange{0, 0};
  page_ = height;
  position_ = 0;
  // An origin of 0 means the view was not placed yet; it then starts half a row before the oldest
  // data.
  if (d->origin() == 0 && span.min != 0)
    d->scrollToTime(span.min - scale / 2);
  ChartRange visible = d->getShownTimeRange(height);
  // g counts the rows of data above the view and l those below it; a negative count is blank
  // space. For data from 10 to 110 at one second per row and a view from 60 to 120, g is 50 and l
  // is -10, so the view moves back by 10 rows.
  int32_t const g = rowsUp(visible.min - span.min, scale), l = rowsUp(span.max - visible.max, scale);
  if (g < 0 && l > 0)
    d->scrollToTime(d->origin() + std::min(l, -g) * scale);
  else if (g > 0 && l < 0)
    d->scrollToTime(d->origin() - std::min(g, -l) * scale);
  visible = d->getShownTimeRange(height);
  if (follow_ && d->origin() != 0 && span.max > visible.max)
    d->scrollToTime(d->origin() + rowsUp(span.max - visible.max, scale) * scale);
  visible = d->getShownTimeRange(height);
  bool const hasData = !(span.min == 0 && span.max == 0) && span.min != span.max;
  if (hasData && visible.max > visible.min) {
    position_ = visible.min > span.min ? rowsUp(visible.min - span.min, scale) : 0;
    int32_t const below = span.max > visible.max ? rowsUp(span.max - visible.max, scale) : 0;
    // All rows together: 200 above, a page of 300 and 50 below make 550.
    maximum_ = below + page_ + position_;
  } else {
    maximum_ = 0;
  }
  if (!window_)
    return;
  if (page_ < maximum_) {
    // The range includes its last value, hence the minus one. With 550 rows and a page of 300 the
    // thumb's furthest position is 250, which is maximum_ - page_.
    window_->setVScrollRange(0, maximum_ - 1, true);
    window_->setVScrollPage(unsigned(page_), false);
    window_->setVScrollPos(position_, true);
    // Following resumes whenever no data lies below the view, however it got there.
    follow_ = position_ == maximum_ - page_;
  } else {
    window_->setVScrollRange(0, 0, true);
    follow_ = true;
  }
}

void WaterfallPane::scrollBy(int rows) {
  // Added in 64 bits, since position_ plus a large step could overflow an int.
  int64_t target = int64_t(position_) + rows;
  int64_t const last = int64_t(maximum_) - page_;
  if (target > last)
    target = last;
  // Tested after the upper limit because last is negative when the data is shorter than the page;
  // the target then ends at 0.
  if (target < 0)
    target = 0;
  if (target == position_)
    return;
  if (target < position_)
    follow_ = false;
  if (target == last)
    follow_ = true;
  WaterfallDrawer* d = drawer_;
  d->scrollToTime(d->origin() + double(target - position_) * d->secondsPerRow());
  // Updated at once, so that several scrolls before the next paint add up; update recomputes it
  // then.
  position_ = int32_t(target);
  if (window_)
    window_->invalidate(false);
}

void WaterfallPane::onScroll(int code) {
  switch (code) {
    case SB_LINEUP:
      scrollBy(-40);
      break;
    case SB_LINEDOWN:
      scrollBy(40);
      break;
    case SB_PAGEUP:
      scrollBy(-page_);
      break;
    case SB_PAGEDOWN:
      scrollBy(page_);
      break;
    case SB_THUMBTRACK:
      // The track position is absolute, so it is turned into a difference. The later message for
      // the released thumb needs no case, as the view is already there.
      scrollBy(window_->getVScrollTrackPos() - position_);
      break;
    case SB_TOP:
      scrollBy(-position_);
      break;
    case SB_BOTTOM:
      scrollBy(maximum_ - page_ - position_);
      break;
    default:
      break;
  }
}

void WaterfallPane::pointAt(Point p) {
  WaterfallDrawer::FrequencyTime const at = drawer_->pointAt(p.x, p.y);
  if (at == hovered_)
    return;
  hovered_ = at;
  // A listener may drop the last other reference to the pane while the event fires. The event
  // carries no data; listeners read hovered().
  ref_ptr<WaterfallPane> hold = this;
  hover_->fire(nullptr);
}

bool WaterfallPane::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_PAINT: {
      ref_ptr<WaterfallPane> hold = this;
      // Has to precede the painting, which uses the origin set here.
      update();
      paintDrawerInto(window_, drawer_);
      POINT cursor{};
      // The picture can move under a resting pointer, so the value is looked up again after each
      // paint.
      if (GetCursorPos(&cursor)) {
        Point const p = window_->screenToClient(Point{cursor.x, cursor.y});
        pointAt(p);
      }
      break;
    }
    case WM_VSCROLL:
      // A non-zero lParam names a separate scroll bar control, not the window's own bar.
      if (lParam != 0)
        return false;
      onScroll(LOWORD(wParam));
      break;
    case WM_MOUSEMOVE: {
      Point const p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      Rect const client = window_->getClientRect();
      bool const inside = client.contains(p);
      if (inside != tracking_) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = inside ? TME_LEAVE : TME_LEAVE | TME_CANCEL;
        track.hwndTrack = window_->getHandle();
        // If the request fails, tracking_ stays false and the next move inside tries again.
        tracking_ = TrackMouseEvent(&track) && inside;
      }
      pointAt(p);
      break;
    }
    case WM_MOUSELEAVE:
      // Windows ends the tracking when it sends this message, so the next move inside has to ask
      // anew.
      tracking_ = false;
      return false;
    case WM_MOUSEWHEEL:
      // One wheel notch is 120, which makes 20 rows; turning the wheel forward goes back in time.
      scrollBy(GET_WHEEL_DELTA_WPARAM(wParam) / -6);
      break;
    case WM_LBUTTONDOWN:
      // Wheel messages go to the window with the focus.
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

DensityPane::DensityPane(Session* session, IBase* parent)
    : drawer_(new WindowDrawer<DensityDrawer>(session)) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
  drawer_->window = window_;
}

Point DensityPane::getPreferredSize(int widthHint, int heightHint) {
  return Point{widthHint > 100 ? widthHint : 100, heightHint > 100 ? heightHint : 100};
}

// There is no scrolling here: the shown range is set from outside, by DensityToolbar::tick.
bool DensityPane::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  switch (msg) {
    case WM_PAINT:
      paintDrawerInto(window_, drawer_);
      break;
    case WM_LBUTTONDOWN:
      window_->setFocus();
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}
