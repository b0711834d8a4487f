// The combo box's dropped list: a popup without activation below its field (above it when the
// monitor has no room below) that holds the pointer capture and the display's input grab while it
// shows, so that a press anywhere on the screen, on other programs' windows too, reaches it.
// Moving over it highlights a row, a click on a row chooses it, a press outside closes it without
// a choice.
// Only the rows in view are drawn, so a list of many rows drops as fast as a short one.
#include <algorithm>

#include "platform/Display.h"
#include "platform/controls/combo/ComboBox.h"
#include "platform/window/SystemClasses.h"

namespace platform {
// A namespace of its own: the library builds in unity batches, where file-local names meet.
namespace combolist {

constexpr const char16_t* className = u"ComboLBox";

ComboState* ownerOf(HWND list) {
  HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(list, 0));
  if (!combo || !IsWindow(combo))
    return nullptr;
  ComboState* s = comboStateOf(combo);
  return s && s->list == list ? s : nullptr;
}

int roomOf(const ComboState& s) {
  return std::max(s.rowHeight, s.askedHeight - comboFieldWindowHeight(s) - 2);
}

void clampTop(ComboState& s) {
  int top = std::clamp(s.rows.top(), 0, std::max(0, s.rows.count() - s.visibleRows));
  if (s.rows.valid(top))
    s.rows.setTop(top);
}

void place(ComboState& s) {
  int count = s.rows.count();
  s.visibleRows = std::clamp(count, 1, std::max(1, roomOf(s) / std::max(1, s.rowHeight)));
  clampTop(s);
  bool bar = s.listScrollBar && count > s.visibleRows;
  DWORD style = DWORD(GetWindowLongW(s.list, GWL_STYLE));
  DWORD wanted = bar ? style | WS_VSCROLL : style & ~WS_VSCROLL;
  if (wanted != style)
    SetWindowLongW(s.list, GWL_STYLE, LONG(wanted));
  if (bar) {
    SCROLLINFO si{sizeof(SCROLLINFO),
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  count - 1,
                  UINT(s.visibleRows),
                  s.rows.top(),
                  0};
    SetScrollInfo(s.list, SB_VERT, &si, TRUE);
  }
  RECT field{};
  GetWindowRect(s.hwnd, &field);
  int width = field.right - field.left;
  int height = s.visibleRows * s.rowHeight + 2;
  int y = field.bottom;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromWindow(s.hwnd, MONITOR_DEFAULTTONEAREST), &mi) &&
      y + height > mi.rcWork.bottom && field.top - height >= mi.rcWork.top)
    y = field.top - height;
  SetWindowPos(s.list, HWND_TOPMOST, field.left, y, width, height,
               SWP_NOACTIVATE | SWP_FRAMECHANGED | (s.dropped ? SWP_SHOWWINDOW : 0));
  InvalidateRect(s.list, nullptr, FALSE);
}

int rowAt(const ComboState& s, int clientY) {
  if (clientY < 0)
    return ComboRows::none;
  int row = s.rows.top() + clientY / std::max(1, s.rowHeight);
  return s.rows.valid(row) && row < s.rows.top() + s.visibleRows ? row : ComboRows::none;
}

bool inClient(HWND list, POINT pt) {
  RECT client{};
  GetClientRect(list, &client);
  return PtInRect(&client, pt) != FALSE;
}

