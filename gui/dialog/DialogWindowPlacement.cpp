// The dialog windows' show message and first placement.
#include "gui/dialog/DialogWindowPlacement.h"

#include "gui/dialog/FileDialogs.h"
#include "gui/window/Window.h"
#include "platform/Win32.h"

// Shows, hides and places a dialog's window; the return value tells the window's handler whether
// the message was used up.
bool handleDialogShowMessage(Window* window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != fileDialogShowMessage || !window)
    return false;
  window->show(lParam != 0);
  if (wParam != 0 && lParam != 0) {
    HWND h = window->getHandle();
    // Topmost and straight back puts the window above the other ordinary windows without keeping
    // it there.
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  return true;
}

void showCentredOnDesktop(Window* window, Point size) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  Rect screen(desktop);
  // On a 1024x768 desktop, 2000x300 becomes 1014x300 at (5, 234).
  size = size.min(Point{screen.width() - 10, screen.height() - 10});
  Point at{screen.left + (screen.width() - size.x) / 2, screen.top + (screen.height() - size.y) / 2};
  window->setRect(nullptr, Rect(at, size), 0);
  window->show(true);
}
