// The BUTTON class as an auto radio button: the circle of the system check-box sheet beside the
// caption, checked by a click or by Space when focused, unchecking the other auto radio buttons
// of its group and telling the parent with BN_CLICKED. Other button styles draw the same way but
// check nothing by themselves.
//
// The state lives in the window's extra bytes (no record to free), so a button destroyed from
// inside its own BN_CLICKED leaves nothing behind to touch.
#include <algorithm>

#include "platform/Win32.h"
#include "platform/system/Text.h"
#include "platform/window/SystemClasses.h"

namespace platform {
// A namespace of its own: the library builds in unity batches, where file-local names meet.
namespace radio {

constexpr LONG_PTR checkedBit = 0x1;  // BST_CHECKED
constexpr LONG_PTR pressedBit = 0x4;  // the button is held down (pointer or Space)
constexpr LONG_PTR insideBit = 0x8;   // the pointer that holds it is over it
constexpr LONG_PTR focusBit = 0x10;
constexpr LONG_PTR spaceBit = 0x20;  // Space went down on it and is not up yet
constexpr int cellsAcross = 4;       // the check-box sheet: 4 by 3 cells
constexpr int cellsDown = 3;
constexpr int radioRow = 1;

LONG_PTR stateOf(HWND hwnd) {
  return GetWindowLongPtrW(hwnd, 0);
}

void setState(HWND hwnd, LONG_PTR state) {
  if (state != stateOf(hwnd)) {
    SetWindowLongPtrW(hwnd, 0, state);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

void change(HWND hwnd, LONG_PTR set, LONG_PTR clear) {
  setState(hwnd, (stateOf(hwnd) | set) & ~clear);
}

DWORD styleOf(HWND hwnd) {
  return DWORD(GetWindowLongW(hwnd, GWL_STYLE));
}

bool isAutoRadio(HWND hwnd) {
  WCHAR name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return equalsNoCase(std::u16string(name), u"BUTTON") && (styleOf(hwnd) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// The group runs from the nearest WS_GROUP sibling at or before the button to the next WS_GROUP
// sibling after it, in z-order (creation order).
void uncheckGroupOf(HWND hwnd) {
  HWND first = hwnd;
  while (!(styleOf(first) & WS_GROUP)) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (!previous)
      break;
    first = previous;
  }
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (styleOf(w) & WS_GROUP))
      break;
    if (w != hwnd && isAutoRadio(w) && (stateOf(w) & checkedBit))
      SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click: an auto radio button checks itself first, then the parent hears of it
// (last, since the parent may destroy the button there).
void clicked(HWND hwnd) {
  if ((styleOf(hwnd) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
    change(hwnd, checkedBit, 0);
    uncheckGroupOf(hwnd);
  }
  if (!IsWindow(hwnd))
    return;
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetWindowLongPtrW(hwnd, GWLP_ID)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
}

SIZE markSize() {
  static SIZE size = [] {
    SIZE s{13, 13};
    if (HBITMAP sheet = loadSystemBitmap(OBM_CHECKBOXES)) {
      BITMAP info{};
      if (GetObjectW(sheet, sizeof info, &info) == int(sizeof info))
        s = SIZE{info.bmWidth / cellsAcross, info.bmHeight / cellsDown};
      DeleteObject(sheet);
    }
    return s;
  }();
  return size;
}

void drawMark(HDC dc, int x, int y, bool checked, bool pushed) {
  HBITMAP sheet = loadSystemBitmap(OBM_CHECKBOXES);
  if (!sheet)
    return;
  SIZE cell = markSize();
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, sheet);
  int column = (checked ? 1 : 0) + (pushed ? 2 : 0);
  BitBlt(dc, x, y, cell.cx, cell.cy, source, column * cell.cx, radioRow * cell.cy, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(sheet);
}

void paint(HWND hwnd, HDC dc) {
  LONG_PTR state = stateOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(hwnd))
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(hwnd)));
  if (!IsWindow(hwnd))
    return;
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(hwnd)));
  RECT client{};
  GetClientRect(hwnd, &client);
  if (brush)
    FillRect(dc, &client, brush);
  SIZE mark = markSize();
  bool pushed = ((state & pressedBit) && (state & insideBit)) || !enabled;
  drawMark(dc, 0, (client.bottom - mark.cy) / 2, (state & checkedBit) != 0, pushed);

  WCHAR text[256] = {};
  int length = GetWindowTextW(hwnd, text, 256);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  int x = mark.cx + 4;
  int y = (client.bottom - tm.tmHeight) / 2;
  if (!enabled)
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  TextOutW(dc, x, y, text, length);
  if ((state & focusBit) && length > 0) {
    RECT around{x - 1, y - 1, std::min<LONG>(x + extent.cx + 1, client.right), y + tm.tmHeight + 1};
    DrawFocusRect(dc, &around);
  }
  SelectObject(dc, oldFont);
}

bool inside(HWND hwnd, LPARAM lParam) {
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PtInRect(&client, pt) != FALSE;
}

LRESULT CALLBACK buttonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      DWORD type = styleOf(hwnd) & BS_TYPEMASK;
      return DLGC_BUTTON | (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ? DLGC_RADIOBUTTON : 0);
    }
    case BM_GETCHECK:
      return stateOf(hwnd) & checkedBit;
    case BM_SETCHECK:
      change(hwnd, wParam == BST_CHECKED ? checkedBit : 0, wParam == BST_CHECKED ? 0 : checkedBit);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd))
          return 0;
      }
      SetCapture(hwnd);
      change(hwnd, pressedBit | insideBit, 0);
      return 0;
    case WM_MOUSEMOVE:
      if ((stateOf(hwnd) & pressedBit) && GetCapture() == hwnd)
        change(hwnd, inside(hwnd, lParam) ? insideBit : 0, inside(hwnd, lParam) ? 0 : insideBit);
      return 0;
    case WM_LBUTTONUP: {
      LONG_PTR state = stateOf(hwnd);
      bool click = (state & pressedBit) && GetCapture() == hwnd && inside(hwnd, lParam);
      change(hwnd, 0, pressedBit | insideBit);
      if (GetCapture() == hwnd)
        ReleaseCapture();
      if (click && IsWindow(hwnd))
        clicked(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd && !(stateOf(hwnd) & spaceBit))
        change(hwnd, 0, pressedBit | insideBit);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        if (!(lParam & (1 << 30)))
          change(hwnd, pressedBit | insideBit | spaceBit, 0);
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        bool click = (stateOf(hwnd) & spaceBit) != 0;
        change(hwnd, 0, pressedBit | insideBit | spaceBit);
        if (click)
          clicked(hwnd);
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
      change(hwnd, focusBit, 0);
      return 0;
    case WM_KILLFOCUS:
      // A Space held while the focus leaves clicks nothing.
      change(hwnd, 0, focusBit | spaceBit | ((stateOf(hwnd) & spaceBit) ? pressedBit | insideBit : 0));
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return result;
    }
    case WM_SETFONT:
      DefWindowProcW(hwnd, message, wParam, lParam);
      if (LOWORD(std::uintptr_t(lParam)))
        InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the painting fills every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps))
        paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace radio

void installButtonControl() {
  setSystemClassProc(u"BUTTON", radio::buttonWindowProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                     int(sizeof(LONG_PTR)));
}

}  // namespace platform
