// Popup menus: building them by command and by position, refusing what is not a menu, and
// choosing from them with keys and clicks in their own loop, which leaves the owner untouched.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
  std::vector<UINT> ownerHeard;    // while the menu ran
  std::vector<UINT> pointerAfter;  // pointer messages once it returned
  bool inMenu = false;
  bool returned = false;
  std::function<void(int tick)> onTick;
  DWORD nestedError = 0;
};
MenuRun* run = nullptr;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (run && run->inMenu && m != WM_TIMER)
    run->ownerHeard.push_back(m);
  bool pointer = (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
                 (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) || m == WM_SETCURSOR || m == WM_CONTEXTMENU;
  if (run && run->returned && pointer)
    run->pointerAfter.push_back(m);
  if (m == openMenu && run) {
    run->inMenu = true;
    run->answer = TrackPopupMenuEx(run->menu, TPM_RETURNCMD | TPM_NONOTIFY, 50, 50, hwnd, nullptr);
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
    platform::headless::install();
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
    r.menu = sampleMenu();
    run = &r;
    PostMessageW(owner_, openMenu, 0, 0);
    input();
    platform::pumpUntilIdle();
    run = nullptr;
    DestroyMenu(r.menu);
    return r.answer;
  }
  HWND owner_ = nullptr;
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

}  // namespace
