// The COMBOBOX control's procedure: the CB_* messages over the row model, the field's keys and
// clicks, and the child EDIT of CBS_DROPDOWN, whose keys the combo takes first through a
// subclass. CBS_SORT places each CB_ADDSTRING row in order, letters compared without case;
// CB_INSERTSTRING puts rows where it is told, sorted style or not. An owner-drawn combo box
// without CBS_HASSTRINGS keeps the lParam of CB_ADDSTRING and CB_INSERTSTRING as the row's
// value in place of a string: CB_GETLBTEXT copies it out and WM_DRAWITEM carries it as itemData.
// Having no strings, such rows are not found by typing, and CBS_SORT asks the parent where each
// CB_ADDSTRING row goes (WM_COMPAREITEM).
//
// Only the user's acts notify the parent: a commit from the dropped list (a click, Enter) sends
// CBN_SELCHANGE and then CBN_SELENDOK, keys or type-ahead while closed CBN_SELENDOK and then
// CBN_SELCHANGE, and typing into the edit sends CBN_EDITCHANGE. Changes made by messages send
// nothing.
//
// Re-entrancy: the parent may do anything when notified, even destroy the combo; so
// notifications go last, and a handler that notifies touches nothing afterwards.
#include "platform/controls/combo/ComboBox.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/SystemClasses.h"

