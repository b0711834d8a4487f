// StatusBar: fields, painting, hit tests and tooltips.
#include "gui/control/StatusBar.h"

#include <algorithm>

#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowEvent.h"

void* StatusBar::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool StatusBar::create(IBase* parent) {
  // The double-click class: without it the system sends no WM_LBUTTONDBLCLK and a field's
  // listener was never told.
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, true, true);
  return window_;
}

StatusBar* createStatusBar(IBase* parent) {
  auto* bar = new StatusBar;
  if (bar->create(parent))
    return bar;
  // Takes and drops a reference, which frees the bar that got no window.
  ref_ptr<StatusBar> drop = bar;
  return nullptr;
}

// The pointer goes into items_ and holds only until fields are added, removed or cleared, so don't
// keep it across a call that may do so.
StatusBarItem* StatusBar::find(int id) {
  for (StatusBarItem& item : items_)
    if (item.id == id)
      return &item;
  return nullptr;
}

void StatusBar::repaint() {
  if (window_)
    window_->invalidate(false);
}

void StatusBar::addItem(int id) {
  removeItem(id);
  StatusBarItem item;
  item.id = id;
  items_.push_back(std::move(item));
  repaint();
}

void StatusBar::addProgressItem(int id, uint32_t maximum) {
  removeItem(id);
  StatusBarItem item;
  item.id = id;
  item.progress = true;
  item.maximum = maximum;
  items_.push_back(std::move(item));
  repaint();
}

void StatusBar::removeItem(int id) {
  for (unsigned i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) {
      items_.erase(items_.begin() + i);
      repaint();
      // Stopping at the first match is enough: both add methods remove the id first, so no two
      // fields share one.
      return;
    }
}

void StatusBar::clear() {
  items_.clear();
  repaint();
}

int StatusBar::charWidth() {
  if (!window_)
    return 0;
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return 0;
  // The font onPaint selects as well; with another one, hit tests and tooltips would not match the
  // painted fields.
  dc->selectFont(getDefaultFont());
  return dc->getTextExtent("W").x;
}

int StatusBar::getWidthInChars() {
  int cw = charWidth();
  // A width of 0 means that there is no window or no DC, so this test guards both the division and
  // the use of window_. A client 803 wide with a "W" of 10 gives 80.
  return cw > 0 ? window_->getClientRect().width() / cw : 0;
}

// The setters repaint only on a change: the main window sets its fields on every tick of its
// poll, and a bar repainted ten times a second while nothing changes costs for nothing.
void StatusBar::setText(int id, string const& text) {
  setField(id, &StatusBarItem::text, text);
}

void StatusBar::setValue(int id, uint32_t value) {
  setField(id, &StatusBarItem::value, value);
}

void StatusBar::setTextColor(int id, Color color) {
  setField(id, &StatusBarItem::textColor, color);
}

void StatusBar::setWidth(int id, int widthInChars) {
  setField(id, &StatusBarItem::widthInChars, widthInChars);
}

void StatusBar::setListener(int id, EventListener* listener) {
  // No repaint, since a listener changes nothing that is drawn.
  if (StatusBarItem* item = find(id))
    item->listener = listener;
}

void StatusBar::removeListener(int id, EventListener* listener) {
  StatusBarItem* item = find(id);
  if (item && item->listener.get() == listener)
    item->listener = nullptr;
}

Point StatusBar::getPreferredSize(int widthHint, int) {
  int height = 0;
  if (window_)
    if (ref_ptr<DC> dc = createWindowDC(window_)) {
      dc->selectFont(getDefaultFont());
      height = dc->getTextExtent("W").y;
    }
  // The text is painted 3 pixels from the top, so the 6 extra pixels leave 3 above and 3 below it.
  return Point{widthHint, height + 6};
}

vector<Rect> StatusBar::itemRects(int cw) const {
  vector<Rect> rects;
  Point size = window_ ? window_->getClientRect().size() : Point{};
  int x = 0;
  for (unsigned i = 0; i < items_.size(); ++i) {
    // With "W" 10 wide and two fields of 6 characters in a client 200 wide, the first spans 1 to 1
    // + 60 + 4 = 65. The next x is 0 + 64 + 2 = 66, so the second starts at 67 and, being the
    // last, is stretched to 199.
    Rect r(x + 1, 1, x + 1 + cw * items_[i].widthInChars + 4, size.y - 1);
    if (i + 1 == items_.size())
      r.right = size.x - 1;
    rects.push_back(r);
    x += r.width() + 2;
  }
  return rects;
}

