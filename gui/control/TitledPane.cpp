// TitledPane: layout, preferred size, painting and the title click.
#include "gui/control/TitledPane.h"

#include <algorithm>

#include "gui/control/SenderEvent.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"

namespace {

// Frames one child window under a title drawn on an etched line, and reports clicks on that title
// through an event. headerSize measures the title strip; layout, getPreferredSize and the mouse
// handling all take its height, so the child starts where the clickable strip ends. setChild keeps
// the child together with its label alignment interface, which getInterface and the label width
// calls depend on. A press on the strip sets pressed_ and captures the mouse, and the release
// undoes both before the event fires.
constexpr int titledPaneLargestPaneSize = 16384;

int titledPaneAtLeastOf(int value, int limit) {
  return value > limit ? value : limit;
}

}  // namespace

TitledPane::TitledPane(IBase* parent, string const& title) : title_(title), clicked_(new Dependee) {
  // WS_CLIPCHILDREN keeps the pane's painting off the child, and WS_EX_CONTROLPARENT lets dialog
  // keyboard navigation reach inside it.
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                               false, true);
}

void* TitledPane::getInterface(uint32_t id) {
  if (id == ILabelAlign::id)
    return childAlign_ ? static_cast<ILabelAlign*>(this) : nullptr;
  return Control::getInterface(id);
}

void TitledPane::setImage(Icon* image) {
  image_ = image;
  if (window_)
    window_->invalidate(true);
}

void TitledPane::setChild(IWindow* child) {
  // child_ holds a reference but childAlign_ is a plain pointer obtained from the same child, so
  // the two must change together.
  child_ = child;
  childAlign_ = labelAlignOf(child);
}

int TitledPane::getLabelWidth() {
  return childAlign_ ? childAlign_->getLabelWidth() : 0;
}

void TitledPane::setLabelWidth(int width) {
  if (childAlign_)
    childAlign_->setLabelWidth(width);
}

Point TitledPane::headerSize() const {
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return Point{};
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  return Point{dc->getTextExtent(" " + title_ + " ").x + 8, metrics.tmHeight};
}

void TitledPane::layout() {
  // Its own visibility: a pane laid out inside a frame that is not shown yet places its child.
  if (!window_ || !window_->hasVisibleStyle() || !child_)
    return;
  Rect client = window_->getClientRect();
  int header = headerSize().y;
  // With a 200 by 100 client and a header of 16 the child gets (0, 16, 200, 100). A client only 10
  // high gives it zero height, not a negative one.
  child_->setRect(
      nullptr, Rect(0, header, client.width(), header + titledPaneAtLeastOf(client.height() - header, 0)), 0);
}

Point TitledPane::getPreferredSize(int widthHint, int heightHint) {
  if (!window_)
    return Point{};
  Point header = headerSize();
  // Only hints from 1 to 16383 count as a real height to take the header from: 100 becomes 84 with
  // a header of 16, and 10 becomes 0. Other values reach the child unchanged.
  int reduced = heightHint;
  if (heightHint >= 1 && heightHint < titledPaneLargestPaneSize)
    reduced = titledPaneAtLeastOf(heightHint - header.y, 0);
  if (child_ && child_->hasVisibleStyle()) {
    Point child = child_->getPreferredSize(widthHint, reduced);
    if (child.y != 0) {
      int width = std::min(titledPaneAtLeastOf(child.x, header.x), titledPaneLargestPaneSize);
      int height = std::min(titledPaneAtLeastOf(child.y + header.y, header.y), titledPaneLargestPaneSize);
      return Point{titledPaneAtLeastOf(width, widthHint), height};
    }
  }
  return Point{titledPaneAtLeastOf(header.x + 8, widthHint), titledPaneAtLeastOf(header.y, reduced)};
}

void TitledPane::paint(DC* dc, Rect const& client) {
  fillWithColor(dc, client, Color(COLOR_BTNFACE));
  dc->selectFont(getDefaultFont());
  TEXTMETRICW metrics{};
  dc->getTextMetrics(&metrics);
  // The line runs through the middle of the ascent without its internal leading: an ascent of 13
  // with a leading of 3 gives 3 + 5 - 1 = 7.
  int lineY = metrics.tmInternalLeading + (metrics.tmAscent - metrics.tmInternalLeading) / 2 - 1;
  Rect line = client;
  line.top = lineY;
  dc->drawEdge(line, EDGE_ETCHED, BF_TOP);
  int x = 6;
  if (image_) {
    fillWithColor(dc, Rect(5, lineY, 16, lineY + 2), Color(COLOR_BTNFACE));
    dc->drawIcon(6, lineY - 2, image_, 16);
    x = 22;
  }
  if (!title_.empty()) {
    // The opaque background wipes the etched line behind the text, and the added blanks leave a
    // gap at both ends.
    dc->setBkMode(OPAQUE);
    dc->setBkColor(Color(COLOR_BTNFACE));
    dc->setTextColor(Color::fromColorRef(0));
    dc->textOut(x, 0, " " + title_ + " ");
  }
}

bool TitledPane::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  if (!window_)
    return false;
  Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  Rect strip = window_->getClientRect();
  switch (msg) {
    case WM_LBUTTONDOWN:
      strip.bottom = strip.top + headerSize().y;
      if (!strip.contains(point))
        return false;
      pressed_ = true;
      // With the capture the release arrives even when the mouse has left the pane, so pressed_
      // cannot stay set.
      window_->setCapture();
      break;
    case WM_LBUTTONUP:
      if (!pressed_)
        return false;
      pressed_ = false;
      window_->releaseCapture();
      strip.bottom = strip.top + headerSize().y;
      if (strip.contains(point)) {
        SenderEvent event(this);
        // A listener may drop the pane, so a local reference keeps the source alive until fire
        // returns; no member is used after it.
        ref_ptr<Dependee> source = clicked_;
        source->fire(&event);
      }
      break;
    case WM_PAINT:
      paintBuffered(window_, [this](DC* dc, Rect const& client) { paint(dc, client); });
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

TitledPane* createTitledPane(IBase* parent, string const& title) {
  return controlOrNull(new TitledPane(parent, title));
}
