// The paint and mouse messages of the track bar and the track select, handed to their handlers:
// both answer the same five messages the same way. Each control befriends routeMessage.
#pragma once

#include "base/Point.h"
#include "platform/WinUser.h"

namespace track {

template <class Control>
bool routeMessage(Control& control, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      control.onPaint();
      return true;
    case WM_MOUSEMOVE:
      control.onMouseMove(Point::fromLParam(lParam));
      return true;
    case WM_LBUTTONDOWN:
      control.onLButtonDown(Point::fromLParam(lParam));
      return true;
    case WM_LBUTTONUP:
      control.onLButtonUp();
      return true;
    case WM_MOUSEWHEEL:
      control.onMouseWheel(wParam);
      return true;
    default:
      return false;
  }
}

}  // namespace track
