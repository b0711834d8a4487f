// Popup menus: building them by command and by position, refusing what is not a menu, and
// choosing from them with keys and clicks in their own loop, which leaves the owner untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/WinMenu.h"
#include "platform/headless/Headless.h"

namespace {

MENUITEMINFOW textItem(UINT id, const char16_t* text, UINT state = 0) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
  info.fType = MFT_STRING;
  info.wID = id;
  info.fState = state;
  info.dwTypeData = const_cast<LPWSTR>(text);
  return info;
}

UINT idAt(HMENU m, int position) {
  return GetMenuItemID(m, position);
}

TEST(MenuItems, ByCommandAndByPositionAndWhatIsRefused) {
  HMENU m = CreatePopupMenu();
  ASSERT_NE(m, nullptr);
  MENUITEMINFOW a = textItem(10, u"Ten"), b = textItem(20, u"Twenty"), c = textItem(15, u"Fifteen");
  ASSERT_TRUE(InsertMenuItemW(m, 0, TRUE, &a));
  ASSERT_TRUE(InsertMenuItemW(m, 0, FALSE, &b)) << "before command 0, which no item has: appended";
  ASSERT_TRUE(InsertMenuItemW(m, 20, FALSE, &c)) << "before command 20";
  ASSERT_EQ(GetMenuItemCount(m), 3);
  EXPECT_EQ(idAt(m, 0), 10u);
  EXPECT_EQ(idAt(m, 1), 15u);
  EXPECT_EQ(idAt(m, 2), 20u);

  // Enabling answers the state before.
  EXPECT_EQ(EnableMenuItem(m, 15, MF_BYCOMMAND | MF_GRAYED), UINT(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(m, 1, MF_BYPOSITION | MF_ENABLED), UINT(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(m, 99, MF_BYCOMMAND | MF_GRAYED), UINT(-1));

  // Text read back, and changed.
  MENUITEMINFOW change{};
  change.cbSize = sizeof change;
  change.fMask = MIIM_STRING | MIIM_STATE;
  change.dwTypeData = const_cast<LPWSTR>(u"Fünfzehn");
  change.fState = MFS_CHECKED;
  ASSERT_TRUE(SetMenuItemInfoW(m, 15, FALSE, &change));
  char16_t text[16] = {};
  MENUITEMINFOW read{};
  read.cbSize = sizeof read;
  read.fMask = MIIM_STRING | MIIM_STATE;
  read.dwTypeData = text;
  read.cch = 16;
  ASSERT_TRUE(GetMenuItemInfoW(m, 1, TRUE, &read));
  EXPECT_EQ(std::u16string(text), u"Fünfzehn");
  EXPECT_EQ(read.fState & MFS_CHECKED, MFS_CHECKED);

  // A submenu: found by command through its parent, destroyed with the item that holds it.
  HMENU sub = CreatePopupMenu();
  MENUITEMINFOW deep = textItem(30, u"Deep");
  ASSERT_TRUE(InsertMenuItemW(sub, 0, TRUE, &deep));
  MENUITEMINFOW more = textItem(0, u"More");
  more.fMask |= MIIM_SUBMENU;
  more.hSubMenu = sub;
  ASSERT_TRUE(InsertMenuItemW(m, 3, TRUE, &more));
  EXPECT_EQ(GetSubMenu(m, 3), sub);
  EXPECT_EQ(EnableMenuItem(m, 30, MF_BYCOMMAND | MF_GRAYED), UINT(MF_ENABLED)) << "found in the submenu";
  // Inserted into itself, or into its own submenu: refused.
  MENUITEMINFOW loop = textItem(0, u"Loop");
  loop.fMask |= MIIM_SUBMENU;
  loop.hSubMenu = m;
  EXPECT_FALSE(InsertMenuItemW(m, 0, TRUE, &loop));
  EXPECT_FALSE(InsertMenuItemW(sub, 0, TRUE, &loop));
  EXPECT_EQ(GetMenuItemCount(sub), 1);
  ASSERT_TRUE(DeleteMenu(m, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  SetLastError(0);
  EXPECT_FALSE(DestroyMenu(sub)) << "taken already";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);

  struct Bad {
    const char* name;
    std::function<bool()> call;
  };
  const Bad bad[] = {
      {"count", [] { return GetMenuItemCount(nullptr) == -1; }},
      {"insert", [&] { return !InsertMenuItemW(nullptr, 0, TRUE, &a); }},
      {"enable", [&] { return EnableMenuItem(sub, 0, MF_BYPOSITION) == UINT(-1); }},
      {"delete", [&] { return !DeleteMenu(sub, 0, MF_BYPOSITION); }},
      {"destroy", [] { return !DestroyMenu(nullptr); }},
      {"track", [&] { return !TrackPopupMenuEx(sub, TPM_RETURNCMD, 0, 0, nullptr, nullptr); }},
  };
  for (const Bad& c : bad) {
    SetLastError(0);
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE) << c.name;
  }
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(IsMenu(m));
}

// The sampler's menu: "One" (1), "Two" checked (2), a separator, "Grey" grayed (4), "Image" (5),
// "More" opening "Deep" (7).
HMENU sampleMenu() {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, u"One");
  AppendMenuW(m, MF_STRING | MF_CHECKED, 2, u"Two");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING | MF_GRAYED, 4, u"Grey");
  AppendMenuW(m, MF_STRING, 5, u"Image");
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 7, u"Deep");
  AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
  return m;
}

