// GroupBox: header geometry, layout, preferred size, painting and the header buttons.
#include "gui/control/GroupBox.h"

#include "gui/draw/GdiObjects.h"
#include "gui/layout/Pane.h"
#include "gui/window/WindowClasses.h"

namespace {

// Draws a titled frame around one child window and runs small push buttons on its title line.
// Layout, painting, hit testing and the preferred size build on headerSize, so a change there
// moves all four. Layout and measuring store the header widget's size, which painting reads, so
// one of them must run before a paint that shows the widget. A press goes through buttonAt into
// hot_ and pressed_, and a release over the same button hands its listener a counted event.
constexpr int groupBoxButtonSize = 12;
constexpr int groupBoxButtonStep = 14;
// Caps the preferred size; a height hint from here up counts as unbounded.
constexpr int groupBoxLargestSize = 16384;

int groupBoxAtMost(int value, int limit) {
  return value < limit ? value : limit;
}

int groupBoxAtLeast(int value, int limit) {
  return value > limit ? value : limit;
}

}  // namespace

GroupBoxButtonEvent::GroupBoxButtonEvent(GroupBox* box, int index) : box(box), index(index) {}

GroupBox::GroupBox(IBase* parent, string const& title) : title_(title) {
  // Clipping the children keeps paint's background fill off the windows inside, and
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach them.
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                               false, true);
}

void* GroupBox::getInterface(uint32_t id) {
  if (id == ILabel::id)
    return static_cast<ILabel*>(this);
  if (id == IGroupBox::id)
    return static_cast<IGroupBox*>(this);
  if (id == ILabelAlign::id)
    return childAlign_ ? static_cast<ILabelAlign*>(this) : nullptr;
  return Control::getInterface(id);
}

void GroupBox::setMargins(int left, int top, int right, int bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
}

void GroupBox::setTextColor(Color color) {
  titleColor_ = color;
  if (window_)
    window_->invalidate(true);
}

void GroupBox::addHeaderButton(Icon* icon, EventListener* listener) {
  buttons_.push_back(HeaderButton{icon, listener, true});
}

// Disabling hides the button, and the enabled ones after it move 14 pixels right to close the gap,
// hence the repaint.
void GroupBox::setHeaderButtonEnabled(int index, bool on) {
  if (index < 0 || unsigned(index) >= buttons_.size())
    return;
  buttons_[unsigned(index)].enabled = on;
  if (window_)
    window_->invalidate(true);
}

void GroupBox::setHeaderWidget(IBase* widget) {
  IWindow* window = windowOf(widget);
  if (window)
    headerWidget_ = window;
}

void GroupBox::setChild(IBase* child) {
  IWindow* window = windowOf(child);
  if (!window)
    return;
  child_ = window;
  // childAlign_ is a plain pointer into the child object, so this reference must be held as long
  // as that pointer is used.
  childObject_ = child;
  childAlign_ = labelAlignOf(child);
}

void GroupBox::setTitle(string const& title) {
  title_ = title;
  if (window_)
    window_->invalidate(true);
}

int GroupBox::getLabelWidth() {
  return childAlign_ ? childAlign_->getLabelWidth() + marginLeft_ + 2 : 0;
}

// Inverse of getLabelWidth: with a left margin of 6, a child column of 80 is reported as 88, and
// setting 88 gives the child 80 again.
void GroupBox::setLabelWidth(int width) {
  if (!childAlign_)
    return;
  childAlign_->setLabelWidth(groupBoxAtLeast(width - marginLeft_ - 2, 0));
}

Point GroupBox::headerSize() const {
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return Point{};
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  int width = dc->getTextExtent(" " + title_ + " ").x + 8;
  for (HeaderButton const& button : buttons_)
    if (button.enabled)
      width += groupBoxButtonStep;
  // The minimum of 12 leaves room for a button: the line then lies at 6, and the button, starting
  // 6 above it, at 0.
  return Point{width, groupBoxAtLeast(metrics.tmHeight, 12)};
}

bool GroupBox::headerWidgetShown() const {
  return headerWidget_ && child_ && child_->hasVisibleStyle();
}

Rect GroupBox::frameRect() const {
  Rect r = window_->getClientRect();
  int header = headerSize().y;
  int widget = headerWidgetShown() ? widgetHeight_ : 0;
  // The line runs through the middle of the taller part: a title of 13 and a widget of 17 put it
  // at 8.
  r.top += groupBoxAtLeast(header, widget) / 2;
  return r;
}

Rect GroupBox::headerButtonRect(int index) const {
  if (!window_)
    return Rect();
  int before = 0;
  for (int i = 0; i < index && unsigned(i) < buttons_.size(); ++i)
    if (buttons_[unsigned(i)].enabled)
      ++before;
  Rect frame = frameRect();
  // Buttons run from right to left: with a right edge of 200 and one enabled button before this
  // one, x is 200 - 21 - 14 = 165.
  int x = frame.right - 21 - groupBoxButtonStep * before;
  int y = frame.top - 6;
  return Rect(x, y, x + groupBoxButtonSize, y + groupBoxButtonSize);
}

int GroupBox::buttonAt(Point p) const {
  // A disabled button has the same rectangle as the next enabled one, so without the check it
  // would take that one's clicks.
  for (unsigned i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].enabled && headerButtonRect(int(i)).contains(p))
      return int(i);
  return -1;
}

