// TrackPopupMenuEx: each level of the menu is a popup window that is never activated; a nested
// loop (runNestedLoop) takes the keys and clicks meant for the menu and keeps timers, posted
// messages and painting running, until an item is chosen or the menu is dismissed.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/controls/menu/MenuModel.h"
#include "platform/text/LogicalFont.h"
#include "platform/text/TextMeasure.h"

namespace platform::menu {
namespace {

constexpr int checkColumn = 18;  // the check mark or the bitmap
constexpr int arrowColumn = 16;  // the submenu arrow
constexpr int separatorHeight = 8;
constexpr int scrollArrowHeight = 16;  // the bands at both ends of a level that scrolls
constexpr UINT hoverTimer = 1;
constexpr UINT hoverDelayMs = 400;
constexpr UINT scrollTimer = 2;
constexpr UINT scrollEveryMs = 60;
constexpr const char16_t* levelClass = u"#32768";

struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  // The items as they stood when the level opened: shared with the menu until it changes.
  std::shared_ptr<const std::vector<Item>> list = std::make_shared<const std::vector<Item>>();
  const std::vector<Item>& items() const { return *list; }
  std::vector<RECT> rects;  // each item, in the coordinates of the whole column of items
  int bitmapColumn = 0;     // a column of its own for item bitmaps (without MNS_CHECKORBMP)
  int highlight = -1;
  int hoverItem = -1;  // the submenu item the hover timer waits to open
  // A level taller than its monitor shows part of its items between two arrow bands.
  bool scrolls = false;
  int viewHeight = 0;  // the height shown of the column
  int scroll = 0;      // the column's offset in the view
  int scrollStep = 0;  // -1 or 1 while the pointer rests on an arrow band
  int top() const { return 2 + (scrolls ? scrollArrowHeight : 0); }
  int columnHeight() const { return rects.empty() ? 0 : rects.back().bottom; }
  int maxScroll() const { return std::max(0, columnHeight() - viewHeight); }
  // The item's rectangle in the level's client coordinates.
  RECT itemRect(std::size_t i) const {
    RECT r = rects[i];
    OffsetRect(&r, 0, top() - scroll);
    return r;
  }
};

struct Tracking {
  HWND owner = nullptr;
  bool notify = true;  // not TPM_NONOTIFY: the owner hears WM_INITMENUPOPUP
  std::vector<std::unique_ptr<Level>> levels;
  bool ended = false;
  bool awaitingUp = false;  // dismissed by a press outside: its release is eaten too
  UINT chosen = 0;
};

thread_local Tracking* active = nullptr;

// Measures the level's items and answers the window size, border included; a level taller
// than `maxHeight` scrolls. The menu font's face is looked up once and every item measured with
// it: a context call per item looked the context and its font up again each time, which made
// measuring a long menu cost more than painting the part of it that shows.
SIZE measure(Level& level, DWORD style, int maxHeight) {
  std::shared_ptr<LogicalFont> font = LogicalFont::stock(DEFAULT_GUI_FONT);
  std::shared_ptr<FontFace> face = font ? font->face() : nullptr;
  int textHeight = face ? face->metrics().tmHeight : 0;
  int rowHeight = std::max<int>(textHeight + 6, GetSystemMetrics(SM_CYMENU));
  bool bitmaps =
      std::any_of(level.items().begin(), level.items().end(), [](const Item& it) { return it.bitmap; });
  level.bitmapColumn = bitmaps && !(style & MNS_CHECKORBMP) ? checkColumn : 0;
  int textWidth = 0, y = 0;
  level.rects.clear();
  level.rects.reserve(level.items().size());
  for (const Item& it : level.items()) {
    int h = it.separator() ? separatorHeight : rowHeight;
    if (face && !it.separator() && !it.text.empty())
      textWidth = std::max(textWidth, measureText(*face, it.text.data(), int(it.text.size()), nullptr));
    level.rects.push_back(RECT{2, y, 0, y + h});
    y += h;
  }
  int width = std::max(60, checkColumn + level.bitmapColumn + 4 + textWidth + 8 + arrowColumn);
  for (RECT& r : level.rects)
    r.right = 2 + width;
  int height = y + 4;
  level.scrolls = height > maxHeight && maxHeight > 4 + 2 * scrollArrowHeight;
  level.viewHeight = level.scrolls ? maxHeight - 4 - 2 * scrollArrowHeight : y;
  return SIZE{width + 4, level.scrolls ? maxHeight : height};
}

RECT monitorArea(POINT at) {
  HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{sizeof info, {}, {}, 0};
  GetMonitorInfoW(monitor, &info);
  return info.rcMonitor;
}

// Where a level of `size` goes: at `at` on the point's monitor `area`, flipped at its right and
// bottom edges (to the left of `flipX` for a submenu), and kept on the monitor.
POINT place(POINT at, SIZE size, int flipX, const RECT& area) {
  POINT p = at;
  if (p.x + size.cx > area.right)
    p.x = flipX - size.cx;
  if (p.y + size.cy > area.bottom)
    p.y = std::max<LONG>(area.top, at.y - size.cy);
  p.x = std::clamp<LONG>(p.x, area.left, std::max<LONG>(area.left, area.right - size.cx));
  p.y = std::clamp<LONG>(p.y, area.top, std::max<LONG>(area.top, area.bottom - size.cy));
  return p;
}

// The first item whose rectangle reaches below column position `y` (items lie top to bottom).
std::size_t firstItemBelow(const Level& level, int y) {
  auto it = std::upper_bound(level.rects.begin(), level.rects.end(), y,
                             [](int v, const RECT& r) { return v < r.bottom; });
  return std::size_t(it - level.rects.begin());
}

// A small filled triangle pointing up (dir -1) or down (1) around (cx, cy).
void drawArrow(HDC dc, int cx, int cy, int dir, COLORREF ink) {
  HBRUSH b = CreateSolidBrush(ink);
  for (int d = 0; d < 4; ++d) {
    // The one-pixel tip is the row furthest in the arrow's direction.
    RECT bar{cx - d, cy - dir * (d - 2), cx + d + 1, cy - dir * (d - 2) + 1};
    FillRect(dc, &bar, b);
  }
  DeleteObject(b);
}

void paintLevel(Level& level, HDC dc, const RECT& dirty) {
  RECT all;
  GetClientRect(level.window, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &all, GetSysColorBrush(COLOR_3DSHADOW));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  RECT view{2, level.top(), all.right - 2, level.top() + level.viewHeight};
  if (level.scrolls) {
    int cx = (all.left + all.right) / 2;
    drawArrow(dc, cx, 2 + scrollArrowHeight / 2, -1,
              GetSysColor(level.scroll > 0 ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
    drawArrow(dc, cx, view.bottom + scrollArrowHeight / 2, 1,
              GetSysColor(level.scroll < level.maxScroll() ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
    // Items half in view stop at the arrow bands.
    HRGN clip = CreateRectRgn(view.left, view.top, view.right, view.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
  }
  // Only the items that can be seen are drawn: a long menu shows few of its items.
  RECT shown;
  if (!IntersectRect(&shown, &view, &dirty)) {
    SelectObject(dc, old);
    return;
  }
  std::size_t from = firstItemBelow(level, shown.top - level.top() + level.scroll);
  for (std::size_t i = from; i < level.items().size(); ++i) {
    const Item& it = level.items()[i];
    RECT r = level.itemRect(i);
    if (r.top >= shown.bottom)
      break;
    if (it.separator()) {
      int mid = (r.top + r.bottom) / 2;
      RECT line{r.left + 2, mid - 1, r.right - 2, mid};
      FillRect(dc, &line, GetSysColorBrush(COLOR_3DSHADOW));
      OffsetRect(&line, 0, 1);
      FillRect(dc, &line, GetSysColorBrush(COLOR_3DHIGHLIGHT));
      continue;
    }
    bool lit = int(i) == level.highlight;
    if (lit)
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF ink = GetSysColor(it.grayed() ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, ink);
    // With MNS_CHECKORBMP the check mark and the bitmap share the first column, the mark
    // winning; else the bitmap has a column of its own.
    bool checked = it.state & MFS_CHECKED;
    bool shared = level.bitmapColumn == 0;
    if (it.bitmap && !(shared && checked)) {
      BITMAP bm{};
      GetObjectW(it.bitmap, sizeof bm, &bm);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ was = SelectObject(mem, it.bitmap);
      int w = std::min<int>(bm.bmWidth, checkColumn), h = std::min<int>(bm.bmHeight, r.bottom - r.top);
      int x = r.left + (shared ? 0 : checkColumn) + (checkColumn - w) / 2;
      BitBlt(dc, x, (r.top + r.bottom - h) / 2, w, h, mem, 0, 0, SRCCOPY);
      SelectObject(mem, was);
      DeleteDC(mem);
    }
    if (checked) {
      // A check mark of two strokes.
      HPEN pen = CreatePen(PS_SOLID, 2, ink);
      HGDIOBJ was = SelectObject(dc, pen);
      int cx = r.left + checkColumn / 2, cy = (r.top + r.bottom) / 2;
      MoveToEx(dc, cx - 4, cy, nullptr);
      LineTo(dc, cx - 1, cy + 3);
      LineTo(dc, cx + 4, cy - 3);
      SelectObject(dc, was);
      DeleteObject(pen);
    }
    RECT text{r.left + checkColumn + level.bitmapColumn + 4, r.top, r.right - arrowColumn, r.bottom};
    // "&" is drawn as it stands.
    DrawTextW(dc, it.text.data(), int(it.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (it.sub) {
      int cx = r.right - arrowColumn / 2, cy = (r.top + r.bottom) / 2;
      for (int d = 0; d < 4; ++d) {
        RECT bar{cx - 2 + d, cy - 3 + d, cx - 1 + d, cy + 4 - d};
        HBRUSH b = CreateSolidBrush(ink);
        FillRect(dc, &bar, b);
        DeleteObject(b);
      }
    }
  }
  SelectObject(dc, old);
}

Level* levelOf(HWND hwnd) {
  if (!active)
    return nullptr;
  for (auto& l : active->levels)
    if (l->window == hwnd)
      return l.get();
  return nullptr;
}

LRESULT CALLBACK levelProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (Level* level = levelOf(hwnd))
        paintLevel(*level, dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

void registerClass() {
  static bool done = [] {
    WNDCLASSW wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = levelProc;
    // No class cursor: the first level holds the capture, which keeps the cursor as it was.
    wc.lpszClassName = levelClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)done;
}

void invalidateItem(const Level& level, int index) {
  if (index < 0 || !level.window)
    return;
  RECT r = level.itemRect(std::size_t(index));
  InvalidateRect(level.window, &r, FALSE);
}

void setScroll(Level& level, int scroll) {
  scroll = std::clamp(scroll, 0, level.maxScroll());
  if (scroll == level.scroll)
    return;
  level.scroll = scroll;
  if (level.window)
    InvalidateRect(level.window, nullptr, FALSE);
}

void scrollIntoView(Level& level, int index) {
  if (!level.scrolls || index < 0)
    return;
  const RECT& r = level.rects[std::size_t(index)];
  if (r.top < level.scroll)
    setScroll(level, r.top);
  else if (r.bottom > level.scroll + level.viewHeight)
    setScroll(level, r.bottom - level.viewHeight);
}

// The next item from `from` going `step` (1 or -1), wrapping and skipping separators.
int nextItem(const Level& level, int from, int step) {
  int n = int(level.items().size());
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (!level.items()[std::size_t(i)].separator())
      return i;
  }
  return -1;
}

// Opens a level for `menu` at `at` (screen); `flipX` is where it goes when flipped leftwards;
// `position` is the item of the level before that opens it (0 for the first level). The owner
// hears WM_INITMENUPOPUP first, so that it may fill or grey the items, and the level shows the
// items as they are then; the owner may also destroy the menu there.
bool openLevel(Tracking& t, HMENU handle, POINT at, int flipX, bool highlightFirst, int position) {
  if (t.notify && IsWindow(t.owner))
    SendMessageW(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle),
                 MAKELPARAM(WORD(position), FALSE));
  auto level = std::make_unique<Level>();
  level->menu = handle;
  DWORD style = 0;
  {
    std::lock_guard guard(lock());
    std::shared_ptr<Menu> m = find(handle);
    if (!m)
      return false;
    level->list = m->list;
    style = m->style;
  }
  if (level->items().empty())
    return false;
  RECT area = monitorArea(at);
  SIZE size = measure(*level, style, area.bottom - area.top);
  POINT p = place(at, size, flipX, area);
  level->highlight = highlightFirst ? nextItem(*level, -1, 1) : -1;
  scrollIntoView(*level, level->highlight);
  level->window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, levelClass, u"", WS_POPUP, p.x, p.y,
                                  size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
  if (!level->window)
    return false;
  HWND window = level->window;
  t.levels.push_back(std::move(level));
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  return true;
}

void closeLevelsAfter(Tracking& t, std::size_t keep) {
  while (t.levels.size() > keep) {
    HWND window = t.levels.back()->window;
    t.levels.pop_back();
    DestroyWindow(window);
  }
}

void setHighlight(Level& level, int index) {
  if (level.highlight == index)
    return;
  invalidateItem(level, level.highlight);
  level.highlight = index;
  invalidateItem(level, index);
  scrollIntoView(level, index);
}

// Opens the submenu of the level's highlighted item, on its first item when `withFirst`.
void openSubmenu(Tracking& t, std::size_t depth, bool withFirst) {
  Level& level = *t.levels[depth];
  if (level.highlight < 0)
    return;
  const Item& it = level.items()[std::size_t(level.highlight)];
  if (!it.sub || it.grayed())
    return;
  closeLevelsAfter(t, depth + 1);
  RECT r = level.itemRect(std::size_t(level.highlight));
  RECT frame;
  GetWindowRect(level.window, &frame);
  POINT at{frame.right - 2, frame.top + r.top - 2};
  openLevel(t, it.sub, at, frame.left + 2, withFirst, level.highlight);
}

void choose(Tracking& t, const Item& it) {
  if (it.separator() || it.grayed())
    return;
  t.chosen = it.id;
  t.ended = true;
}

// Where a screen point falls: the level and item under it (item -1 between items), and the
// arrow band of a scrolling level (-1 the upper, 1 the lower, 0 none).
bool hit(Tracking& t, POINT screen, std::size_t* depth, int* item, int* band) {
  for (std::size_t d = t.levels.size(); d-- > 0;) {
    const Level& level = *t.levels[d];
    RECT frame;
    GetWindowRect(level.window, &frame);
    if (!PtInRect(&frame, screen))
      continue;
    *depth = d;
    *item = -1;
    *band = 0;
    POINT p = screen;
    ScreenToClient(level.window, &p);
    if (level.scrolls && p.y < level.top()) {
      *band = -1;
    } else if (level.scrolls && p.y >= level.top() + level.viewHeight) {
      *band = 1;
    } else {
      int y = p.y - level.top() + level.scroll;
      std::size_t i = firstItemBelow(level, y);
      if (i < level.rects.size() && y >= level.rects[i].top && p.x >= level.rects[i].left &&
          p.x < level.rects[i].right)
        *item = int(i);
    }
    return true;
  }
  return false;
}

// The scroll step of a level: one item.
int scrollUnit(const Level& level) {
  return level.rects.empty() ? 16 : int(level.rects.front().bottom - level.rects.front().top);
}

void onKey(Tracking& t, WPARAM key) {
  std::size_t depth = t.levels.size() - 1;
  Level& level = *t.levels[depth];
  switch (key) {
    case VK_DOWN:
      setHighlight(level, nextItem(level, level.highlight, 1));
      break;
    case VK_UP:
      setHighlight(level, nextItem(level, level.highlight, -1));
      break;
    case VK_RIGHT:
      openSubmenu(t, depth, true);
      break;
    case VK_LEFT:
      if (depth > 0)
        closeLevelsAfter(t, depth);
      break;
    case VK_ESCAPE:
      if (depth > 0)
        closeLevelsAfter(t, depth);
      else
        t.ended = true;
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (level.highlight < 0)
        break;
      if (level.items()[std::size_t(level.highlight)].sub)
        openSubmenu(t, depth, true);
      else
        choose(t, level.items()[std::size_t(level.highlight)]);
      break;
  }
}

// Takes the messages meant for the menu: keys, and the mouse anywhere on the screen.
bool filter(Tracking& t, MSG& msg) {
  if (t.awaitingUp && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) {
    t.ended = true;
    return true;
  }
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      onKey(t, msg.wParam);
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
      return true;
    case WM_TIMER:
      if (Level* level = levelOf(msg.hwnd); level && msg.wParam == scrollTimer) {
        if (level->scrollStep)
          setScroll(*level, level->scroll + level->scrollStep * scrollUnit(*level));
        else
          KillTimer(msg.hwnd, scrollTimer);
        return true;
      }
      if (Level* level = levelOf(msg.hwnd); level && msg.wParam == hoverTimer) {
        KillTimer(msg.hwnd, hoverTimer);
        for (std::size_t d = 0; d < t.levels.size(); ++d)
          if (t.levels[d].get() == level && level->highlight == level->hoverItem)
            openSubmenu(t, d, false);
        return true;
      }
      return false;
  }
  bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
              msg.message == WM_MBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN ||
              msg.message == WM_NCRBUTTONDOWN;
  bool up = msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP || msg.message == WM_MBUTTONUP ||
            msg.message == WM_NCLBUTTONUP || msg.message == WM_NCRBUTTONUP;
  bool move = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
  bool other = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
  if (!down && !up && !move && !other)
    return false;
  if (t.awaitingUp) {
    t.ended = up || down;
    return true;
  }
  std::size_t depth = 0;
  int item = -1, band = 0;
  bool onMenu = hit(t, msg.pt, &depth, &item, &band);
  if (down && !onMenu) {
    // A press outside dismisses the menu and goes no further; nor does its release, which
    // would otherwise reach the window under the pointer (a right button's release there asks
    // for the context menu again). The levels go at once; the loop waits for the release.
    for (auto& level : t.levels)
      ShowWindow(level->window, SW_HIDE);
    t.awaitingUp = true;
    return true;
  }
  if (!onMenu)
    return true;
  Level& level = *t.levels[depth];
  if (msg.message == WM_MOUSEWHEEL) {
    int notches = GET_WHEEL_DELTA_WPARAM(msg.wParam) / WHEEL_DELTA;
    setScroll(level, level.scroll - notches * 3 * scrollUnit(level));
    return true;
  }
  if (move && band != level.scrollStep) {
    // Resting on an arrow band scrolls on the clock; leaving it stops.
    level.scrollStep = band;
    if (band)
      SetTimer(level.window, scrollTimer, scrollEveryMs, nullptr);
    else
      KillTimer(level.window, scrollTimer);
  }
  if (move) {
    if (item >= 0 && level.items()[std::size_t(item)].separator())
      item = -1;
    if (item >= 0 && item != level.highlight) {
      setHighlight(level, item);
      closeLevelsAfter(t, depth + 1);
      KillTimer(level.window, hoverTimer);
      if (level.items()[std::size_t(item)].sub) {
        level.hoverItem = item;
        SetTimer(level.window, hoverTimer, hoverDelayMs, nullptr);
      }
    }
  } else if (up && item >= 0) {
    const Item& it = level.items()[std::size_t(item)];
    if (it.sub) {
      setHighlight(level, item);
      openSubmenu(t, depth, false);
    } else {
      choose(t, it);
    }
  }
  return true;
}

}  // namespace
}  // namespace platform::menu

using namespace platform::menu;

BOOL TrackPopupMenuEx(HMENU handle, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  {
    std::lock_guard guard(lock());
    if (!find(handle))
      return FALSE;
  }
  if (active) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  if (!owner || !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  registerClass();
  Tracking t;
  active = &t;
  // The first level holds the capture while the menu runs: every pointer message comes to the
  // menu, so the click that dismisses it never reaches the window under the pointer. The capture
  // there was before is given back.
  HWND capturedBefore = GetCapture();
  struct Reset {
    Tracking& t;
    HWND capturedBefore;
    bool grabbed = false;
    ~Reset() {
      if (grabbed)
        platform::display().releaseInput();
      bool held = !t.levels.empty() && GetCapture() == t.levels.front()->window;
      closeLevelsAfter(t, 0);
      active = nullptr;
      if (held && capturedBefore && IsWindow(capturedBefore))
        SetCapture(capturedBefore);
    }
  } reset{t, capturedBefore};
  t.owner = owner;
  t.notify = !(flags & TPM_NONOTIFY);
  if (!openLevel(t, handle, POINT{x, y}, x, false, 0))
    return FALSE;
  SetCapture(t.levels.front()->window);
  // On a screen shared with other programs the menu holds the pointer and the keyboard, so a
  // click anywhere else ends it; refused, it runs without.
  reset.grabbed = platform::display().grabInput(t.levels.front()->window);
  HWND wasActive = GetActiveWindow();
  platform::NestedLoop loop;
  loop.owner = owner;
  loop.done = [&] {
    // Dismissed when the menu went away or another window took the activation.
    if (!IsMenu(handle))
      return true;
    return t.ended || GetActiveWindow() != wasActive;
  };
  loop.filter = [&](MSG& msg) { return filter(t, msg); };
  platform::NestedLoopEnd end = platform::runNestedLoop(loop);
  UINT chosen = end == platform::NestedLoopEnd::Done && IsMenu(handle) ? t.chosen : 0;
  if (flags & TPM_RETURNCMD)
    return BOOL(chosen);
  if (chosen && !(flags & TPM_NONOTIFY))
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
  // Without TPM_RETURNCMD the answer says the menu was shown, whatever the user did with it.
  return TRUE;
}

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(handle, flags, x, y, owner, nullptr);
}