constexpr UINT openMenu = WM_APP + 1;
constexpr UINT_PTR tickTimer = 5;

struct MenuRun {
  HMENU menu = nullptr;
  BOOL answer = -1;
  int ticks = 0;
  POINT at{50, 50};                // where it opens
  std::function<HMENU()> build;    // the sample menu when null
  std::vector<UINT> ownerHeard;    // while the menu ran
  std::vector<UINT> pointerAfter;  // pointer messages once it returned
  bool inMenu = false;
  bool returned = false;
  std::function<void(int tick)> onTick;
  DWORD nestedError = 0;
  UINT flags = TPM_RETURNCMD | TPM_NONOTIFY;
  std::function<void(HMENU, LPARAM)> onInit;  // the owner's WM_INITMENUPOPUP
  std::vector<WPARAM> commands;               // WM_COMMAND the owner heard after the menu
};
MenuRun* run = nullptr;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (run && run->inMenu && m != WM_TIMER)
    run->ownerHeard.push_back(m);
  if (run && m == WM_INITMENUPOPUP && run->onInit)
    run->onInit(reinterpret_cast<HMENU>(w), l);
  if (run && run->returned && m == WM_COMMAND)
    run->commands.push_back(w);
  bool pointer = (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
                 (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) || m == WM_SETCURSOR || m == WM_CONTEXTMENU;
  if (run && run->returned && pointer)
    run->pointerAfter.push_back(m);
  if (m == openMenu && run) {
    run->inMenu = true;
    run->answer = TrackPopupMenuEx(run->menu, run->flags, run->at.x, run->at.y, hwnd, nullptr);
    run->inMenu = false;
    run->returned = true;
    return 0;
  }
  if (m == WM_TIMER && run && w == tickTimer) {
    ++run->ticks;
    if (run->onTick)
      run->onTick(run->ticks);
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

class MenuLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = &platform::headless::install();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = u"menu owner";
    ASSERT_TRUE(RegisterClassW(&wc));
    owner_ = CreateWindowExW(0, u"menu owner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300,
                             nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner_);
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    DestroyWindow(owner_);
    UnregisterClassW(u"menu owner", nullptr);
  }
  // Opens the sample menu from a posted message, with `input` queued behind it.
  BOOL track(MenuRun& r, const std::function<void()>& input) {
    r.menu = r.build ? r.build() : sampleMenu();
    run = &r;
    PostMessageW(owner_, openMenu, 0, 0);
    input();
    platform::pumpUntilIdle();
    run = nullptr;
    DestroyMenu(r.menu);
    return r.answer;
  }
  HWND owner_ = nullptr;
  platform::headless::HeadlessDisplay* display_ = nullptr;
};

