// The edit sheet: the four kinds of edit the program uses, as the platform draws them: "single"
// holding "Wg" with the focus and "W" selected, "password", "readonly", and "multi" with 40
// wrapped lines scrolled to line 5. It prints "selection X0 Y0 X1 Y1" (the selected W's box in
// sheet pixels: the positions of characters 0 and 1, Y1 - Y0 the line height), a line
// "<edit> WM_COMMAND <wParam hex> <lParam hex>" for every notification the sheet gets, and at
// the end "text <edit> <UTF-8 text>" for each edit (CR, LF and backslash as \r, \n and \\), so that an
// outside check can type into the sheet under X11 and read back what arrived.
#include <cstdio>
#include <map>
#include <string>

#include "Sheet.h"
#include "platform/system/Text.h"

namespace {

std::map<HWND, const char*> edits;
WNDPROC sheetDefault = nullptr;

LRESULT CALLBACK sheetSubclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) {
    auto it = edits.find(reinterpret_cast<HWND>(l));
    if (it != edits.end()) {
      std::printf("%s WM_COMMAND %08lx %08lx\n", it->second, static_cast<unsigned long>(w),
                  static_cast<unsigned long>(static_cast<DWORD>(l)));
      std::fflush(stdout);
    }
  }
  return CallWindowProcW(sheetDefault, hwnd, m, w, l);
}

HWND edit(HWND sheet, const char* name, DWORD style, int x, int y, int w, int h) {
  HWND e =
      CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h,
                      sheet, reinterpret_cast<HMENU>(std::uintptr_t(edits.size() + 1)), nullptr, nullptr);
  SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  edits[e] = name;
  return e;
}

HWND named(const char* name) {
  for (const auto& [hwnd, n] : edits)
    if (std::string(n) == name)
      return hwnd;
  return nullptr;
}

void setup(HWND sheet) {
  sheetDefault = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetSubclass)));
  HWND single = edit(sheet, "single", ES_AUTOHSCROLL, 10, 10, 200, 24);
  HWND password = edit(sheet, "password", ES_AUTOHSCROLL | ES_PASSWORD, 10, 44, 200, 24);
  HWND readonly = edit(sheet, "readonly", ES_AUTOHSCROLL | ES_READONLY, 10, 78, 200, 24);
  HWND multi =
      edit(sheet, "multi", WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 10, 112, 200, 110);
  SetWindowTextW(single, u"Wg");
  SetWindowTextW(password, u"hidden");
  SetWindowTextW(readonly, u"read only");
  std::u16string lines;
  for (int i = 0; i < 20; ++i)
    lines += (i ? u"\r\nLine " : u"Line ") + platform::toU16(std::to_string(i).c_str()) +
             u" wraps its words at the edge";
  SetWindowTextW(multi, lines.c_str());
  SendMessageW(multi, EM_LINESCROLL, 0, 5);
  SetFocus(single);
  SendMessageW(single, EM_SETSEL, 0, 1);
  // The selected W's box, in the sheet's pixels.
  LRESULT first = SendMessageW(single, EM_POSFROMCHAR, 0, 0),
          second = SendMessageW(single, EM_POSFROMCHAR, 1, 0);
  POINT p0{GET_X_LPARAM(first), GET_Y_LPARAM(first)}, p1{GET_X_LPARAM(second), GET_Y_LPARAM(second)};
  MapWindowPoints(single, sheet, &p0, 1);
  MapWindowPoints(single, sheet, &p1, 1);
  TEXTMETRICW tm{};
  HDC dc = GetDC(single);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(single, WM_GETFONT, 0, 0)));
  GetTextMetricsW(dc, &tm);
  ReleaseDC(single, dc);
  std::printf("selection %ld %ld %ld %ld\n", long(p0.x), long(p0.y), long(p1.x), long(p1.y + tm.tmHeight));
  std::fflush(stdout);
}

bool check(HWND, std::string* why) {
  HWND single = named("single"), multi = named("multi");
  DWORD start = 0, end = 0;
  SendMessageW(single, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start != 0 || end != 1) {
    *why = "the W of \"single\" is not selected";
    return false;
  }
  if (GetFocus() != single) {
    *why = "\"single\" has no focus";
    return false;
  }
  if (GetScrollPos(multi, SB_VERT) != 5) {
    *why = "\"multi\" is not scrolled to line 5";
    return false;
  }
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  GetScrollInfo(multi, SB_VERT, &si);
  if (si.nMax + 1 != 40) {
    *why = "\"multi\" has " + std::to_string(si.nMax + 1) + " lines, not 40";
    return false;
  }
  return true;
}

void finish(HWND) {
  for (const char* name : {"single", "password", "readonly", "multi"}) {
    HWND e = named(name);
    std::u16string text(std::size_t(GetWindowTextLengthW(e)) + 1, u'\0');
    text.resize(std::size_t(GetWindowTextW(e, text.data(), int(text.size()))));
    // One line per edit: line ends and backslashes are written as C escapes.
    std::string shown;
    for (char c : platform::toU8(text))
      shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
    std::printf("text %s %s\n", name, shown.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

ZORV_SAMPLER_SHEET({"edit", 220, 232, setup, nullptr, check, finish});
