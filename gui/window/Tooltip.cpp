// Tooltips: the shared state, the tooltip window and the loop's filter.
#include "gui/window/Tooltip.h"

#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/WindowClasses.h"
#include "runtime/Ostream.h"

namespace {

// Shows a text popup once the mouse has rested for hoverMs, and takes it down on later input. The
// filter drops the pending timer on key, button, wheel and move messages, and a move with no
// button held arms a new one for the window it was sent to. When the timer fires,
// showTooltipAtCursor checks that this window is still under the cursor, then asks its widget and
// the ancestors for a tooltip. Both work on the one TooltipState, whose shown reference lasts
// until hideTooltip destroys that window.
constexpr uint32_t hoverMs = 1000;
constexpr int wrapWidth = 600;
constexpr int padding = 3;

bool concernsTooltips(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

}  // namespace

TooltipState& tooltipState() {
  // Never destroyed: a tooltip may still be shown while the program ends.
  static auto* state = new TooltipState;
  return *state;
}

TooltipWindow::TooltipWindow(IBase* parent, string const& text) : text_(text) {
  window_ =
      createCanvasWindow(parent, this, WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, WS_EX_TOOLWINDOW, false, true);
  if (!window_)
    cout << "ERROR: could not create tooltip window" << endl;
}

void* TooltipWindow::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

void TooltipWindow::setText(string const& text) {
  // Given the tooltip's own getText, the copy is skipped, but the resize and repaint still run.
  if (&text != &text_)
    text_ = text;
  if (!window_ || !window_->getHandle())
    return;
  Point size = getPreferredSize(-1, -1);
  SetWindowPos(window_->getHandle(), HWND_TOP, 0, 0, size.x, size.y,
               SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  window_->invalidate(false);
}

Point TooltipWindow::getPreferredSize(int, int) {
  if (!window_)
    return Point{};
  ref_ptr<DC> dc = createWindowDC(window_);
  if (!dc)
    return Point{};
  dc->selectFont(getDefaultFont());
  Point text = dc->measureWrappedText(text_, wrapWidth);
  // A text measured at 100 by 16 needs a client area of 106 by 22, which is then converted to the
  // size of the whole window.
  return window_->clientToWindowSize(Point{text.x + 2 * padding, text.y + 2 * padding});
}

void TooltipWindow::paint(DC* dc) {
  Rect client = window_->getClientRect();
  ref_ptr<Brush> ground = createSolidBrush(Color(COLOR_INFOBK));
  dc->fillRect(client, ground);
  dc->setBkColor(Color(COLOR_INFOBK));
  dc->setTextColor(Color(COLOR_INFOTEXT));
  dc->selectFont(getDefaultFont());
  client.shrink(Rect(padding, padding, padding, padding));
  dc->drawText(client, text_, DT_WORDBREAK | DT_NOPREFIX);
}

bool TooltipWindow::onMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
  if (!window_)
    return false;
  if (msg == WM_PAINT) {
    if (ref_ptr<DC> dc = createPaintDC(window_))
      paint(dc);
    *result = 0;
    return true;
  }
  if (msg == WM_PRINTCLIENT) {
    ref_ptr<DC> dc = wrapDC(window_, reinterpret_cast<HDC>(wParam));
    paint(dc);
    // The wrapper gives nothing back: the font goes back by hand.
    dc->restoreObjects();
    *result = 0;
    return true;
  }
  return false;
}

IWindow* createTooltipWindow(string const& text) {
  ref_ptr<TooltipWindow> tooltip = new TooltipWindow(nullptr, text);
  IWindow* window = tooltip->getWindow();
  // Counted for the caller, as getTooltip answers are.
  if (window)
    window->addRef();
  return window;
}

void hideTooltip() {
  TooltipState& state = tooltipState();
  if (!state.shown)
    return;
  // Moved to a local first: the state is already empty if destroying the window leads back here,
  // and the window stays referenced during the call.
  ref_ptr<IWindow> shown = std::move(state.shown);
  state.shown = nullptr;
  shown->destroy();
}

bool tooltipMessageFilter(MSG* msg) {
  TranslateMessage(msg);
  if (!concernsTooltips(msg->message))
    return false;
  TooltipState& state = tooltipState();
  // Cancelled before the cases are told apart, so the rest is timed from the latest move.
  state.hoverTimer = nullptr;
  bool consumed = false;
  if (msg->message == WM_MOUSEMOVE) {
    // Windows also sends WM_MOUSEMOVE when the cursor has not moved, for instance after a window
    // appears; such a message must not hide the tooltip just shown.
    if (state.shown && Point{msg->pt.x, msg->pt.y} == state.shownAt)
      return false;
    if (!(msg->wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
      if (state.shown && msg->hwnd == state.shown->getHandle()) {
        // With no armed window and no timer, the tooltip is hidden below and is not brought back
        // until the mouse moves over another window.
        state.armedWindow = nullptr;
        consumed = true;
      } else {
        state.armedWindow = msg->hwnd;
        state.hoverTimer = new Timer(hoverMs, [] { showTooltipAtCursor(); });
      }
    }
  }
  hideTooltip();
  return consumed;
}

void showTooltipAtCursor() {
  TooltipState& state = tooltipState();
  state.hoverTimer = nullptr;
  if (GetCapture())
    return;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  Point p{cursor.x, cursor.y};
  HWND under = WindowFromPoint(cursor);
  // The window under the cursor may have changed since the timer was armed, without a mouse move
  // arriving here.
  if (!under || under != state.armedWindow)
    return;
  ref_ptr<IWindow> found;
  for (ref_ptr<IWindow> w = windowFromHandle(under); w;) {
    if (!w->getHandle())
      break;
    // getTooltip answers a counted window: this reference takes it over.
    IWindow* made = w->getTooltip(w->screenToClient(p));
    if (made) {
      found = made;
      made->release();
      break;
    }
    // The top-level widget is the last one asked, so the search does not go on into the window
    // that owns it.
    if (w->isTopLevel())
      break;
    w = w->getParent();
  }
  if (!found)
    return;
  hideTooltip();
  state.shown = found;
  state.shownAt = p;
  Point size = found->getPreferredSize(-1, -1);
  HCURSOR ibeam = LoadCursorW(nullptr, IDC_IBEAM);
  // With the cursor at (100, 200) the tooltip starts at (103, 216), or at (99, 204) under the text
  // cursor.
  Point corner = GetCursor() == ibeam ? Point{p.x - 1, p.y + 4} : Point{p.x + 3, p.y + 16};
  Rect r(corner, size);
  clampToMonitor(r, 5);
  SetWindowPos(found->getHandle(), HWND_TOP, r.left, r.top, r.width(), r.height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
}
