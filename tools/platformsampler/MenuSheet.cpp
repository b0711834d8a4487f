// The menu sheet: a right click on it opens a popup menu of "One" (1), "Two" checked (2), a
// separator, "Grey" grayed (4), "Image" with a bitmap (5) and "More" opening "Deep" (7). It
// prints "menu open" before the menu runs, "chosen <id>" after it (0: dismissed) and "tick"
// from a 100 ms timer, so that an outside check sees the timer running inside the menu's loop.
// Headless, it scripts itself: a right click, Down five times and Right; at the first tick in
// the menu the screen with the sheet and both levels is written to the PNG, then Enter.
#include <cstdio>
#include <string>
#include <vector>

#include "Sheet.h"
#include "platform/Display.h"
#include "platform/WinMenu.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace {

namespace input = platform::headless;

constexpr UINT_PTR tickTimer = 1;
constexpr UINT scriptMessage = WM_APP + 1;

WNDPROC sheetDefault = nullptr;
HBITMAP image = nullptr;
bool scripted = false;  // on the headless display
bool inMenu = false;
bool pictureTaken = false;
std::vector<std::string> lines;

void say(const std::string& line) {
  lines.push_back(line);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A 16x16 picture for the "Image" item: a blue square with a yellow centre.
HBITMAP makeImage() {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16}, centre{5, 5, 11, 11};
  HBRUSH blue = CreateSolidBrush(RGB(0x20, 0x40, 0xC0)), yellow = CreateSolidBrush(RGB(0xF0, 0xD0, 0x20));
  FillRect(dc, &all, blue);
  FillRect(dc, &centre, yellow);
  DeleteObject(blue);
  DeleteObject(yellow);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

HMENU buildMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"One");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 2, u"Two");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 4, u"Grey");
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
  item.wID = 5;
  item.dwTypeData = const_cast<LPWSTR>(u"Image");
  item.hbmpItem = image;
  InsertMenuItemW(menu, 0, FALSE, &item);
  HMENU more = CreatePopupMenu();
  AppendMenuW(more, MF_STRING, 7, u"Deep");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE | MIM_APPLYTOSUBMENUS;
  info.dwStyle = MNS_CHECKORBMP;
  SetMenuInfo(menu, &info);
  return menu;
}

void openMenu(HWND sheet, LPARAM where) {
  POINT at{short(LOWORD(where)), short(HIWORD(where))};
  if (where == -1) {  // from the keyboard: the sheet's corner
    at = POINT{10, 10};
    ClientToScreen(sheet, &at);
  }
  HMENU menu = buildMenu();
  say("menu open");
  if (scripted) {
    for (int i = 0; i < 5; ++i)
      input::pressKey(VK_DOWN);
    input::pressKey(VK_RIGHT);
  }
  inMenu = true;
  UINT chosen =
      UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VERTICAL, at.x, at.y, sheet, nullptr));
  inMenu = false;
  DestroyMenu(menu);
  say("chosen " + std::to_string(chosen));
}

// The first tick inside the scripted menu: the keys before it have been handled (timers come
// when nothing else is waiting), so the submenu is open.
void takePicture(HWND sheet) {
  RECT area;
  GetWindowRect(sheet, &area);
  if (input::snapshotScreen(area, sampler::pngPath()))
    pictureTaken = true;
  else
    std::fprintf(stderr, "platformsampler: cannot write %s\n", sampler::pngPath().c_str());
  input::pressKey(VK_RETURN);
}

LRESULT CALLBACK sheetSubclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CONTEXTMENU:
      openMenu(hwnd, l);
      return 0;
    case WM_TIMER:
      if (w != tickTimer)
        break;
      say("tick");
      if (scripted && inMenu && !pictureTaken)
        takePicture(hwnd);
      return 0;
    case scriptMessage: {
      POINT p{60, 40};
      ClientToScreen(hwnd, &p);
      input::click(p.x, p.y, 1);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd, tickTimer);
      break;
  }
  return CallWindowProcW(sheetDefault, hwnd, m, w, l);
}

void setup(HWND sheet) {
  std::string error;
  if (!platform::pinTestFonts(&error))
    std::fprintf(stderr, "platformsampler: %s\n", error.c_str());
  scripted = std::string(platform::display().name()) == "headless";
  image = makeImage();
  sheetDefault = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetSubclass)));
  SetTimer(sheet, tickTimer, 100, nullptr);
  if (scripted)
    PostMessageW(sheet, scriptMessage, 0, 0);
}

void paint(HWND sheet, HDC dc) {
  RECT r;
  GetClientRect(sheet, &r);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, u"Right click for the menu", -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old);
}

bool check(HWND, std::string* why) {
  std::size_t open = 0, tick = 0, chosen = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "menu open" && !open)
      open = i + 1;
    else if (lines[i] == "tick" && open && !tick)
      tick = i + 1;
    else if (lines[i].rfind("chosen ", 0) == 0 && open && !chosen)
      chosen = i + 1;
  }
  if (!open || !chosen) {
    *why = "the menu did not open and return";
    return false;
  }
  if (!tick || tick > chosen) {
    *why = "no tick while the menu ran";
    return false;
  }
  if (lines[chosen - 1] != "chosen 7") {
    *why = "Down x5, Right, Enter gave \"" + lines[chosen - 1] + "\", not \"chosen 7\"";
    return false;
  }
  if (!pictureTaken) {
    *why = "no picture taken inside the menu";
    return false;
  }
  return true;
}

void finish(HWND) {
  if (image)
    DeleteObject(image);
  image = nullptr;
}

}  // namespace

ZORV_SAMPLER_SHEET({"menu", 320, 200, setup, paint, check, finish, nullptr, true});