void GroupBox::layout() {
  // Its own visibility: a box laid out inside a frame that is not shown yet places its child.
  if (!window_ || !window_->hasVisibleStyle())
    return;
  Point header = headerSize();
  if (headerWidget_) {
    // The widget follows the child's visibility, so the child must be shown or hidden before this
    // runs.
    bool shown = headerWidgetShown();
    headerWidget_->show(shown);
    if (shown) {
      Point size = headerWidget_->getPreferredSize(0, 0);
      widgetWidth_ = size.x;
      widgetHeight_ = size.y;
      header.x += size.x + 3;
      header.y = groupBoxAtLeast(header.y, size.y);
      headerWidget_->setRect(
          nullptr, Rect(8, (header.y - size.y) / 2, 8 + size.x, (header.y - size.y) / 2 + size.y), 0);
    }
  }
  if (child_) {
    Rect client = window_->getClientRect();
    int top = header.y + marginTop_;
    // With a client height of 100, a header of 13 and margins of 6 and 5, the child starts at 19
    // and is 76 high.
    int height = groupBoxAtLeast(client.height() - (marginTop_ + marginBottom_ + header.y), 0);
    child_->setRect(nullptr, Rect(0, top, groupBoxAtLeast(client.width(), 0), top + height), 0);
  }
}

Point GroupBox::getPreferredSize(int widthHint, int heightHint) {
  if (!window_)
    return Point{};
  Point plain = headerSize();
  Point header = plain;
  if (headerWidgetShown()) {
    Point size = headerWidget_->getPreferredSize(0, 0);
    widgetWidth_ = size.x;
    widgetHeight_ = size.y;
    header.x += size.x + 3;
    header.y = groupBoxAtLeast(header.y, size.y);
  }
  int overhead = marginTop_ + marginBottom_ + header.y;
  int reduced = heightHint;
  // Only a real bound is reduced: 0 and the unbounded size pass to the child as they are.
  if (heightHint >= 1 && heightHint < groupBoxLargestSize)
    reduced = groupBoxAtLeast(heightHint - overhead, 0);
  if (child_ && child_->hasVisibleStyle()) {
    // With an overhead of 24, a hint of 200 asks the child about 176; if it answers 150, the box
    // wants 174.
    Point child = child_->getPreferredSize(widthHint, reduced);
    if (child.y != 0) {
      int width = groupBoxAtMost(groupBoxAtLeast(child.x, header.x), groupBoxLargestSize);
      int height = groupBoxAtMost(groupBoxAtLeast(child.y + overhead, header.y), groupBoxLargestSize);
      return Point{groupBoxAtLeast(width, widthHint), height};
    }
  }
  return Point{groupBoxAtLeast(plain.x + 8, widthHint), groupBoxAtLeast(plain.y, reduced)};
}

void GroupBox::paint(DC* dc, Rect const& client) {
  fillWithColor(dc, client, Color(COLOR_BTNFACE));
  Rect frame = frameRect();
  dc->drawEdge(frame, EDGE_ETCHED, BF_TOP);
  dc->selectFont(getDefaultFont());
  // The opaque text background blots out the etched line behind the title.
  dc->setBkMode(OPAQUE);
  dc->setBkColor(Color(COLOR_BTNFACE));
  dc->setTextColor(titleColor_);
  int x = 6;
  if (headerWidgetShown()) {
    x = widgetWidth_ + 9;
    // Wipes the line behind the widget: a width of 60 clears 6 to 69, where the title then starts.
    fillWithColor(dc, Rect(6, frame.top, 6 + widgetWidth_ + 3, frame.top + 2), Color(COLOR_BTNFACE));
  }
  dc->textOut(x, -1, " " + title_ + " ");
  for (unsigned i = 0; i < buttons_.size(); ++i) {
    HeaderButton const& button = buttons_[i];
    if (!button.enabled)
      continue;
    Rect r = headerButtonRect(int(i));
    fillWithColor(dc, r, Color(COLOR_BTNFACE));
    bool down = hot_ == int(i) && pressed_;
    dc->drawEdge(r, down ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_RECT);
    dc->drawIcon(r.left, r.top, button.icon, 0);
  }
}

bool GroupBox::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_LBUTTONDOWN: {
      int button = buttonAt(point);
      if (button >= 0) {
        hot_ = button;
        pressed_ = true;
        // Capture brings the moves and the release here even when the pointer has left the window.
        window_->setCapture();
        window_->invalidate(true);
      }
      break;
    }
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && hot_ >= 0) {
        // hot_ stays on the button first pressed; only pressed_ follows the pointer, so dragging
        // off and back lifts and lowers it.
        bool now = headerButtonRect(hot_).contains(point);
        if (now != pressed_) {
          pressed_ = now;
          window_->invalidate(true);
        }
      }
      break;
    case WM_LBUTTONUP: {
      window_->releaseCapture();
      window_->invalidate(true);
      // The press is cleared before the listener runs, so a repaint during the call finds no
      // button held.
      pressed_ = false;
      int hot = hot_;
      hot_ = -1;
      if (hot >= 0 && unsigned(hot) < buttons_.size() && headerButtonRect(hot).contains(point)) {
        // The listener may drop the box: the event holds it to the end.
        ref_ptr<EventListener> listener = buttons_[unsigned(hot)].listener;
        GroupBoxButtonEvent event(this, hot);
        if (listener)
          listener->onEvent(&event);
      }
      break;
    }
    case WM_PAINT:
      paintBuffered(window_, [this](DC* dc, Rect const& client) { paint(dc, client); });
      break;
    default:
      return false;
  }
  *result = 0;
  // The event has let go of the box by now and the box may be gone, so no member may be read here.
  return true;
}

GroupBox* createGroupBox(IBase* parent, string const& title) {
  return controlOrNull(new GroupBox(parent, title));
}
