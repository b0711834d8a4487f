// What the input method makes of a key reaches the focus whole: a commit of several characters
// gives WM_CHAR for each of its UTF-16 units, after the key's own WM_KEYDOWN when it has a key.
// The text is handed in directly (no input-method server runs under Xvfb), on the headless display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/x11/X11Keys.h"

namespace {

std::vector<MSG> heard;

LRESULT CALLBACK keyTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_KEYUP)
    heard.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(X11KeyText, AnInputMethodCommitOfSeveralCharactersArrivesWhole) {
  platform::headless::install();
  WNDCLASSW wc{};
  wc.lpfnWndProc = keyTextProc;
  wc.lpszClassName = u"x11keytext";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND w = CreateWindowExW(0, u"x11keytext", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                           nullptr, nullptr);
  SetFocus(w);
  platform::pumpUntilIdle();
  struct Case {
    const char* name;
    int vk;
    std::string utf8;
    std::vector<UINT> messages;
    std::u16string chars;
  };
  const Case cases[] = {
      {"three CJK characters without a key",
       0,
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
       {WM_CHAR, WM_CHAR, WM_CHAR},
       u"\u65E5\u672C\u8A9E"},
      {"a character beyond U+FFFF and one more",
       0,
       "\xF0\x9F\x98\x80!",
       {WM_CHAR, WM_CHAR, WM_CHAR},
       u"\xD83D\xDE00!"},
      {"a key that commits two characters", 'A', "ab", {WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_KEYUP}, u"ab"},
      {"one character, as before", 'A', "a", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u"a"},
      {"a broken sequence becomes U+FFFD", 0, "x\xE2\x82", {WM_CHAR, WM_CHAR}, u"x\uFFFD"},
  };
  for (const Case& c : cases) {
    heard.clear();
    platform::x11::reportKeyText(c.vk, true, c.utf8.data(), int(c.utf8.size()), 0);
    if (c.vk)
      platform::x11::reportKeyText(c.vk, false, nullptr, 0, 0);
    platform::pumpUntilIdle();
    std::vector<UINT> messages;
    std::u16string chars;
    for (const MSG& m : heard) {
      messages.push_back(m.message);
      if (m.message == WM_CHAR)
        chars += char16_t(m.wParam);
    }
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(chars, c.chars) << c.name;
  }
  DestroyWindow(w);
  UnregisterClassW(u"x11keytext", nullptr);
}

}  // namespace