void keys(std::initializer_list<int> list) {
  for (int k : list)
    platform::headless::pressKey(k);
}

TEST_F(MenuLoopTest, KeysAndClicksChooseOrDismiss) {
  struct Case {
    const char* name;
    std::function<void()> input;
    BOOL answer;
  };
  const Case cases[] = {
      {"Escape", [] { keys({VK_ESCAPE}); }, 0},
      {"Down Enter",
       [] {
         keys({VK_DOWN, VK_RETURN});
       },
       1},
      {"Down Down Enter: the checked item",
       [] {
         keys({VK_DOWN, VK_DOWN, VK_RETURN});
       },
       2},
      {"Up takes the last, Enter opens it on its first item",
       [] {
         keys({VK_UP, VK_RETURN, VK_RETURN});
       },
       7},
      {"Down x5, Right, Enter",
       [] {
         keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN});
       },
       7},
      {"a grayed item is never chosen",
       [] {
         keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE});
       },
       0},
      {"Left closes the submenu",
       [] {
         keys({VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN});
       },
       5},
      {"Escape closes one level",
       [] {
         keys({VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
       },
       0},
      {"Down wraps past the end",
       [] {
         keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
       },
       1},
      {"a click outside", [] { platform::headless::click(280, 280); }, 0},
      {"a right click outside, over the owner", [] { platform::headless::click(280, 280, 1); }, 0},
      {"a click on the screen beside the owner", [] { platform::headless::click(600, 500); }, 0},
  };
  for (const Case& c : cases) {
    MenuRun r;
    EXPECT_EQ(track(r, c.input), c.answer) << c.name;
    EXPECT_TRUE(r.ownerHeard.empty()) << c.name << ": the owner heard " << r.ownerHeard.size() << " messages";
    EXPECT_TRUE(r.pointerAfter.empty()) << c.name << ": the owner heard " << r.pointerAfter.size()
                                        << " pointer messages once the menu returned";
    EXPECT_EQ(GetFocus(), owner_) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

TEST_F(MenuLoopTest, TimersRunInTheLoopAndEndItFromOutside) {
  struct Case {
    const char* name;
    std::function<void(MenuRun&)> third;  // on the third tick
    BOOL answer;
    DWORD nestedError;
  };
  const Case cases[] = {
      {"Escape after ticks", [](MenuRun&) { platform::headless::pressKey(VK_ESCAPE); }, 0, 0},
      {"a second menu is refused",
       [](MenuRun& r) {
         HMENU other = CreatePopupMenu();
         AppendMenuW(other, MF_STRING, 9, u"Nine");
         SetLastError(0);
         if (!TrackPopupMenuEx(other, TPM_RETURNCMD, 0, 0, GetActiveWindow(), nullptr))
           r.nestedError = GetLastError();
         DestroyMenu(other);
         platform::headless::pressKey(VK_DOWN);
         platform::headless::pressKey(VK_RETURN);
       },
       1, ERROR_POPUP_ALREADY_ACTIVE},
      {"the menu destroyed", [](MenuRun& r) { DestroyMenu(r.menu); }, 0, 0},
      {"the menu changed while it shows: the level keeps the items it opened with",
       [](MenuRun& r) {
         DeleteMenu(r.menu, 0, MF_BYPOSITION);
         platform::headless::pressKey(VK_DOWN);
         platform::headless::pressKey(VK_RETURN);
       },
       1, 0},
  };
  for (const Case& c : cases) {
    MenuRun r;
    r.onTick = [&](int tick) {
      if (tick == 3)
        c.third(r);
    };
    SetTimer(owner_, tickTimer, 10, nullptr);
    EXPECT_EQ(track(r, [] {}), c.answer) << c.name;
    KillTimer(owner_, tickTimer);
    EXPECT_GE(r.ticks, 3) << c.name;
    EXPECT_EQ(r.nestedError, c.nestedError) << c.name;
  }
}

// The levels of the running menu, the first level first.
std::vector<HWND> menuLevels() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND h, LPARAM list) -> BOOL {
        WCHAR name[16] = {};
        GetClassNameW(h, name, 16);
        if (std::u16string(name) == u"#32768" && IsWindowVisible(h))
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  std::reverse(found.begin(), found.end());  // z-order: each level opens above the last
  return found;
}

RECT windowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// The centre of an item of the sample menu's first level on the screen: five items of one
// height and a separator of eight pixels inside a two-pixel border.
POINT sampleItemCentre(HWND level, int index) {
  RECT r = windowRect(level);
  int h = (r.bottom - r.top - 4 - 8) / 5;
  int y = r.top + 2;
  for (int i = 0; i < index; ++i)
    y += i == 2 ? 8 : h;
  return POINT{(r.left + r.right) / 2, y + (index == 2 ? 4 : h / 2)};
}

POINT firstItemCentre(HWND level) {
  RECT r = windowRect(level);
  return POINT{(r.left + r.right) / 2, r.top + 6};
}

void clickAt(POINT p) {
  platform::headless::click(p.x, p.y);
}

TEST_F(MenuLoopTest, ClicksChooseOnlyWhatCanBeChosen) {
  struct Case {
    const char* name;
    std::function<void(int tick)> script;  // on each tick of the owner's timer inside the menu
    BOOL answer;
  };
  auto onFirst = [](int index) {
    return [index](int tick) {
      if (tick == 1)
        clickAt(sampleItemCentre(menuLevels().front(), index));
      else if (tick == 2)
        platform::headless::pressKey(VK_ESCAPE);
    };
  };
  const Case cases[] = {
      {"One", onFirst(0), 1},
      {"the checked Two", onFirst(1), 2},
      {"the separator chooses nothing", onFirst(2), 0},
      {"Grey, grayed, chooses nothing", onFirst(3), 0},
      {"Image", onFirst(4), 5},
      {"More opens Deep, which is chosen",
       [](int tick) {
         if (tick == 1)
           clickAt(sampleItemCentre(menuLevels().front(), 5));
         else if (tick == 2 && menuLevels().size() == 2)
           clickAt(firstItemCentre(menuLevels().back()));
         else if (tick == 3)
           platform::headless::pressKey(VK_ESCAPE);
       },
       7},
  };
  for (const Case& c : cases) {
    MenuRun r;
    r.onTick = c.script;
    SetTimer(owner_, tickTimer, 10, nullptr);
    EXPECT_EQ(track(r, [] {}), c.answer) << c.name;
    KillTimer(owner_, tickTimer);
    EXPECT_TRUE(r.ownerHeard.empty()) << c.name;
    EXPECT_TRUE(r.pointerAfter.empty()) << c.name;
  }
}

TEST_F(MenuLoopTest, HoverOpensASubmenuAfterTheDelay) {
  platform::ScopedVirtualClock clock;
  std::vector<std::size_t> levelsAt(50, 0);
  MenuRun r;
  // Each tick moves the virtual clock on by the timer's period, so the next tick is due at once
  // and tick k runs at 10k ms; input always comes before a timer, so each tick sees the input
  // of the one before handled.
  r.onTick = [&](int tick) {
    if (tick == 1)
      platform::headless::moveMouse(sampleItemCentre(menuLevels().front(), 5).x,
                                    sampleItemCentre(menuLevels().front(), 5).y);
    if (tick < int(levelsAt.size()))
      levelsAt[std::size_t(tick)] = menuLevels().size();
    if (tick == 45) {
      platform::headless::pressKey(VK_ESCAPE);
      platform::headless::pressKey(VK_ESCAPE);
    }
    clock->advanceMs(10);
  };
  SetTimer(owner_, tickTimer, 10, nullptr);
  EXPECT_EQ(track(r, [&] { clock->advanceMs(10); }), 0);
  KillTimer(owner_, tickTimer);
  // The pointer moved to "More" in the tick at 10 ms and was handled after the clock moved on
  // to 20 ms: the submenu waits until 420 ms (the tick at 420 may come before or after it).
  EXPECT_EQ(levelsAt[2], 1u);
  EXPECT_EQ(levelsAt[41], 1u) << "opened before the delay";
  EXPECT_EQ(levelsAt[43], 2u) << "not opened after the delay";
}

TEST_F(MenuLoopTest, LevelsStayOnThePointsMonitor) {
  const std::vector<platform::Monitor> one = {{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}};
  const std::vector<platform::Monitor> two = {{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true},
                                              {{1024, 0, 2304, 1024}, {1024, 0, 2304, 1024}, false}};
  struct Case {
    const char* name;
    std::vector<platform::Monitor> monitors;
    POINT at;
    bool flipLeft;  // the first level ends at the point, the submenu lies left of it
    bool flipUp;    // the first level ends above the point
    RECT monitor;
  };
  const Case cases[] = {
      {"room on all sides", one, {50, 50}, false, false, {0, 0, 1024, 768}},
      {"at the right edge", one, {1010, 50}, true, false, {0, 0, 1024, 768}},
      {"at the bottom edge", one, {50, 760}, false, true, {0, 0, 1024, 768}},
      {"in the corner", one, {1020, 765}, true, true, {0, 0, 1024, 768}},
      {"at the right edge of the left monitor", two, {1010, 50}, true, false, {0, 0, 1024, 768}},
      {"in the corner of the right monitor", two, {2300, 1020}, true, true, {1024, 0, 2304, 1024}},
      {"on the right monitor's left edge", two, {1030, 900}, false, false, {1024, 0, 2304, 1024}},
  };
  for (const Case& c : cases) {
    display_->setMonitors(c.monitors);
    MenuRun r;
    r.at = c.at;
    std::vector<RECT> rects;
    // Up takes "More", Right opens "Deep"; the first tick sees both levels.
    r.onTick = [&](int tick) {
      if (tick != 1)
        return;
      for (HWND h : menuLevels())
        rects.push_back(windowRect(h));
      keys({VK_ESCAPE, VK_ESCAPE});
    };
    SetTimer(owner_, tickTimer, 10, nullptr);
    EXPECT_EQ(track(r, [] { keys({VK_UP, VK_RIGHT}); }), 0) << c.name;
    KillTimer(owner_, tickTimer);
    ASSERT_EQ(rects.size(), 2u) << c.name;
    const RECT& first = rects[0];
    const RECT& second = rects[1];
    for (const RECT& level : rects) {
      RECT inside;
      IntersectRect(&inside, &level, &c.monitor);
      EXPECT_TRUE(EqualRect(&inside, &level)) << c.name << ": a level leaves the monitor";
    }
    EXPECT_EQ(c.flipLeft ? first.right : first.left, c.at.x) << c.name;
    EXPECT_EQ(c.flipUp ? first.bottom : first.top, c.at.y) << c.name;
    if (c.flipLeft)
      EXPECT_LE(second.right, first.left + 2) << c.name << ": the submenu is not left of its item";
    else
      EXPECT_GE(second.left, first.right - 2) << c.name << ": the submenu is not right of its item";
  }
}

TEST_F(MenuLoopTest, AMenuTallerThanItsMonitorScrolls) {
  display_->setMonitors({{{0, 0, 640, 480}, {0, 0, 640, 480}, true}});
  MenuRun r;
  r.at = POINT{20, 300};
  r.build = [] {
    HMENU m = CreatePopupMenu();
    for (UINT i = 1; i <= 200; ++i)
      AppendMenuW(m, MF_STRING, i, (u"Item " + std::u16string(1, char16_t(u'0' + i % 10))).c_str());
    return m;
  };
  RECT level{};
  COLORREF nearBottom = CLR_INVALID, nearTop = CLR_INVALID;
  std::string arrows;
  r.onTick = [&](int tick) {
    if (tick != 1)
      return;
    HWND h = menuLevels().front();
    level = windowRect(h);
    // The arrows' rows three pixels off their middles: the upper arrow (live, the column
    // scrolled) wide below and a point above, the lower (grey, at the end) the other way round.
    int cx = (level.right - level.left) / 2, height = level.bottom - level.top;
    auto inkAt = [&](int dx, int y, COLORREF ink) { return platform::headless::pixel(h, cx + dx, y) == ink; };
    for (auto [y, ink] :
         {std::pair{10 - 2, COLOR_MENUTEXT}, std::pair{10 + 1, COLOR_MENUTEXT},
          std::pair{height - 10 - 1, COLOR_GRAYTEXT}, std::pair{height - 10 + 2, COLOR_GRAYTEXT}})
      arrows += std::string(inkAt(0, y, GetSysColor(ink)) ? "1" : "0") +
                (inkAt(-3, y, GetSysColor(ink)) ? "1" : "0") + " ";
    // Up took the last item: the column scrolled to its end, where it is lit.
    nearBottom = platform::headless::pixel(h, 6, level.bottom - level.top - 2 - 16 - 4);
    nearTop = platform::headless::pixel(h, 6, 2 + 16 + 4);
    keys({VK_RETURN});
  };
  SetTimer(owner_, tickTimer, 10, nullptr);
  EXPECT_EQ(track(r, [] { keys({VK_UP}); }), 200);
  KillTimer(owner_, tickTimer);
  EXPECT_EQ(level.top, 0);
  EXPECT_EQ(level.bottom, 480) << "the level is as tall as the monitor";
  EXPECT_EQ(nearBottom, GetSysColor(COLOR_HIGHLIGHT)) << "the last item is not shown lit at the bottom";
  EXPECT_EQ(nearTop, GetSysColor(COLOR_MENU));
  EXPECT_EQ(arrows, "10 11 11 10 ") << "the up arrow's point is at its top, the down arrow's at its bottom";
}

// The owner hears WM_INITMENUPOPUP before each level shows (not with TPM_NONOTIFY), and what it
// puts into the menu there shows and can be chosen; without TPM_RETURNCMD the answer is nonzero
// once the menu showed, chosen or dismissed, and the choice comes as WM_COMMAND.
TEST_F(MenuLoopTest, TheOwnerFillsEachLevelAsItOpens) {
  struct Case {
    const char* name;
    UINT flags;
    std::function<void()> input;
    BOOL answer;
    std::vector<LPARAM> inits;  // lParam of each WM_INITMENUPOPUP, in order
    std::vector<WPARAM> commands;
  };
  const Case cases[] = {
      {"an empty menu filled by the owner",
       0,
       [] {
         keys({VK_UP, VK_RETURN});
       },
       TRUE,
       {0},
       {91}},
      {"dismissed, still shown", 0, [] { keys({VK_ESCAPE}); }, TRUE, {0}, {}},
      {"the submenu's item greyed by the owner",
       TPM_RETURNCMD,
       [] {
         keys({VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN, VK_ESCAPE, VK_ESCAPE});
       },
       0,
       {0, MAKELPARAM(1, 0)},
       {}},
      {"TPM_NONOTIFY tells nothing", TPM_RETURNCMD | TPM_NONOTIFY, [] { keys({VK_ESCAPE}); }, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun r;
    r.flags = c.flags;
    HMENU sub = nullptr;
    r.build = [&sub] {
      HMENU m = CreatePopupMenu();
      sub = CreatePopupMenu();
      return m;
    };
    std::vector<LPARAM> inits;
    r.onInit = [&](HMENU menu, LPARAM l) {
      inits.push_back(l);
      if (GetMenuItemCount(menu) == 0 && menu != sub) {
        AppendMenuW(menu, MF_STRING, 90, u"First");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
        AppendMenuW(menu, MF_STRING, 91, u"Filled");
      } else if (menu == sub) {
        AppendMenuW(sub, MF_STRING | MF_GRAYED, 92, u"Greyed");
      }
    };
    EXPECT_EQ(track(r, c.input), c.answer);
    EXPECT_EQ(inits, c.inits);
    EXPECT_EQ(r.commands, c.commands);
  }
}

}  // namespace