namespace platform {
// A namespace of its own: the library builds in unity batches, where file-local names meet.
namespace combo {

WNDPROC editClassProc = nullptr;  // the EDIT class's procedure under our subclass

DWORD styleOf(HWND hwnd) {
  return DWORD(GetWindowLongW(hwnd, GWL_STYLE));
}

void takeFont(ComboState& s, HFONT font) {
  s.font = font;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  s.textHeight = std::max<int>(1, tm.tmHeight);
  if (!s.fieldHeightSet)
    s.fieldHeight = s.textHeight + 2;
  if (!s.rowHeightSet)
    s.rowHeight = s.textHeight + 2;
}

// Sizes the window to the field, keeping the caller's height as the list's room.
void fitField(ComboState& s) {
  RECT r{};
  GetWindowRect(s.hwnd, &r);
  s.sizingSelf = true;
  SetWindowPos(s.hwnd, nullptr, 0, 0, r.right - r.left, comboFieldWindowHeight(s),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s.sizingSelf = false;
}

// Where a sorted owner-drawn combo box without strings puts a new row: after the rows its parent
// says sort before it or equal to it (WM_COMPAREITEM, a binary search as for strings). None when
// the parent ended the combo box meanwhile.
int placeByParent(HWND hwnd, std::uintptr_t data) {
  ComboState* s = comboStateOf(hwnd);
  HWND parent = GetParent(hwnd);
  int low = 0;
  int high = s->rows.count();
  while (low < high && parent) {
    int middle = low + (high - low) / 2;
    COMPAREITEMSTRUCT item{ODT_COMBOBOX,
                           UINT(GetWindowLongPtrW(hwnd, GWLP_ID)),
                           hwnd,
                           UINT(-1),
                           data,
                           UINT(middle),
                           s->rows.data(middle),
                           0};
    auto answer =
        INT_PTR(SendMessageW(parent, WM_COMPAREITEM, WPARAM(item.CtlID), reinterpret_cast<LPARAM>(&item)));
    if (!IsWindow(hwnd) || comboStateOf(hwnd) != s)
      return ComboRows::none;
    // The parent may have changed the rows while it answered: keep the search inside them.
    high = std::min(high, s->rows.count());
    if (int(answer) < 0)
      high = std::min(middle, high);
    else
      low = middle + 1;
  }
  return std::min(low, s->rows.count());
}

void placeEdit(ComboState& s) {
  if (!s.edit)
    return;
  RECT item = comboItemRect(s);
  SetWindowPos(s.edit, nullptr, item.left, item.top, std::max<int>(0, item.right - item.left),
               std::max<int>(0, item.bottom - item.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

void redraw(ComboState& s) {
  if (!s.redrawOff)
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

// Sets the edit's text without it counting as typing.
void setEditText(ComboState& s, const char16_t* text) {
  if (!s.edit)
    return;
  s.settingEdit = true;
  SetWindowTextW(s.edit, text);
  s.settingEdit = false;
}

void showCurrentInEdit(ComboState& s) {
  if (!s.edit)
    return;
  setEditText(s, s.rows.valid(s.rows.current()) ? s.rows.text(s.rows.current()).c_str() : u"");
}

int copyOut(const std::u16string& text, LPWSTR buffer, std::size_t size) {
  if (!buffer || size == 0)
    return 0;
  std::size_t n = std::min(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), buffer);
  buffer[n] = 0;
  return int(n);
}

int lastRow(const ComboState& s) {
  return s.rows.count() - 1;
}

// The row a navigation key leads to from `from`, or none when the key is not one.
int rowAfterKey(const ComboState& s, WPARAM key, int from) {
  int page = std::max(1, s.visibleRows - 1);
  if (s.rows.count() == 0)
    return ComboRows::none;
  switch (key) {
    case VK_UP:
      return from < 0 ? 0 : std::max(0, from - 1);
    case VK_DOWN:
      return from < 0 ? 0 : std::min(lastRow(s), from + 1);
    case VK_PRIOR:
      return from < 0 ? 0 : std::max(0, from - page);
    case VK_NEXT:
      return from < 0 ? 0 : std::min(lastRow(s), from + page);
    case VK_HOME:
      return 0;
    case VK_END:
      return lastRow(s);
    default:
      return ComboRows::none;
  }
}

// Keys of the combo, from the field or from the edit; answers whether it took the key. `inEdit`:
// Home and End belong to the edit's text.
bool onKey(ComboState& s, WPARAM key, bool inEdit) {
  bool navigation = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
                    (!inEdit && (key == VK_HOME || key == VK_END));
  if (s.dropped) {
    if (key == VK_RETURN) {
      closeComboList(s, true);
      return true;
    }
    if (key == VK_ESCAPE) {
      closeComboList(s, false);
      return true;
    }
    if (key == VK_F4) {
      if (!s.extendedUI)
        closeComboList(s, true);
      return true;
    }
    if (navigation) {
      moveComboHot(s, rowAfterKey(s, key, s.hot));
      return true;
    }
    return false;
  }
  if (key == VK_F4) {
    if (!s.extendedUI)
      openComboList(s);
    return true;
  }
  if (key == VK_DOWN && s.extendedUI) {
    openComboList(s);
    return true;
  }
  if (!navigation)
    return false;
  int row = rowAfterKey(s, key, s.rows.current());
  if (row != ComboRows::none && row != s.rows.current())
    commitComboRow(s, row, true);  // the last thing done: the parent hears of it
  return true;
}

void onChar(ComboState& s, char16_t c) {
  if (c < 0x20 || c == 0x7F)
    return;  // Enter, Escape, Backspace and other control codes choose nothing
  int from = s.dropped ? s.hot : s.rows.current();
  int row = s.rows.typeAhead(c, from, tickUs() / 1000, (styleOf(s.hwnd) & CBS_SORT) != 0);
  if (row == ComboRows::none)
    return;
  if (s.dropped) {
    // Typing in the open list chooses as well as highlights, as on Win32: the selection and the
    // field follow the row.
    moveComboHot(s, row);
    s.rows.setCurrent(row);
    showCurrentInEdit(s);
    redraw(s);
  } else if (row != s.rows.current())
    commitComboRow(s, row, true);
}

bool isComboKey(WPARAM key) {
  return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_F4 ||
         key == VK_RETURN || key == VK_ESCAPE;
}

// The child edit's subclass: the combo takes its list keys first and closes the list when the
// focus leaves both.
LRESULT CALLBACK comboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(edit);
  ComboState* s = combo ? comboStateOf(combo) : nullptr;
  if (s && s->edit == edit) {
    switch (message) {
      case WM_KEYDOWN:
        if (isComboKey(wParam) && (s->dropped || (wParam != VK_RETURN && wParam != VK_ESCAPE)) &&
            onKey(*s, wParam, true))
          return 0;
        break;
      case WM_CHAR:
        if ((wParam == 13 || wParam == 27) && s->dropped)
          return 0;
        break;
      case WM_KILLFOCUS: {
        // The field keeps no selection while the focus is elsewhere: it is emptied to the
        // text's start, as on Win32 (it ended where the caret was), and the text stays.
        HWND to = reinterpret_cast<HWND>(wParam);
        s->focused = to == combo;  // passing through the combo on its way back here
        if (to != combo)
          CallWindowProcW(editClassProc, edit, EM_SETSEL, 0, 0);
        if (s->dropped && to != combo)
          closeComboList(*s, false);
        break;
      }
      case WM_SETFOCUS:
        s->focused = true;
        break;
      case WM_MOUSEWHEEL:
        return SendMessageW(combo, message, wParam, lParam);
      default:
        break;
    }
  }
  return CallWindowProcW(editClassProc, edit, message, wParam, lParam);
}

void makeEdit(ComboState& s) {
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (styleOf(s.hwnd) & WS_DISABLED);
  s.edit = CreateWindowExW(0, u"EDIT", u"", style, 0, 0, 0, 0, s.hwnd,
                           reinterpret_cast<HMENU>(std::uintptr_t(1001)), nullptr, nullptr);
  if (!s.edit)
    return;
  WNDPROC old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&comboEditProc)));
  if (!editClassProc)
    editClassProc = old;
  SendMessageW(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
}

LRESULT onCreate(ComboState& s, const CREATESTRUCTW* cs) {
  s.askedHeight = cs ? cs->cy : 0;
  if (comboKind(s) == CBS_DROPDOWN) {
    makeEdit(s);
    // The window name is the edit's first text.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
      setEditText(s, cs->lpszName);
  }
  fitField(s);
  placeEdit(s);
  return 0;
}

LRESULT setItemHeight(ComboState& s, WPARAM index, LPARAM height) {
  if (height <= 0 || height > 255)
    return CB_ERR;
  if (INT_PTR(index) == -1) {
    s.fieldHeight = int(height);
    s.fieldHeightSet = true;
    fitField(s);
    placeEdit(s);
  } else {
    s.rowHeight = int(height);
    s.rowHeightSet = true;
    comboListChanged(s);
  }
  redraw(s);
  return CB_OKAY;
}

LRESULT setText(ComboState& s, LPCWSTR text) {
  std::u16string wanted = text ? std::u16string(text) : std::u16string();
  if (s.edit) {
    setEditText(s, wanted.c_str());
    return TRUE;
  }
  // A list without an edit shows rows only: the text chooses the row that holds it.
  for (int i = 0; i < s.rows.count(); ++i) {
    if (equalsNoCase(s.rows.text(i), wanted)) {
      s.rows.setCurrent(i);
      redraw(s);
      return TRUE;
    }
  }
  return CB_ERR;
}

std::u16string fieldText(const ComboState& s) {
  if (s.edit) {
    std::u16string out(std::size_t(GetWindowTextLengthW(s.edit)) + 1, u'\0');
    out.resize(std::size_t(GetWindowTextW(s.edit, out.data(), int(out.size()))));
    return out;
  }
  return s.rows.valid(s.rows.current()) ? s.rows.text(s.rows.current()) : std::u16string();
}

LRESULT handle(ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = s.hwnd;
  switch (message) {
    case WM_CREATE:
      return onCreate(s, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_DESTROY:
      destroyComboList(s);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete &s;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_WINDOWPOSCHANGING: {
      // The caller's height is the list's room; the window keeps the field's height. A field
      // set lower than its font (CB_SETITEMHEIGHT) grows back to the font's height when the
      // caller sizes the combo, as on Win32.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (pos && !(pos->flags & SWP_NOSIZE)) {
        if (!s.sizingSelf) {
          s.askedHeight = pos->cy;
          if (s.fieldHeight < s.textHeight) {
            s.fieldHeight = s.textHeight + 2;
            s.fieldHeightSet = false;
          }
        }
        pos->cy = comboFieldWindowHeight(s);
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_SIZE:
      placeEdit(s);
      redraw(s);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (s.dropped)
        comboListChanged(s);  // the list follows its field
      return DefWindowProcW(hwnd, message, wParam, lParam);

    case CB_ADDSTRING: {
      if (keepsData(s)) {
        int index = (styleOf(hwnd) & CBS_SORT) ? placeByParent(hwnd, std::uintptr_t(lParam)) : s.rows.count();
        if (index == ComboRows::none || comboStateOf(hwnd) != &s)
          return CB_ERR;  // the parent ended the combo box while comparing
        index = s.rows.insert(std::min(index, s.rows.count()), std::u16string(), std::uintptr_t(lParam));
        if (s.dropped && s.hot >= index)
          ++s.hot;
        comboListChanged(s);
        redraw(s);
        return index;
      }
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      std::u16string row = text ? std::u16string(text) : std::u16string();
      if (!(styleOf(hwnd) & CBS_SORT)) {
        int index = s.rows.add(std::move(row));
        comboListChanged(s);
        return index;
      }
      // A sorted combo box places the row among the others; CB_INSERTSTRING does not sort.
      int index = s.rows.addSorted(std::move(row));
      if (s.dropped && s.hot >= index)
        ++s.hot;
      comboListChanged(s);
      redraw(s);
      return index;
    }
    case CB_INSERTSTRING: {
      auto* text = keepsData(s) ? nullptr : reinterpret_cast<LPCWSTR>(lParam);
      int index = s.rows.insert(int(INT_PTR(wParam)), text ? std::u16string(text) : std::u16string(),
                                keepsData(s) ? std::uintptr_t(lParam) : 0);
      if (index == ComboRows::none)
        return CB_ERR;
      if (s.dropped && s.hot >= index)
        ++s.hot;
      comboListChanged(s);
      redraw(s);
      return index;
    }
    case CB_DELETESTRING: {
      int index = int(INT_PTR(wParam));
      bool wasCurrent = index == s.rows.current() && s.rows.valid(index);
      int left = s.rows.remove(index);
      if (left == ComboRows::none)
        return CB_ERR;
      if (s.hot == index)
        s.hot = ComboRows::none;
      else if (s.hot > index)
        --s.hot;
      if (wasCurrent)
        showCurrentInEdit(s);
      comboListChanged(s);
      redraw(s);
      return left;
    }
    case CB_RESETCONTENT:
      s.rows.clear();
      s.hot = ComboRows::none;
      setEditText(s, u"");
      comboListChanged(s);
      redraw(s);
      return CB_OKAY;
    case CB_GETCOUNT:
      return s.rows.count();
    case CB_GETLBTEXT: {
      int index = int(INT_PTR(wParam));
      if (!s.rows.valid(index) || !lParam)
        return CB_ERR;
      if (keepsData(s)) {
        // The row's value, copied as it is.
        ULONG_PTR data = s.rows.data(index);
        std::memcpy(reinterpret_cast<void*>(lParam), &data, sizeof data);
        return LRESULT(sizeof data);
      }
      const std::u16string& text = s.rows.text(index);
      // The caller's buffer holds the row and its terminator (CB_GETLBTEXTLEN + 1).
      return copyOut(text, reinterpret_cast<LPWSTR>(lParam), text.size() + 1);
    }
    case CB_GETLBTEXTLEN: {
      int index = int(INT_PTR(wParam));
      if (!s.rows.valid(index))
        return CB_ERR;
      return keepsData(s) ? LRESULT(sizeof(ULONG_PTR)) : LRESULT(s.rows.text(index).size());
    }
    case CB_SETCURSEL: {
      bool ok = s.rows.setCurrent(int(INT_PTR(wParam)));
      if (s.dropped)
        moveComboHot(s, s.rows.current());
      showCurrentInEdit(s);
      if (s.edit)
        SendMessageW(s.edit, EM_SETSEL, 0, -1);  // the new text selected, as a choice leaves it
      redraw(s);
      return ok ? s.rows.current() : CB_ERR;
    }
    case CB_GETCURSEL:
      return s.rows.valid(s.rows.current()) ? s.rows.current() : CB_ERR;
    case CB_GETTOPINDEX:
      return s.rows.top();
    case CB_SETTOPINDEX:
      if (!s.rows.setTop(int(INT_PTR(wParam))))
        return CB_ERR;
      comboListChanged(s);
      return CB_OKAY;
    case CB_GETEDITSEL:
      if (!s.edit)
        return CB_ERR;
      return SendMessageW(s.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
      if (!s.edit)
        return CB_ERR;
      SendMessageW(s.edit, EM_SETSEL, WPARAM(INT_PTR(SHORT(LOWORD(std::uintptr_t(lParam))))),
                   LPARAM(SHORT(HIWORD(std::uintptr_t(lParam)))));
      return TRUE;
    case CB_SETITEMHEIGHT:
      return setItemHeight(s, wParam, lParam);
    case CB_GETITEMHEIGHT:
      return INT_PTR(wParam) == -1 ? s.fieldHeight : s.rowHeight;
    case CB_GETDROPPEDSTATE:
      return s.dropped;
    case CB_SETEXTENDEDUI:
      s.extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s.extendedUI;

    case WM_SETREDRAW:
      s.redrawOff = wParam == 0;
      DefWindowProcW(hwnd, message, wParam, lParam);
      if (wParam) {
        // Turned back on: one repaint for all that changed meanwhile.
        InvalidateRect(hwnd, nullptr, TRUE);
        if (s.dropped)
          comboListChanged(s);
      }
      return 0;
    case WM_SETFONT: {
      // An owner-drawn combo's heights are its owner's: a new font keeps them.
      bool keepField = s.fieldHeightSet, keepRows = s.rowHeightSet;
      if (isOwnerDraw(s))
        s.fieldHeightSet = s.rowHeightSet = true;
      takeFont(s, reinterpret_cast<HFONT>(wParam));
      s.fieldHeightSet = keepField;
      s.rowHeightSet = keepRows;
      if (s.edit)
        SendMessageW(s.edit, WM_SETFONT, wParam, lParam);
      fitField(s);
      placeEdit(s);
      comboListChanged(s);
      if (LOWORD(std::uintptr_t(lParam)))
        redraw(s);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT:
      return setText(s, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT: {
      std::u16string text = fieldText(s);
      return copyOut(text, reinterpret_cast<LPWSTR>(lParam), wParam);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(fieldText(s).size());
    case WM_ENABLE:
      if (s.edit)
        EnableWindow(s.edit, wParam != 0);
      if (!wParam && s.dropped)
        closeComboList(s, false);
      redraw(s);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto* msg = reinterpret_cast<const MSG*>(lParam);
      if (s.dropped && msg && msg->message == WM_KEYDOWN &&
          (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }

    case WM_COMMAND:
      // The edit tells its parent, the combo, of every change; only typing is the user's.
      if (s.edit && reinterpret_cast<HWND>(lParam) == s.edit && HIWORD(wParam) == EN_CHANGE && !s.settingEdit)
        sendComboNotify(hwnd, CBN_EDITCHANGE);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // Every colour the combo is asked for is its parent's to give, its answer passed on as it
      // is: a parent that gives no brush gets none from here either (the part asking falls
      // back to its own default), as on Win32. The kinds no part of the combo asks for were
      // answered by the default procedure, past the parent.
      HWND parent = GetParent(hwnd);
      return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
    }

    case WM_SETFOCUS:
      if (s.edit) {
        // The focus arriving selects the field's text; a WM_SETFOCUS while the field has the
        // focus already leaves the caret where it is.
        bool had = s.focused;
        SetFocus(s.edit);
        if (!had && IsWindow(s.edit) && GetFocus() == s.edit)
          SendMessageW(s.edit, EM_SETSEL, 0, -1);
        return 0;
      }
      s.focused = true;
      redraw(s);
      return 0;
    case WM_KILLFOCUS:
      if (s.edit)
        return 0;
      s.focused = false;
      redraw(s);
      if (s.dropped)
        closeComboList(s, false);
      return 0;
    case WM_KEYDOWN:
      if (onKey(s, wParam, false))
        return 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CHAR:
      // An editable combo's characters are its field's, whoever sends them to the combo.
      if (s.edit)
        return SendMessageW(s.edit, WM_CHAR, wParam, lParam);
      onChar(s, char16_t(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      if (!s.dropped)
        return DefWindowProcW(hwnd, message, wParam, lParam);
      int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      int top = std::clamp(s.rows.top() - notches * 3, 0, std::max(0, s.rows.count() - s.visibleRows));
      s.rows.setTop(top);
      comboListChanged(s);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT button = comboButtonRect(s);
      // An editable combo opens from its button only; clicks on the text go to the edit.
      if (s.edit && !PtInRect(&button, pt))
        return 0;
      HWND focus = s.edit ? s.edit : hwnd;
      if (GetFocus() != focus) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || comboStateOf(hwnd) != &s)
          return 0;
      }
      if (s.dropped) {
        closeComboList(s, false);
        return 0;
      }
      openComboList(s);
      s.openedByPress = s.dropped;
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the painting fills every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps))
        paintComboField(s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK comboWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* s = new ComboState;
    s->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    // The scroll bar belongs to the dropped list; the field never shows one.
    DWORD style = styleOf(hwnd);
    s->listScrollBar = (style & WS_VSCROLL) != 0;
    if (style & (WS_VSCROLL | WS_HSCROLL))
      SetWindowLongW(hwnd, GWL_STYLE, LONG(style & ~(WS_VSCROLL | WS_HSCROLL)));
    combo::takeFont(*s, nullptr);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  ComboState* s = comboStateOf(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return handle(*s, message, wParam, lParam);
}

}  // namespace combo

ComboState* comboStateOf(HWND combo) {
  return reinterpret_cast<ComboState*>(GetWindowLongPtrW(combo, 0));
}

DWORD comboKind(const ComboState& s) {
  return (combo::styleOf(s.hwnd) & 3) == CBS_DROPDOWNLIST ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
}

bool isOwnerDraw(const ComboState& s) {
  return (combo::styleOf(s.hwnd) & CBS_OWNERDRAWFIXED) != 0;
}

bool keepsData(const ComboState& s) {
  return (combo::styleOf(s.hwnd) & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS)) == CBS_OWNERDRAWFIXED;
}

int comboFieldWindowHeight(const ComboState& s) {
  return s.fieldHeight + 6;
}

RECT comboButtonRect(const ComboState& s) {
  RECT client{};
  GetClientRect(s.hwnd, &client);
  int width = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{std::max<LONG>(2, client.right - 2 - width), 2, std::max<LONG>(2, client.right - 2),
              std::max<LONG>(2, client.bottom - 2)};
}

RECT comboItemRect(const ComboState& s) {
  RECT button = comboButtonRect(s);
  return RECT{3, 3, std::max<LONG>(3, button.left - 1), 3 + s.fieldHeight};
}

void commitComboRow(ComboState& s, int row, bool closed) {
  HWND hwnd = s.hwnd;
  s.rows.setCurrent(row);
  combo::redraw(s);
  // The field takes the row's text right after CBN_SELCHANGE, as on Win32: a parent reads the
  // old text there (and the new one with CB_GETCURSEL and CB_GETLBTEXT). The parent may end the
  // combo at each notification.
  auto showInField = [&] {
    if (!IsWindow(hwnd) || comboStateOf(hwnd) != &s)
      return false;
    combo::showCurrentInEdit(s);
    if (s.edit)
      SendMessageW(s.edit, EM_SETSEL, 0, -1);
    return IsWindow(hwnd) != FALSE;
  };
  if (closed) {
    sendComboNotify(hwnd, CBN_SELENDOK);
    if (IsWindow(hwnd))
      sendComboNotify(hwnd, CBN_SELCHANGE);
    showInField();
    return;
  }
  sendComboNotify(hwnd, CBN_SELCHANGE);
  if (showInField())
    sendComboNotify(hwnd, CBN_SELENDOK);
}

void sendComboNotify(HWND combo, WORD code) {
  HWND parent = GetParent(combo);
  if (!parent)
    return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetWindowLongPtrW(combo, GWLP_ID)), code),
               reinterpret_cast<LPARAM>(combo));
}

HBRUSH comboColours(HWND combo, UINT message, HDC dc, HWND from) {
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(combo))
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(from)));
  if (!brush && IsWindow(combo))
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcW(combo, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(from)));
  return brush;
}

void installComboControl() {
  setSystemClassProc(u"COMBOBOX", combo::comboWindowProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                     int(sizeof(void*)));
  installComboListClass();
}

}  // namespace platform
