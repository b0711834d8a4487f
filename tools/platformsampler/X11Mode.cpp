// The sampler on the X11 display: the sheet in a framed window on the server of $DISPLAY; every
// message its windows take from the queue is printed as "<WM_NAME> <wParam hex> <lParam hex>".
// Ctrl+C copies the title to the clipboard, Ctrl+V prints "paste <text>" (while the sheet
// window itself has the focus); closing exits.
#include "X11Mode.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/x11/X11Display.h"

namespace sampler {
namespace {

// Runs a sheet as an interactive window and logs its queue. runOnX11 installs the display, creates
// the window and pumps messages: each is looked up here, printed if it has a name, tried as a
// shortcut and then dispatched. A null name keeps a message out of the log but not from its
// window. frameProc forwards to the sheet's procedure held in sheetPaint, which must be set before
// the window is created, since creation already sends messages. Destroying sheetWindow ends the
// loop.
const char* messageName(UINT m) {
  static const std::map<UINT, const char*> table = {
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
      {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
      {WM_MBUTTONUP, "WM_MBUTTONUP"},
      {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_PAINT, "WM_PAINT"},
      {WM_TIMER, "WM_TIMER"},
      {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
      {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
  };
  auto it = table.find(m);
  return it == table.end() ? nullptr : it->second;
}

HWND sheetWindow = nullptr;

// Room is made for the terminator too: the 12 characters of "zorv sampler" take 13 WCHARs. After
// SetClipboardData succeeds the block belongs to the clipboard, so it is not freed here.
void copyTitle() {
  WCHAR title[128];
  int n = GetWindowTextW(sheetWindow, title, 128);
  if (!OpenClipboard(sheetWindow))
    return;
  // Drops the old contents and makes the sheet window the owner, which has to happen before new
  // data is set.
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::size_t(n + 1) * sizeof(WCHAR));
  if (auto* p = static_cast<WCHAR*>(GlobalLock(h))) {
    std::copy(title, title + n + 1, p);
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
  }
  CloseClipboard();
}

// The text is copied while the block is locked, because the handle stays the clipboard's and must
// not be used after CloseClipboard. Without text on the clipboard an empty "paste " line is still
// printed.
void printPaste() {
  if (!OpenClipboard(sheetWindow))
    return;
  std::string text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(h)))
      text = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  std::printf("paste %s\n", text.c_str());
  std::fflush(stdout);
}
WNDPROC sheetPaint = nullptr;

// sheetWindow is still null while CreateWindowExW runs, so a window destroyed during a failed
// creation posts no quit. WM_DESTROY is forwarded as well, which lets the sheet's finish run.
LRESULT CALLBACK frameProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY && hwnd == sheetWindow)
    PostQuitMessage(0);
  return sheetPaint(hwnd, m, w, l);
}

}  // namespace

int runOnX11(const Sheet& sheet, WNDPROC sheetProc) {
  std::string error;
  std::unique_ptr<platform::x11::X11Display> display = platform::x11::X11Display::open(nullptr, &error);
  if (!display) {
    std::fprintf(stderr, "platformsampler: %s\n", error.c_str());
    return 1;
  }
  // Has to precede the class, cursor and window calls below, which work on the installed display.
  platform::setDisplay(std::move(display));
  sheetPaint = sheetProc;
  WNDCLASSW wc{};
  wc.lpfnWndProc = frameProc;
  wc.lpszClassName = u"platformsampler_x11";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  if (!RegisterClassW(&wc)) {
    std::fprintf(stderr, "platformsampler: cannot register the window class\n");
    return 1;
  }
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, sheet.width, sheet.height};
  // Grows the rectangle by caption and borders so that the client area keeps the sheet's size.
  // left and top may turn negative, hence the differences in the call below.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  sheetWindow = CreateWindowExW(0, u"platformsampler_x11", u"zorv sampler", style, 40, 40, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  if (!sheetWindow) {
    std::fprintf(stderr, "platformsampler: cannot create the window\n");
    return 1;
  }
  if (sheet.setup)
    sheet.setup(sheetWindow);
  ShowWindow(sheetWindow, SW_SHOW);
  UpdateWindow(sheetWindow);
  std::printf("window %s\n", "zorv sampler");
  std::fflush(stdout);
  MSG msg;
  // GetMessageW answers 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (const char* name = messageName(msg.message)) {
      // lParam is cut to 32 bits, so -1 prints as ffffffff and not as sixteen digits where long
      // has 64 bits.
      std::printf("%s %08lx %08lx\n", name, static_cast<unsigned long>(msg.wParam),
                  static_cast<unsigned long>(static_cast<DWORD>(msg.lParam)));
      std::fflush(stdout);
    }
    // Only while the sheet window itself has the focus: in a control they would clobber its own copy.
    bool sheetKey = msg.message == WM_KEYDOWN && msg.hwnd == sheetWindow && GetFocus() == sheetWindow &&
                    (GetKeyState(VK_CONTROL) & 0x8000);
    if (sheetKey && msg.wParam == 'C')
      copyTitle();
    else if (sheetKey && msg.wParam == 'V')
      printPaste();
    // Posts the WM_CHAR for a key press, which then comes through this loop and is logged on its
    // own line. Shortcut keys are passed on too.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  int status = int(msg.wParam);
  platform::setDisplay(nullptr);
  return status;
}

}  // namespace sampler
