// The controls sheet: radio buttons "A" (starting a group) "B" "C" and "D" (starting another),
// an owner-drawn drop-down list (id 20) of rows "row 0" to "row 199", an editable combo box and
// a trackbar from 0 to 200 at 50. Every WM_COMMAND, WM_NOTIFY and WM_HSCROLL the sheet gets from
// its controls is printed as "<control> <WM_NAME> <wParam hex> <lParam hex>" (WM_NOTIFY with the
// NMHDR code as lParam, WM_HSCROLL with 0),
// and at the end "state radio <A B C D as 0/1> combo <row> edit <text> track <position>", so
// that an outside check can drive the sheet under X11 and read back what arrived. On the
// headless display the list is shown dropped, and the picture is of the screen over the sheet,
// where the list lies over it.
#include <cstdio>
#include <map>
#include <string>

#include "Sheet.h"
#include "platform/system/Text.h"

namespace {

constexpr int listId = 20;
constexpr int editId = 21;
constexpr int trackId = 30;

std::map<HWND, const char*> controls;
WNDPROC sheetDefault = nullptr;

HWND named(const char* name) {
  for (const auto& [hwnd, n] : controls)
    if (std::string(n) == name)
      return hwnd;
  return nullptr;
}

const char* nameOf(HWND hwnd) {
  auto it = controls.find(hwnd);
  return it == controls.end() ? "?" : it->second;
}

void print(const char* control, const char* message, WPARAM w, DWORD l) {
  std::printf("%s %s %08lx %08lx\n", control, message, static_cast<unsigned long>(w),
              static_cast<unsigned long>(l));
  std::fflush(stdout);
}

// The owner-drawn rows: the highlight colours for the selected one, a focus rectangle.
void drawRow(const DRAWITEMSTRUCT& d) {
  bool selected = d.itemState & ODS_SELECTED;
  RECT r = d.rcItem;
  FillRect(d.hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (d.itemID != UINT(-1)) {
    HWND combo = d.hwndItem;
    WCHAR text[64] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, d.itemID, 0) < 63)
      SendMessageW(combo, CB_GETLBTEXT, d.itemID, reinterpret_cast<LPARAM>(text));
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(d.hDC, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(d.hDC, &tm);
    TextOutW(d.hDC, r.left + 4, (r.top + r.bottom - tm.tmHeight) / 2, text,
             int(std::char_traits<char16_t>::length(text)));
    SelectObject(d.hDC, old);
  }
  if (d.itemState & ODS_FOCUS)
    DrawFocusRect(d.hDC, &r);
}

LRESULT CALLBACK sheetSubclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && controls.count(reinterpret_cast<HWND>(l)))
    print(nameOf(reinterpret_cast<HWND>(l)), "WM_COMMAND", w, DWORD(l));
  if (m == WM_HSCROLL && controls.count(reinterpret_cast<HWND>(l)))
    print(nameOf(reinterpret_cast<HWND>(l)), "WM_HSCROLL", w, 0);
  if (m == WM_NOTIFY) {
    auto* header = reinterpret_cast<const NMHDR*>(l);
    print(nameOf(header->hwndFrom), "WM_NOTIFY", w, header->code);
  }
  if (m == WM_DRAWITEM && w == listId) {
    drawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
    return TRUE;
  }
  return CallWindowProcW(sheetDefault, hwnd, m, w, l);
}

HWND control(HWND sheet, const char* name, const char16_t* cls, const char16_t* text, DWORD style, int x,
             int y, int w, int h, int id) {
  HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, sheet,
                           reinterpret_cast<HMENU>(std::uintptr_t(id)), nullptr, nullptr);
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  controls[c] = name;
  return c;
}

void setup(HWND sheet) {
  sheetDefault = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetSubclass)));
  const char* names[] = {"A", "B", "C", "D"};
  const char16_t* captions[] = {u"A", u"B", u"C", u"D"};
  for (int i = 0; i < 4; ++i)
    control(sheet, names[i], u"BUTTON", captions[i],
            BS_AUTORADIOBUTTON | (i == 0 || i == 3 ? WS_GROUP | WS_TABSTOP : 0), 10, 10 + 24 * i, 100, 20,
            10 + i);
  SendMessageW(named("A"), BM_SETCHECK, BST_CHECKED, 0);
  // The heights given are the lists' room; the windows are the fields, 18 + 6 high.
  HWND list = control(sheet, "list", u"COMBOBOX", u"",
                      WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 130,
                      10, 200, 24 + 200, listId);
  SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), 18);
  SendMessageW(list, CB_SETITEMHEIGHT, 0, 18);
  SendMessageW(list, CB_SETEXTENDEDUI, TRUE, 0);
  for (int i = 0; i < 200; ++i)
    SendMessageW(list, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>((u"row " + platform::toU16(std::to_string(i).c_str())).c_str()));
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  HWND edit =
      control(sheet, "edit", u"COMBOBOX", u"", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_HASSTRINGS, 130,
              50, 200, 24 + 100, editId);
  SendMessageW(edit, CB_SETITEMHEIGHT, WPARAM(-1), 18);
  for (const char16_t* s : {u"alpha", u"beta", u"gamma"})
    SendMessageW(edit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  HWND track = control(sheet, "track", u"msctls_trackbar32", u"", WS_TABSTOP | TBS_FIXEDLENGTH, 10, 120, 200,
                       30, trackId);
  SendMessageW(track, TBM_SETTHUMBLENGTH, 12, 0);
  SendMessageW(track, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
  SendMessageW(track, TBM_SETPOS, TRUE, 50);
}

// Headless only: the list dropped, so that the picture shows it.
void beforeSnapshot(HWND) {
  HWND list = named("list");
  SetFocus(list);
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
}

bool check(HWND, std::string* why) {
  HWND list = named("list");
  if (!SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0)) {
    *why = "the list is not dropped";
    return false;
  }
  RECT field{};
  GetWindowRect(list, &field);
  if (field.bottom - field.top != 24) {
    *why = "the list's field is " + std::to_string(field.bottom - field.top) + " high, not 24";
    return false;
  }
  if (SendMessageW(list, CB_GETCOUNT, 0, 0) != 200) {
    *why = "the list does not hold 200 rows";
    return false;
  }
  if (SendMessageW(named("track"), TBM_GETPOS, 0, 0) != 50) {
    *why = "the trackbar is not at 50";
    return false;
  }
  return true;
}

void finish(HWND) {
  std::string radios;
  for (const char* name : {"A", "B", "C", "D"})
    radios += (SendMessageW(named(name), BM_GETCHECK, 0, 0) & BST_CHECKED) ? '1' : '0';
  HWND edit = named("edit");
  std::u16string text(std::size_t(GetWindowTextLengthW(edit)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
  std::printf("state radio %s combo %d edit %s track %d\n", radios.c_str(),
              int(SendMessageW(named("list"), CB_GETCURSEL, 0, 0)), platform::toU8(text).c_str(),
              int(SendMessageW(named("track"), TBM_GETPOS, 0, 0)));
  std::fflush(stdout);
}

}  // namespace

ZORV_SAMPLER_SHEET({"controls", 340, 240, setup, nullptr, check, finish, beforeSnapshot, false, true});