Rect StatusBar::itemRect(int id) {
  vector<Rect> rects = itemRects(charWidth());
  for (unsigned i = 0; i < items_.size(); ++i)
    if (items_[i].id == id)
      return rects[i];
  return Rect();
}

// In 64 bits, with the value held to the maximum: in 32 bits large byte counts wrapped around
// to a wrong fill, and a value past the maximum drew outside the field.
int StatusBar::progressWidth(int width, uint32_t value, uint32_t maximum) {
  if (width <= 0 || value == 0 || maximum == 0)
    return 0;
  // A width of 100 with a value of 3,000,000,000 out of 4,000,000,000 gives 75, although the
  // product on the way needs more than 32 bits.
  uint64_t held = std::min(value, maximum);
  return int(uint64_t(width) * held / maximum);
}

void StatusBar::onPaint() {
  ref_ptr<DC> paint = createPaintDC(window_);
  if (!paint)
    return;
  Rect client = Rect::fromSize(window_->getClientRect().size());
  // Declared after the paint DC and so released before it, while the paint DC is still there to
  // draw on.
  ref_ptr<DC> dc = createBitmapDC(paint, client);
  if (!dc)
    return;
  ref_ptr<Brush> face = createSolidBrush(Color(COLOR_BTNFACE));
  dc->fillRect(client, face);
  dc->selectFont(getDefaultFont());
  dc->setBkMode(TRANSPARENT);
  int cw = dc->getTextExtent("W").x;
  vector<Rect> rects = itemRects(cw);
  ref_ptr<Brush> grey;
  for (unsigned i = 0; i < items_.size(); ++i) {
    StatusBarItem const& item = items_[i];
    Rect r = rects[i];
    dc->drawEdge(r, BDR_SUNKENOUTER, BF_RECT);
    if (item.progress) {
      int fill = progressWidth(r.width(), item.value, item.maximum);
      if (fill > 0) {
        // Made for the first field that has a fill and used again for the later ones; a bar
        // without progress makes none.
        if (!grey)
          grey = createSolidBrush(Color::rgb(160, 160, 160));
        // Drawn before the text so that the text stays readable over it, and one pixel short at
        // top and bottom to spare the sunken edge.
        dc->fillRect(Rect(r.left, r.top + 1, r.left + fill, r.bottom - 1), grey);
      }
    }
    dc->setTextColor(item.textColor);
    dc->textOutEllipsized(r.left - 1 + 3, 3, item.text, r.width() - 3);
  }
}

int StatusBar::itemAt(Point p) {
  if (!window_ || !(1 < p.y && p.y < window_->getClientRect().height() - 1))
    return -1;
  int cw = charWidth();
  int x0 = 0;
  for (StatusBarItem const& item : items_) {
    // The right edge as itemRects computes it, written in one step: a field of 6 characters of 10
    // pixels ends at 65, is hit from x = 2 to 64, and the next x0 is 66. The last field is tested
    // by its own width, not the stretched one. Keep this in step with itemRects.
    int end = x0 + cw * item.widthInChars + 5;
    if (x0 + 1 < p.x && p.x < end)
      return item.id;
    x0 = end + 1;
  }
  return -1;
}

IWindow* StatusBar::getTooltip(Point p) {
  if (!window_)
    return nullptr;
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return nullptr;
  dc->selectFont(getDefaultFont());
  vector<Rect> rects = itemRects(dc->getTextExtent("W").x);
  for (unsigned i = 0; i < items_.size(); ++i) {
    // Picks the first field that reaches past the point, so a gap counts to the field after it.
    // With a first field ending at 65, x = 62 is in it and x = 63 already belongs to the second.
    if (p.x >= rects[i].right - 2)
      continue;
    StatusBarItem const& item = items_[i];
    // Measured against the width the text is cut to: the last field is as wide as the room
    // left, and a text that fits there is shown whole without a tooltip.
    if (item.text.empty() || dc->getTextExtent(item.text).x <= rects[i].width() - 3)
      return nullptr;
    return createTooltipWindow(item.text);
  }
  return nullptr;
}

bool StatusBar::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  switch (msg) {
    case WM_PAINT:
      onPaint();
      *result = 0;
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_STATIC;
      return true;
    case WM_LBUTTONDBLCLK: {
      *result = 0;
      int id = itemAt(Point::fromLParam(lParam));
      // The listener is held by a reference of its own during the call, because it may remove the
      // field or replace its listener; the item pointer must not be used after the call.
      if (StatusBarItem* item = id == -1 ? nullptr : find(id))
        if (ref_ptr<EventListener> listener = item->listener) {
          WindowEvent event(window_, WM_LBUTTONDBLCLK, 0);
          listener->onEvent(&event);
        }
      return true;
    }
    default:
      return false;
  }
}
