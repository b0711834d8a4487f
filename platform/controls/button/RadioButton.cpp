// The BUTTON class: push buttons (a raised face around the caption), check boxes and radio
// buttons (the square or the circle of the system check-box sheet beside the caption). A click or
// Space when focused tells the parent BN_CLICKED; an auto check box toggles first, and an auto
// radio button checks itself and unchecks the radio buttons of its group. A radio button that
// takes the focus unchecked other than by a click is clicked, so that the keys moving through a
// group select as they move. A radio button checked gains WS_TABSTOP, and loses it unchecked, so
// that Tab enters a group at its checked button.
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
constexpr int checkRow = 0;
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

DWORD typeOf(HWND hwnd) {
  return styleOf(hwnd) & BS_TYPEMASK;
}

bool isRadio(HWND hwnd) {
  return typeOf(hwnd) == BS_RADIOBUTTON || typeOf(hwnd) == BS_AUTORADIOBUTTON;
}

bool isCheckBox(HWND hwnd) {
  return typeOf(hwnd) == BS_CHECKBOX || typeOf(hwnd) == BS_AUTOCHECKBOX;
}

bool isPushButton(HWND hwnd) {
  return typeOf(hwnd) == BS_PUSHBUTTON || typeOf(hwnd) == BS_DEFPUSHBUTTON;
}

void setCheck(HWND hwnd, WPARAM state) {
  bool on = state == BST_CHECKED;
  change(hwnd, on ? checkedBit : 0, on ? 0 : checkedBit);
  if (!isRadio(hwnd))
    return;
  // The tab stop goes with the check, so that Tab enters a group at its checked button: landing
  // on an unchecked one would check it (see WM_SETFOCUS), changing the choice by moving through.
  DWORD style = styleOf(hwnd);
  DWORD wanted = on ? style | WS_TABSTOP : style & ~WS_TABSTOP;
  if (wanted != style)
    SetWindowLongW(hwnd, GWL_STYLE, LONG(wanted));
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
    // Whatever answers as a radio button is one, of this class or not.
    if (w != hwnd && (SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
        SendMessageW(w, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
      SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click: an auto check box toggles and an auto radio button checks itself first,
// then the parent hears of it (last, since the parent may destroy the button there).
void clicked(HWND hwnd) {
  if (typeOf(hwnd) == BS_AUTORADIOBUTTON) {
    setCheck(hwnd, BST_CHECKED);
    uncheckGroupOf(hwnd);
  } else if (typeOf(hwnd) == BS_AUTOCHECKBOX) {
    setCheck(hwnd, (stateOf(hwnd) & checkedBit) ? BST_UNCHECKED : BST_CHECKED);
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

void drawMark(HDC dc, int x, int y, int row, bool checked, bool pushed) {
  HBITMAP sheet = loadSystemBitmap(OBM_CHECKBOXES);
  if (!sheet)
    return;
  SIZE cell = markSize();
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, sheet);
  int column = (checked ? 1 : 0) + (pushed ? 2 : 0);
  BitBlt(dc, x, y, cell.cx, cell.cy, source, column * cell.cx, row * cell.cy, SRCCOPY);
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
  bool held = (state & pressedBit) && (state & insideBit);
  WCHAR text[256] = {};
  int length = GetWindowTextW(hwnd, text, 256);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  int x = 0;
  int y = (client.bottom - tm.tmHeight) / 2;
  if (isPushButton(hwnd)) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = client;
    if (typeOf(hwnd) == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&edge, -1, -1);
    }
    DrawEdge(dc, &edge, held ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    x = std::max<int>(3, (client.right - extent.cx) / 2) + (held ? 1 : 0);
    y += held ? 1 : 0;
  } else {
    SIZE mark = markSize();
    drawMark(dc, 0, (client.bottom - mark.cy) / 2, isCheckBox(hwnd) ? checkRow : radioRow,
             (state & checkedBit) != 0, held || !enabled);
    x = mark.cx + 4;
  }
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
    case WM_GETDLGCODE:
      if (isRadio(hwnd))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (typeOf(hwnd) == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (typeOf(hwnd) == BS_PUSHBUTTON)
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK:
      return stateOf(hwnd) & checkedBit;
    case BM_SETCHECK:
      // A push button has no check.
      if (!isPushButton(hwnd))
        setCheck(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The capture first: the focus a click brings is no keyboard move (see WM_SETFOCUS).
      SetCapture(hwnd);
      change(hwnd, pressedBit | insideBit, 0);
      if (GetFocus() != hwnd)
        SetFocus(hwnd);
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
      // Space holds the pointer too while it is down, as on Win32: a press elsewhere meanwhile
      // comes here and clicks nothing else.
      if (wParam == VK_SPACE) {
        if (!(lParam & (1 << 30))) {
          change(hwnd, pressedBit | insideBit | spaceBit, 0);
          SetCapture(hwnd);
        }
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        bool click = (stateOf(hwnd) & spaceBit) != 0;
        change(hwnd, 0, pressedBit | insideBit | spaceBit);
        if (click && GetCapture() == hwnd)
          ReleaseCapture();
        if (click && IsWindow(hwnd))
          clicked(hwnd);
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
      change(hwnd, focusBit, 0);
      if (isRadio(hwnd) && !(stateOf(hwnd) & checkedBit) && GetCapture() != hwnd)
        clicked(hwnd);
      return 0;
    case WM_KILLFOCUS:
      // A Space held while the focus leaves clicks nothing, and lets the pointer go.
      if (stateOf(hwnd) & spaceBit) {
        change(hwnd, 0, focusBit | spaceBit | pressedBit | insideBit);
        if (GetCapture() == hwnd)
          ReleaseCapture();
        return 0;
      }
      change(hwnd, 0, focusBit);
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
  setSystemClassProc(u"Button", radio::buttonWindowProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                     int(sizeof(LONG_PTR)));
}

}  // namespace platform
