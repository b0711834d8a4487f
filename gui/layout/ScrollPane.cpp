// ScrollPane: the child's place, the vertical scroll bar, the keys of the bar and the wheel.
#include "gui/layout/ScrollPane.h"

#include "gui/layout/LayoutPass.h"
#include "platform/Win32.h"

namespace {

int scrollBarWidth() {
  return GetSystemMetrics(SM_CXVSCROLL);
}

}  // namespace

void* ScrollPane::getInterface(uint32_t id) {
  if (id == ILabelAlign::id)
    return static_cast<ILabelAlign*>(this);
  if (id == IScrollArea::id)
    return static_cast<IScrollArea*>(this);
  return Pane::getInterface(id);
}

// The first window created inside becomes the content; while it stays, later ones are neither
// measured nor placed.
void ScrollPane::onChildAdded(IWindow* child) {
  if (!content_)
    content_ = child;
}

void ScrollPane::onChildRemoved(IWindow* child) {
  if (child == content_)
    content_ = nullptr;
}

// Passes the content's label column through, so that a form inside the scroll pane can still line
// up with forms outside it.
int ScrollPane::getLabelWidth() {
  ILabelAlign* align = content_ ? labelAlignOf(content_) : nullptr;
  return align ? align->getLabelWidth() : 0;
}

void ScrollPane::setLabelWidth(int width) {
  if (ILabelAlign* align = content_ ? labelAlignOf(content_) : nullptr)
    align->setLabelWidth(width);
}

int ScrollPane::visibleHeight() const {
  return window_ ? window_->getClientRect().height() : 0;
}

Point ScrollPane::getPreferredSize(int widthHint, int heightHint) {
  if (!content_)
    return Point{};
  LayoutPass pass;
  Point whole = preferredSizeOf(content_, widthHint, heightHint);
  // The height offered: the minimum asked for, a concrete size, or none (the natural size).
  int offered = heightHint == 0 ? minimumHeight : isConcreteHint(heightHint) ? heightHint : -1;
  if (offered < 0 || whole.y <= offered)
    return whole;
  // Lower than the child: the pane scrolls, and the bar takes its width beside the child.
  int inner = isConcreteHint(widthHint) ? widthHint - scrollBarWidth() : widthHint;
  // An offer narrower than the bar is raised to 1, because 0 would ask for the minimum instead. An
  // offer of 300 with a bar of 17 asks the child about 283.
  Point narrow = preferredSizeOf(content_, inner < 1 && isConcreteHint(widthHint) ? 1 : inner, heightHint);
  return Point{narrow.x + scrollBarWidth(), offered};
}

void ScrollPane::layout() {
  if (!window_ || !content_)
    return;
  LayoutPass pass;
  Rect client = window_->getClientRect();
  int height = preferredSizeOf(content_, client.width() > 0 ? client.width() : 1, client.height()).y;
  // The content is never lower than the view, so a short child is stretched to fill it.
  contentHeight_ = height > client.height() ? height : client.height();
  // Showing or hiding the bar changes the client area, and the window is laid out again from
  // inside this call; the child is placed once the bar has settled.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // The range is inclusive, hence the 1 taken off. Content of 500 in a view of 300 gives 0 to 499
  // with a page of 300, so the bar stops at 200. When the page covers the whole range, Windows
  // hides the bar.
  info.nMax = contentHeight_ - 1;
  info.nPage = unsigned(client.height() > 0 ? client.height() : 0);
  info.nPos = position_;
  SetScrollInfo(window_->getHandle(), SB_VERT, &info, TRUE);
  // Read again because the bar may have taken or given back width.
  client = window_->getClientRect();
  int most = contentHeight_ - client.height();
  // A view that has grown can leave the old position too far down: 250 becomes 200 when only 200
  // can be scrolled.
  position_ = position_ > most ? (most > 0 ? most : 0) : position_;
  content_->setRect(nullptr, Rect(0, -position_, client.width(), contentHeight_ - position_), 0);
}

// The bar, the wheel and showArea() all move the content through here, so they may pass positions
// outside the range. The lower limit is applied last because the upper one can be negative. An
// unchanged position touches neither the bar nor the child.
void ScrollPane::scrollTo(int position) {
  if (!window_ || !content_)
    return;
  int most = contentHeight_ - visibleHeight();
  if (position > most)
    position = most;
  if (position < 0)
    position = 0;
  if (position == position_)
    return;
  position_ = position;
  window_->setVScrollPos(position_, true);
  Rect client = window_->getClientRect();
  content_->setRect(nullptr, Rect(0, -position_, client.width(), contentHeight_ - position_), 0);
}

// Scrolls just far enough, measuring the area from the top of the view. In a view of 100, an area
// from 50 to 130 scrolls by 30. One from 50 to 250 would need 150, which pushes its top out of
// sight, so it scrolls by 50 and shows the top.
void ScrollPane::showArea(Rect const& screenRect) {
  if (!window_)
    return;
  int top = window_->screenToClient(screenRect.topLeft()).y;
  int bottom = top + screenRect.height();
  int visible = visibleHeight();
  if (top < 0)
    scrollTo(position_ + top);
  else if (bottom > visible)
    scrollTo(position_ + (bottom - visible < top ? bottom - visible : top));
}

bool ScrollPane::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_VSCROLL: {
      int page = visibleHeight();
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          scrollTo(position_ - lineStep);
          break;
        case SB_LINEDOWN:
          scrollTo(position_ + lineStep);
          break;
        case SB_PAGEUP:
          scrollTo(position_ - page);
          break;
        case SB_PAGEDOWN:
          scrollTo(position_ + page);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // The message carries only 16 bits of the thumb's position, so the window is asked for
          // it instead.
          scrollTo(window_ ? window_->getVScrollTrackPos() : position_);
          break;
        case SB_TOP:
          scrollTo(0);
          break;
        case SB_BOTTOM:
          // Past the end on purpose; scrollTo() cuts it to the last position.
          scrollTo(contentHeight_);
          break;
        default:
          break;
      }
      *result = 0;
      return true;
    }
    // Turning the wheel away from the user gives a positive delta, which must lower the position.
    // Multiplying before dividing keeps fine wheel steps: a delta of 40 still moves by one
    // lineStep.
    case WM_MOUSEWHEEL:
      // Three lines a notch, as lists scroll.
      scrollTo(position_ - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * lineStep / WHEEL_DELTA);
      *result = 0;
      return true;
    default:
      return Pane::onMessage(msg, wParam, lParam, result);
  }
}

ScrollPane* createScrollPane(IBase* parent) {
  auto* pane = new ScrollPane;
  return madeOrNull(pane, pane->createIn(parent));
}