void paintRows(HWND list, ComboState& s, HDC dc) {
  HWND combo = s.hwnd;
  RECT client{};
  GetClientRect(list, &client);
  HBRUSH brush = comboColours(combo, WM_CTLCOLORLISTBOX, dc, list);
  if (!IsWindow(combo) || ownerOf(list) != &s)
    return;
  if (brush)
    FillRect(dc, &client, brush);
  COLORREF text = GetTextColor(dc);
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  bool ownerDraw = isOwnerDraw(s);
  UINT id = UINT(GetWindowLongPtrW(combo, GWLP_ID));
  int end = std::min(s.rows.count(), s.rows.top() + s.visibleRows);
  for (int row = s.rows.top(); row < end; ++row) {
    int y = (row - s.rows.top()) * s.rowHeight;
    RECT item{0, y, client.right, y + s.rowHeight};
    bool hot = row == s.hot;
    if (ownerDraw) {
      DRAWITEMSTRUCT dis{ODT_COMBOBOX, id, UINT(row), ODA_DRAWENTIRE,  hot ? ODS_SELECTED | ODS_FOCUS : 0u,
                         combo,        dc, item,      s.rows.data(row)};
      SendMessageW(GetParent(combo), WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&dis));
      // The parent may end the combo while it draws.
      if (!IsWindow(combo) || ownerOf(list) != &s)
        return;
      continue;
    }
    if (hot) {
      HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
      FillRect(dc, &item, highlight);
    }
    SetTextColor(dc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    const std::u16string& line = s.rows.text(row);
    TextOutW(dc, 2, y + (s.rowHeight - s.textHeight) / 2, line.c_str(), int(line.size()));
  }
  SelectObject(dc, oldFont);
}

void onScroll(ComboState& s, WORD code) {
  int top = s.rows.top();
  int last = std::max(0, s.rows.count() - s.visibleRows);
  switch (code) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      top -= s.visibleRows;
      break;
    case SB_PAGEDOWN:
      top += s.visibleRows;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(s.list, SB_VERT, &si);
      top = si.nTrackPos;
      break;
    }
    case SB_TOP:
      top = 0;
      break;
    case SB_BOTTOM:
      top = last;
      break;
    default:
      return;
  }
  top = std::clamp(top, 0, last);
  if (top != s.rows.top() && s.rows.setTop(top))
    comboListChanged(s);
}

// Gives the pointer and the keyboard back to the screen: a grab left behind would keep every
// other program from hearing them.
void releaseGrab(ComboState& s) {
  if (!s.grabbed)
    return;
  s.grabbed = false;
  display().releaseInput();
}

void endEating(HWND list, ComboState& s) {
  s.eatingRelease = false;
  s.closing = true;
  if (GetCapture() == list)
    ReleaseCapture();
  s.closing = false;
  releaseGrab(s);
}

LRESULT CALLBACK comboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState* s = ownerOf(list);
  if (!s)
    return DefWindowProcW(list, message, wParam, lParam);
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
      if (!s->dropped)
        return 0;
      int row = inClient(list, pt) ? rowAt(*s, pt.y) : ComboRows::none;
      if (row != ComboRows::none && row != s->hot) {
        s->hot = row;
        InvalidateRect(list, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (!s->dropped)
        return 0;
      s->openedByPress = false;
      POINT screen = pt;
      ClientToScreen(list, &screen);
      RECT window{};
      GetWindowRect(list, &window);
      if (!PtInRect(&window, screen)) {
        // A press anywhere else closes the list and reaches nothing else, nor does its release:
        // a right button's release over a window would ask it for its context menu.
        closeComboList(*s, false, true);
        return 0;
      }
      if (inClient(list, pt)) {
        int row = rowAt(*s, pt.y);
        if (row != ComboRows::none && row != s->hot) {
          s->hot = row;
          InvalidateRect(list, nullptr, FALSE);
        }
        return 0;
      }
      if (message == WM_LBUTTONDOWN &&
          SendMessageW(list, WM_NCHITTEST, 0, MAKELPARAM(WORD(screen.x), WORD(screen.y))) == HTVSCROLL) {
        // The bar tracks the pointer with the capture of its own; the list takes it back after.
        s->listScrolling = true;
        DefWindowProcW(list, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(WORD(screen.x), WORD(screen.y)));
      }
      return 0;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (s->eatingRelease)
        endEating(list, *s);
      return 0;
    case WM_LBUTTONUP: {
      if (s->eatingRelease) {
        endEating(list, *s);
        return 0;
      }
      if (!s->dropped)
        return 0;
      s->openedByPress = false;
      int row = inClient(list, pt) ? rowAt(*s, pt.y) : ComboRows::none;
      if (row == ComboRows::none)
        return 0;  // the release of the press that dropped the list, or one beside the rows
      s->hot = row;
      closeComboList(*s, true);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) == list)
        return 0;
      if (s->eatingRelease) {
        s->eatingRelease = false;
        releaseGrab(*s);
      }
      if (s->listScrolling) {
        s->listScrolling = false;
        if (s->dropped)
          SetCapture(list);
        return 0;
      }
      if (s->dropped && !s->closing)
        closeComboList(*s, false);  // someone else took the pointer
      return 0;
    case WM_VSCROLL:
      onScroll(*s, LOWORD(wParam));
      return 0;
    case WM_DESTROY:
      s->list = nullptr;
      s->dropped = false;
      s->eatingRelease = false;
      releaseGrab(*s);
      return DefWindowProcW(list, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(list, &ps))
        paintRows(list, *s, dc);
      EndPaint(list, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(list, message, wParam, lParam);
  }
}

}  // namespace combolist

