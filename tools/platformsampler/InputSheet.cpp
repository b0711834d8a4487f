// The input sheet: a scripted session of pointer and keys against two panes on the sheet,
// printed a line per message as "<window> <WM_NAME> <wParam hex> <lParam hex>". The check
// wants the cursor asked for before each window's first mouse move and Ctrl+C typed as 3.
// The script's points are in the sheet's client area, so that it drives the sheet wherever it
// stands: at (0, 0) on the headless display, inside a framed window under --display x11. There
// it is fed to the window system's raw-input path, not to the X server (the server's pointer
// stays where it is), and the live session follows.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Sheet.h"
#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

namespace input = platform::headless;

std::vector<std::string> lines;
std::map<HWND, const char*> names;
WNDPROC sheetDefault = nullptr;

const char* messageName(UINT m) {
  static const std::map<UINT, const char*> table = {
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
  };
  auto it = table.find(m);
  return it == table.end() ? nullptr : it->second;
}

void note(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  const char* name = messageName(m);
  auto who = names.find(hwnd);
  if (!name || who == names.end())
    return;
  char line[128];
  std::snprintf(line, sizeof line, "%s %s %08lx %08lx", who->second, name, static_cast<unsigned long>(w),
                static_cast<unsigned long>(static_cast<DWORD>(l)));
  lines.push_back(line);
}

LRESULT CALLBACK paneProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  note(hwnd, m, w, l);
  if (m == WM_LBUTTONDOWN)
    SetFocus(hwnd);  // as controls do
  if (m == WM_MOUSEMOVE && names[hwnd] == std::string("field"))
    SetCursor(reinterpret_cast<HCURSOR>(std::uintptr_t(0x1D0)));  // wins over the class cursor
  return DefWindowProcW(hwnd, m, w, l);
}

LRESULT CALLBACK sheetSubclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  note(hwnd, m, w, l);
  return CallWindowProcW(sheetDefault, hwnd, m, w, l);
}

HWND pane(HWND parent, const char16_t* cls, int colour, UINT style, const char* name, int x, int y) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = paneProc;
  wc.hbrBackground = GetSysColorBrush(colour);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  HWND h =
      CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, 140, 80, parent, nullptr, nullptr, nullptr);
  names[h] = name;
  return h;
}

// A point of the sheet's client area on the screen.
POINT at(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

void click(HWND window, int x, int y) {
  POINT p = at(window, x, y);
  input::click(p.x, p.y);
}

void moveMouse(HWND window, int x, int y) {
  POINT p = at(window, x, y);
  input::moveMouse(p.x, p.y);
}

void session(HWND window) {
  if (std::string(platform::display().name()) != "headless") {
    std::printf(
        "# %s: the script below is fed to the window system's input, not to the server; its\n"
        "# pointer stays where it is. The live session follows it.\n",
        platform::display().name());
  }
  names[window] = "sheet";
  sheetDefault = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetSubclass)));
  pane(window, u"inputsheet_button", COLOR_3DFACE, CS_DBLCLKS, "button", 10, 10);
  pane(window, u"inputsheet_field", COLOR_WINDOW, 0, "field", 170, 10);
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  platform::pumpUntilIdle();
  lines.push_back("# click twice on the button of an inactive sheet");
  click(window, 50, 40);
  click(window, 50, 40);
  platform::pumpUntilIdle();
  lines.push_back("# click into the field, then Shift+A, Ctrl+C, Enter, Tab, the wheel");
  click(window, 230, 40);
  input::keyDown(VK_LSHIFT);
  input::pressKey('A');
  input::keyUp(VK_LSHIFT);
  input::keyDown(VK_CONTROL);
  input::pressKey('C');
  input::keyUp(VK_CONTROL);
  input::pressKey(VK_RETURN);
  input::pressKey(VK_TAB);
  input::mouseWheel(-WHEEL_DELTA);
  platform::pumpUntilIdle();
  lines.push_back("# right click on the button, then leave it for the sheet");
  moveMouse(window, 60, 50);
  input::mouseButton(1, true);
  input::mouseButton(1, false);
  moveMouse(window, 60, 150);
  platform::pumpUntilIdle();
  for (const std::string& line : lines)
    std::printf("%s\n", line.c_str());
}

bool check(HWND, std::string* why) {
  std::map<std::string, bool> cursorAsked;
  bool ctrlC = false;
  for (const std::string& line : lines) {
    std::string window = line.substr(0, line.find(' '));
    if (line.find(" WM_SETCURSOR ") != std::string::npos)
      cursorAsked[window] = true;
    if (line.find(" WM_MOUSEMOVE ") != std::string::npos && !cursorAsked[window]) {
      *why = "WM_MOUSEMOVE before WM_SETCURSOR: " + line;
      return false;
    }
    if (line.find(" WM_CHAR 00000003 ") != std::string::npos)
      ctrlC = true;
  }
  if (!ctrlC) {
    *why = "Ctrl+C typed no WM_CHAR 3";
    return false;
  }
  return true;
}

}  // namespace

ZORV_SAMPLER_SHEET({"input", 320, 160, session, nullptr, check});
