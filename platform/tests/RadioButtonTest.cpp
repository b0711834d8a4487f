// The BUTTON class's auto radio buttons on the headless display: clicks and Space through the
// real input path check the button and uncheck the rest of its WS_GROUP group only, with one
// BN_CLICKED to the parent; BM_SETCHECK tells nobody; the drawn mark follows the state.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ControlForm.h"
#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

using trace::Log;

namespace {

namespace input = platform::headless;

constexpr int formX = 50, formY = 50;

class RadioButtonTest : public trace::ControlFormTest {
 protected:
  void SetUp() override {
    openForm(u"radioform", formX, formY, 300, 200);
    if (HasFatalFailure())
      return;
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    for (int i = 0; i < 4; ++i) {
      DWORD group = (i == 0 || i == 3) ? WS_GROUP | WS_TABSTOP : 0;
      radios_[i] = CreateWindowExW(0, u"BUTTON", names[i], WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | group,
                                   10, 10 + 24 * i, 100, 20, form_,
                                   reinterpret_cast<HMENU>(std::uintptr_t(100 + i)), nullptr, nullptr);
      ASSERT_TRUE(radios_[i]);
      SendMessageW(radios_[i], WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    platform::pumpUntilIdle();
  }
  std::string checks() const {
    std::string out;
    for (HWND r : radios_)
      out += (SendMessageW(r, BM_GETCHECK, 0, 0) & 1) ? '1' : '0';
    return out;
  }
  void setChecks(const std::string& bits) {
    for (int i = 0; i < 4; ++i)
      SendMessageW(radios_[i], BM_SETCHECK, bits[std::size_t(i)] == '1' ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // The BN_CLICKED senders the form heard, as their captions.
  std::string clicked() const {
    std::string out;
    for (const trace::Seen& s : Log::get().seen())
      if (s.message == WM_COMMAND && HIWORD(s.wParam) == BN_CLICKED)
        for (int i = 0; i < 4; ++i)
          if (reinterpret_cast<HWND>(s.lParam) == radios_[i] && LOWORD(s.wParam) == 100 + i)
            out += char('A' + i);
    return out;
  }
  POINT centreOf(int i) const { return POINT{formX + 10 + 30, formY + 10 + 24 * i + 10}; }

  HWND radios_[4] = {};
};

TEST_F(RadioButtonTest, ClicksAndSpaceCheckWithinTheGroup) {
  enum How { Click, Space, PressAndLeave };
  struct Case {
    const char* name;
    const char* before;
    How how;
    int button;
    const char* after;
    const char* notified;
  } const cases[] = {
      {"a click checks and unchecks the first of the group", "1000", Click, 1, "0100", "B"},
      {"the group ends before the next WS_GROUP button", "0001", Click, 2, "0011", "C"},
      {"a WS_GROUP button starts its own group", "1100", Click, 3, "1101", "D"},
      {"the first of a group unchecks all after it", "0111", Click, 0, "1001", "A"},
      {"a checked button clicked again stays checked and still tells", "0100", Click, 1, "0100", "B"},
      {"Space checks the focused button", "1000", Space, 2, "0010", "C"},
      {"Space on the last group's button", "0110", Space, 3, "0111", "D"},
      {"a press released outside clicks nothing", "1000", PressAndLeave, 1, "1000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setChecks(c.before);
    Log::get().clear();
    POINT p = centreOf(c.button);
    switch (c.how) {
      case Click:
        input::click(p.x, p.y);
        break;
      case Space:
        SetFocus(radios_[c.button]);
        input::pressKey(VK_SPACE);
        break;
      case PressAndLeave:
        input::moveMouse(p.x, p.y);
        input::mouseButton(0, true);
        input::moveMouse(p.x + 200, p.y);
        input::mouseButton(0, false);
        break;
    }
    platform::pumpUntilIdle();
    EXPECT_EQ(checks(), c.after);
    EXPECT_EQ(clicked(), c.notified);
    if (c.how == Click) {
      EXPECT_EQ(GetFocus(), radios_[c.button]);
      EXPECT_EQ(GetCapture(), nullptr);
    }
  }
}

TEST_F(RadioButtonTest, SetCheckTellsNobodyAndAnswersItsOwnCodes) {
  Log::get().clear();
  SendMessageW(radios_[1], BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(radios_[1], BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(checks(), "0100");
  SendMessageW(radios_[1], BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(SendMessageW(radios_[1], BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  platform::pumpUntilIdle();
  EXPECT_EQ(clicked(), "");
  LRESULT code = SendMessageW(radios_[0], WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(code & DLGC_STATIC, 0);
  EXPECT_NE(code & DLGC_RADIOBUTTON, 0);
}

TEST_F(RadioButtonTest, DrawsTheMarkAndAsksTheParentForColours) {
  setChecks("0100");
  Log::get().clear();
  RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  int asked = 0;
  for (const trace::Seen& s : Log::get().seen())
    asked += s.message == WM_CTLCOLORSTATIC;
  EXPECT_EQ(asked, 4);
  // The dot in the middle of the 13 x 13 circle, which sits in the middle of the 20 high button.
  int dotX = 6, dotY = (20 - 13) / 2 + 6;
  EXPECT_EQ(input::pixel(radios_[1], dotX, dotY), RGB(0, 0, 0));
  EXPECT_NE(input::pixel(radios_[0], dotX, dotY), RGB(0, 0, 0));
  // Unchecked by a click elsewhere in the group, the dot goes.
  POINT p = centreOf(2);
  input::click(p.x, p.y);
  platform::pumpUntilIdle();
  EXPECT_NE(input::pixel(radios_[1], dotX, dotY), RGB(0, 0, 0));
  EXPECT_EQ(input::pixel(radios_[2], dotX, dotY), RGB(0, 0, 0));
}

TEST_F(RadioButtonTest, ADestroyedButtonInsideItsClickLeavesNothingBehind) {
  Log::get().react = [this](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (hwnd == form_ && m == WM_COMMAND && HIWORD(w) == BN_CLICKED)
      DestroyWindow(reinterpret_cast<HWND>(l));
    return std::nullopt;
  };
  POINT p = centreOf(1);
  input::click(p.x, p.y);
  platform::pumpUntilIdle();
  Log::get().react = nullptr;
  EXPECT_FALSE(IsWindow(radios_[1]));
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