void openComboList(ComboState& s) {
  if (s.dropped)
    return;
  if (!s.list) {
    HWND root = GetAncestor(s.hwnd, GA_ROOT);
    s.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, combolist::className, u"",
                             WS_POPUP | WS_BORDER, 0, 0, 0, 0, root, nullptr, nullptr, nullptr);
    if (!s.list)
      return;
    SetWindowLongPtrW(s.list, 0, reinterpret_cast<LONG_PTR>(s.hwnd));
  }
  s.dropped = true;
  s.closing = false;
  s.listScrolling = false;
  s.eatingRelease = false;
  s.hot = s.rows.current();
  moveComboHot(s, s.hot);
  SetCapture(s.list);
  // On a screen shared with other programs the list holds the pointer and the keyboard, so a
  // click anywhere else closes it; refused, it runs with the capture alone.
  s.grabbed = display().grabInput(s.list);
  InvalidateRect(s.hwnd, nullptr, FALSE);
}

void closeComboList(ComboState& s, bool commit, bool eatRelease) {
  if (!s.dropped)
    return;
  s.dropped = false;
  s.openedByPress = false;
  s.closing = true;
  if (s.list) {
    SetWindowPos(s.list, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (eatRelease && GetCapture() == s.list)
      s.eatingRelease = true;
    else if (GetCapture() == s.list)
      ReleaseCapture();
  }
  s.closing = false;
  if (!s.eatingRelease)
    combolist::releaseGrab(s);
  InvalidateRect(s.hwnd, nullptr, FALSE);
  if (commit && s.rows.valid(s.hot))
    commitComboRow(s, s.hot);  // last: the parent may end the combo
}

void comboListChanged(ComboState& s) {
  if (!s.dropped || !s.list || s.redrawOff)
    return;
  if (!s.rows.valid(s.hot))
    s.hot = ComboRows::none;
  combolist::place(s);
}

void moveComboHot(ComboState& s, int row) {
  s.hot = s.rows.valid(row) ? row : ComboRows::none;
  if (s.hot != ComboRows::none) {
    int visible = std::max(1, s.visibleRows);
    if (s.hot < s.rows.top())
      s.rows.setTop(s.hot);
    else if (s.hot >= s.rows.top() + visible)
      s.rows.setTop(s.hot - visible + 1);
  }
  if (s.dropped && s.list) {
    combolist::place(s);
    // The rows in view depend on the list's height, known only now: keep the row in view.
    if (s.hot != ComboRows::none && s.hot >= s.rows.top() + s.visibleRows) {
      s.rows.setTop(s.hot - s.visibleRows + 1);
      combolist::place(s);
    }
  }
}

void destroyComboList(ComboState& s) {
  s.dropped = false;
  s.eatingRelease = false;
  combolist::releaseGrab(s);
  s.closing = true;
  if (s.list && IsWindow(s.list))
    DestroyWindow(s.list);
  s.list = nullptr;
  s.closing = false;
}

void installComboListClass() {
  setSystemClassProc(combolist::className, combolist::comboListProc, CS_DBLCLKS, int(sizeof(void*)));
}

}  // namespace platform
