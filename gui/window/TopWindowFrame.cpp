// TopWindow: the frame's window, its messages and full screen.
#include "gui/window/TopWindowFrame.h"

#include "base/RefPtr.h"
#include "gui/draw/Icon.h"
#include "gui/window/Focus.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowProc.h"

namespace {

constexpr char const* frameClass = "zorv_top";

ref_ptr<Icon>& keptIcon() {
  // Kept until the program ends.
  static ref_ptr<Icon> icon;
  return icon;
}

DWORD frameStyle(bool resizable, bool owned) {
  if (!resizable)
    return WS_POPUPWINDOW | WS_DLGFRAME | WS_CLIPCHILDREN;
  if (owned)
    return WS_POPUPWINDOW | WS_DLGFRAME | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  return WS_POPUP | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

}  // namespace

Icon* TopWindow::defaultIcon() {
  return keptIcon();
}

bool TopWindow::create(IBase* owner, string const& title, Icon* icon) {
  DWORD style = frameStyle(resizable_, owner != nullptr);
  DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
  window_ = createWindow(owner, this, frameClass, string(), style, exStyle);
  if (!window_) {
    (void)registerWindowClass(frameClass, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, true, COLOR_BTNFACE + 1,
                              nullptr, 0, 0);
    window_ = createWindow(owner, this, frameClass, string(), style, exStyle);
  }
  if (icon && !keptIcon())
    keptIcon() = icon;
  if (!window_)
    return false;
  window_->setText(title);
  if (Icon* shown = icon ? icon : keptIcon().get())
    window_->setIcon(shown);
  return true;
}

Point TopWindow::getPreferredSize(int widthHint, int heightHint) {
  if (widthHint == -1 && heightHint == -1 && !(defaultSize_ == Point{}))
    return defaultSize_;
  return BorderPane::getPreferredSize(widthHint, heightHint);
}

bool TopWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_ACTIVATE:
      // The control that has the focus as the frame is deactivated gets it back at the next
      // activation: the focus went to the first tab stop instead, so after a message box or a
      // minimise Enter pressed whatever button came first.
      if (LOWORD(wParam) == WA_INACTIVE && window_) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_->getHandle(), focus))
          lastFocus_ = focus;
      }
      return hook_ && hook_(msg, wParam, lParam, result);
    case WM_SETFOCUS:
      if (HWND saved = lastFocus_; saved && window_) {
        lastFocus_ = nullptr;
        // Consumed: the frame's focus listeners would pass the focus on to their first control.
        if (IsChild(window_->getHandle(), saved) && IsWindowVisible(saved) && IsWindowEnabled(saved)) {
          SetFocus(saved);
          *result = 0;
          return true;
        }
      }
      return BorderPane::onMessage(msg, wParam, lParam, result);
    case WM_CLOSE: {
      // A copy: the request may close the frame, and with it its owner and this function.
      function<bool()> request = closeRequest_;
      if ((!request || !request()) && window_)
        window_->destroy();
      *result = 0;
      return true;
    }
    case WM_KEYDOWN:
      if (!toggleFullScreen(wParam))
        return false;
      *result = 0;
      return true;
    default:
      return hook_ && hook_(msg, wParam, lParam, result);
  }
}

bool TopWindow::toggleFullScreen(WPARAM virtualKey) {
  if (virtualKey != WPARAM(VK_F11) || !resizable_ || !window_)
    return false;
  if (fullScreen_) {
    fullScreen_ = false;
    window_->setStyle(savedStyle_);
    window_->setRect(nullptr, savedRect_, 0);
    return true;
  }
  fullScreen_ = true;
  savedStyle_ = window_->getStyle();
  savedRect_ = window_->getRect();
  RECT corner{savedRect_.left, savedRect_.top, savedRect_.left + 1, savedRect_.top + 1};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromRect(&corner, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info))
    info.rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  DWORD style = savedStyle_ &
                ~DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  window_->setStyle(style);
  RECT r = info.rcMonitor;
  AdjustWindowRectEx(&r, style, FALSE, window_->getExStyle());
  SetWindowPos(window_->getHandle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
  window_->invalidate(true);
  return true;
}

TopWindow* createTopWindow(IBase* owner, string const& title, Icon* icon, int horizontalSpacing,
                           int verticalSpacing, bool resizable, Point defaultSize) {
  auto* frame = new TopWindow(horizontalSpacing, verticalSpacing, resizable, defaultSize);
  return madeOrNull(frame, frame->create(owner, title, icon));
}
