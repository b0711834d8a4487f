// The drawer panes: painting, the pointer and the focus.
#include "gui/chart/DrawerPanes.h"

#include <algorithm>

#include "gui/draw/DC.h"
#include "gui/window/WindowClasses.h"
#include "platform/WinInput.h"
#include "platform/WinResource.h"

// Paints drawers into child windows and answers those windows' messages. A change in a drawer only
// invalidates its window; the WM_PAINT that follows comes here and draws at the current client
// size, or does nothing without a window or paint DC. DrawerPane hears of changes through a
// subscription, while a ListDrawerPane lends its window to its drawer, which invalidates it
// directly, so that pointer must be cleared before the window goes.
void paintDrawerInto(IWindow* window, Drawer* drawer) {
  ref_ptr<DC> dc = window ? createPaintDC(window) : nullptr;
  if (!dc)
    return;
  Rect const client = window->getClientRect();
  drawer->paint(dc->getHandle(), Point{client.right - client.left, client.bottom - client.top});
}

DrawerPane::DrawerPane(IBase* parent, Drawer* drawer) : drawer_(drawer) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
  changed_ = subscribe(drawer_->changedEvent(), makeListener(this, &DrawerPane::onChanged));
}

DrawerPane::~DrawerPane() {
  changed_ = nullptr;
}

void DrawerPane::onChanged(IEvent*) {
  if (window_)
    window_->invalidate(false);
}

Point DrawerPane::getPreferredSize(int widthHint, int heightHint) {
  return Point{widthHint > 100 ? widthHint : 100, heightHint > 100 ? heightHint : 100};
}

bool DrawerPane::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_PAINT:
      paintDrawerInto(window_, drawer_);
      break;
    case WM_MOUSEMOVE:
      // The pane takes any drawer, but only a chart drawer has a cursor to move.
      if (auto* chart = dynamic_cast<ChartDrawer*>(drawer_.get()))
        chart->setCursor(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    // These are claimed without any action, so they get no default handling; an unclaimed wheel
    // message would go on to the parent window.
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

template <class D>
ListDrawerPane<D>::ListDrawerPane(Session* session, IBase* parent, DWORD extraStyle)
    : drawer_(new WindowDrawer<D>(session)), arrow_(LoadCursorW(nullptr, IDC_ARROW)) {
  window_ =
      createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | extraStyle, 0, false, true);
  // The drawer exists before the window does; until this assignment its onChange finds null and
  // skips the repaint.
  drawer_->window = window_;
}

template <class D>
bool ListDrawerPane<D>::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  switch (msg) {
    case WM_PAINT:
      paintDrawerInto(window_, drawer_);
      break;
    case WM_LBUTTONDOWN:
      window_->setFocus();
      break;
    case WM_MOUSEMOVE:
      if (GetCursor() != arrow_)
        SetCursor(arrow_);
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

// The template's member bodies are in this source file, so each drawer type in use must be
// instantiated here for other files to link.
template class ListDrawerPane<PieDrawer>;

// With a line height of 16, three slices, a widest text of 90 and a caption, the legend takes 40 +
// 90 + 10 = 140 by 48 + 20 = 68. The width is 16 + 140 + 16 + 128 = 300 and the height 16 + (16 +
// 128 + 24) = 184.
Point PiePane::getPreferredSize(int widthHint, int heightHint) {
  Point size = ListDrawerPane::getPreferredSize(widthHint, heightHint);
  ChartLook const l = drawer_->look();
  if (!l.font)
    return size;
  // The drawing's own measures: margins of half a line, legend swatches of 2.5 lines with gaps
  // of a third, a pie of at most 4 lines' radius inside a further half-line margin.
  int const fh = int(l.font->getHeight()), g = fh / 3, swatch = fh * 5 / 2, disc = 8 * fh;
  // Brings the slices up to date before they are measured below.
  drawer_->updateSlices();
  int widest = 0, count = 0;
  for (auto const& [key, slice] : drawer_->slices()) {
    // The suffix reserves room for a value of four digits after the name.
    widest = std::max(widest, int(l.font->getTextWidth(key + " - 0000")));
    ++count;
  }
  int const legendWidth = count ? swatch + widest + 2 * g : 0;
  int const legendHeight = count ? count * fh + (count + 1) * g : 0;
  int const caption = drawer_->caption().empty() ? 0 : fh * 3 / 2;
  int const width = fh + legendWidth + fh + disc;
  int const height = fh + std::max(legendHeight, fh + disc + caption);
  return Point{std::max(size.x, width), std::max(size.y, height)};
}
template class ListDrawerPane<BarDrawer>;
