// The EDIT control's own context menu: opened by a right click, it offers Undo, Cut, Copy,
// Paste, Delete and Select All, each enabled only where it would do something. Each case
// chooses one item with the keys and sees either its effect or the menu staying open (a grayed
// item is never chosen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/WinMenu.h"
#include "platform/headless/Headless.h"

namespace {

namespace input = platform::headless;

constexpr UINT_PTR watchTimer = 1;
bool stayedOpen = false;

bool menuShown() {
  bool found = false;
  EnumWindows(
      [](HWND h, LPARAM out) -> BOOL {
        WCHAR name[16] = {};
        GetClassNameW(h, name, 16);
        if (std::u16string(name) == u"#32768" && IsWindowVisible(h))
          *reinterpret_cast<bool*>(out) = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A timer of the form, which runs inside the menu's loop once the keys before it were handled:
// a menu still open then did not take the chosen item.
LRESULT CALLBACK formProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER && w == watchTimer) {
    if (menuShown()) {
      stayedOpen = true;
      input::pressKey(VK_ESCAPE);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

void setClipboard(const std::u16string* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text->size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(block), text->c_str(), (text->size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
  }
  CloseClipboard();
}

std::u16string clipboard() {
  std::u16string text;
  if (!OpenClipboard(nullptr))
    return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const char16_t*>(GlobalLock(h)))
      text = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

std::u16string textOf(HWND e) {
  WCHAR buffer[64] = {};
  GetWindowTextW(e, buffer, 64);
  return buffer;
}

class EditContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::install();
    WNDCLASSW wc{};
    wc.lpfnWndProc = formProc;
    wc.lpszClassName = u"editmenuform";
    RegisterClassW(&wc);
    form_ = CreateWindowExW(0, u"editmenuform", u"form", WS_POPUP | WS_VISIBLE, 50, 50, 400, 200, nullptr,
                            nullptr, nullptr, nullptr);
    SetActiveWindow(form_);
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    DestroyWindow(form_);
    UnregisterClassW(u"editmenuform", nullptr);
    platform::pumpUntilIdle();
  }
  HWND form_ = nullptr;
};

enum Item { Undo, Cut, Copy, Paste, Delete, SelectAll };

TEST_F(EditContextMenuTest, ItemsAreEnabledByTheEditsState) {
  const std::u16string clip = u"XY";
  struct Case {
    const char* name;
    DWORD style;
    std::function<void(HWND)> prepare;  // the text is "hello", the caret at 0, no undo step
    const std::u16string* clipboardBefore;
    Item item;
    bool taken;
    std::u16string text;       // afterwards
    std::u16string clipboard;  // afterwards
  };
  auto select = [](int from, int to) { return [=](HWND e) { SendMessageW(e, EM_SETSEL, from, to); }; };
  auto typed = [](HWND e) {
    SendMessageW(e, EM_SETSEL, 5, 5);
    SendMessageW(e, WM_CHAR, '!', 1);
  };
  auto nothing = [](HWND) {};
  const Case cases[] = {
      {"Undo after typing", 0, typed, &clip, Undo, true, u"hello", u"XY"},
      {"Undo with nothing to undo", 0, nothing, &clip, Undo, false, u"hello", u"XY"},
      {"Undo in a read-only edit", ES_READONLY, typed, &clip, Undo, false, u"hello!", u"XY"},
      {"Cut a selection", 0, select(0, 2), &clip, Cut, true, u"llo", u"he"},
      {"Cut without a selection", 0, nothing, &clip, Cut, false, u"hello", u"XY"},
      {"Cut from a read-only edit", ES_READONLY, select(0, 2), &clip, Cut, false, u"hello", u"XY"},
      {"Cut from a password edit", ES_PASSWORD, select(0, 2), &clip, Cut, false, u"hello", u"XY"},
      {"Copy a selection", 0, select(1, 3), &clip, Copy, true, u"hello", u"el"},
      {"Copy from a read-only edit", ES_READONLY, select(1, 3), &clip, Copy, true, u"hello", u"el"},
      {"Copy from a password edit", ES_PASSWORD, select(1, 3), &clip, Copy, false, u"hello", u"XY"},
      {"Copy without a selection", 0, nothing, &clip, Copy, false, u"hello", u"XY"},
      {"Paste text", 0, select(5, 5), &clip, Paste, true, u"helloXY", u"XY"},
      {"Paste with an empty clipboard", 0, select(5, 5), nullptr, Paste, false, u"hello", u""},
      {"Paste into a read-only edit", ES_READONLY, select(5, 5), &clip, Paste, false, u"hello", u"XY"},
      {"Delete a selection", 0, select(0, 2), &clip, Delete, true, u"llo", u"XY"},
      {"Delete without a selection", 0, nothing, &clip, Delete, false, u"hello", u"XY"},
      {"Delete in a read-only edit", ES_READONLY, select(0, 2), &clip, Delete, false, u"hello", u"XY"},
      {"Select All", 0, select(1, 2), &clip, SelectAll, true, u"hello", u"XY"},
      {"Select All with all selected", 0, select(0, -1), &clip, SelectAll, false, u"hello", u"XY"},
  };
  for (const Case& c : cases) {
    HWND e = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | c.style, 10, 10, 200,
                             24, form_, nullptr, nullptr, nullptr);
    SetWindowTextW(e, u"hello");
    if (c.style & ES_READONLY) {
      // Typed while editable, then locked: the undo step is there, the lock refuses it.
      SendMessageW(e, EM_SETREADONLY, FALSE, 0);
      c.prepare(e);
      SendMessageW(e, EM_SETREADONLY, TRUE, 0);
    } else {
      c.prepare(e);
    }
    setClipboard(c.clipboardBefore);
    DWORD start = 0, end = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    stayedOpen = false;
    SetTimer(form_, watchTimer, 20, nullptr);
    // A right click on the edit; Down from no item takes the first, separators are skipped.
    POINT p{100, 20};
    ClientToScreen(form_, &p);
    input::click(p.x, p.y, 1);
    for (int i = 0; i <= int(c.item); ++i)
      input::pressKey(VK_DOWN);
    input::pressKey(VK_RETURN);
    platform::pumpUntilIdle();
    KillTimer(form_, watchTimer);
    EXPECT_EQ(stayedOpen, !c.taken) << c.name;
    EXPECT_FALSE(menuShown()) << c.name;
    EXPECT_EQ(GetFocus(), e) << c.name << ": the right click gives the edit the focus";
    EXPECT_TRUE(textOf(e) == c.text) << c.name;
    EXPECT_TRUE(clipboard() == c.clipboard) << c.name;
    if (c.item == SelectAll && c.taken) {
      SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u) << c.name;
      EXPECT_EQ(end, 5u) << c.name;
    }
    DestroyWindow(e);
  }
}

}  // namespace
