// The BUTTON class on the headless display. Auto radio buttons: clicks and Space through the real
// input path check the button and uncheck the rest of its WS_GROUP group only (whatever answers
// DLGC_RADIOBUTTON there), with one BN_CLICKED to the parent; the focus coming other than by a
// click checks an unchecked one; BM_SETCHECK tells nobody and moves WS_TABSTOP; the drawn mark
// follows the state. Per button type: the dialog codes, what a click and BM_SETCHECK do.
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
      // The focus checks an unchecked button and tells (a keyboard move), Space tells again.
      {"Space checks the focused button", "1000", Space, 2, "0010", "CC"},
      {"Space on the last group's button", "0110", Space, 3, "0111", "DD"},
      {"Space on a checked button tells once", "0100", Space, 1, "0100", "B"},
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

// Per type: the dialog code, what BM_SETCHECK leaves, and what clicks and Space do to the check
// and tell the parent.
TEST_F(RadioButtonTest, EachTypeAnswersAndClicksAsItsKind) {
  struct Case {
    const char* name;
    DWORD type;
    LRESULT code;
    LRESULT afterSetCheck;  // BM_GETCHECK after BM_SETCHECK(BST_CHECKED)
    const char* checks;     // BM_GETCHECK after each of click, click, Space, from unchecked
  } const cases[] = {
      {"push button", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, BST_UNCHECKED, "000"},
      {"default push button", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, BST_UNCHECKED, "000"},
      {"check box", BS_CHECKBOX, DLGC_BUTTON, BST_CHECKED, "000"},
      {"auto check box", BS_AUTOCHECKBOX, DLGC_BUTTON, BST_CHECKED, "101"},
      {"radio button", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED, "000"},
      {"auto radio button", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED, "111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND b = CreateWindowExW(0, u"BUTTON", u"X", WS_CHILD | WS_VISIBLE | WS_GROUP | c.type, 150, 10, 100, 20,
                             form_, reinterpret_cast<HMENU>(std::uintptr_t(200)), nullptr, nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.code);
    SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), c.afterSetCheck);
    SendMessageW(b, BM_SETCHECK, BST_UNCHECKED, 0);
    // Focused first, so that the focus itself clicks nothing.
    SetFocus(b);
    SendMessageW(b, BM_SETCHECK, BST_UNCHECKED, 0);
    Log::get().clear();
    std::string seen;
    int told = 0;
    for (int step = 0; step < 3; ++step) {
      if (step < 2) {
        input::click(formX + 150 + 30, formY + 10 + 10);
      } else {
        input::pressKey(VK_SPACE);
      }
      platform::pumpUntilIdle();
      seen += SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED ? '1' : '0';
    }
    for (const trace::Seen& s : Log::get().seen())
      told += s.message == WM_COMMAND && s.wParam == MAKEWPARAM(200, BN_CLICKED) && s.lParam == LPARAM(b);
    EXPECT_EQ(seen, c.checks);
    EXPECT_EQ(told, 3);
    DestroyWindow(b);
  }
}

// A window of another class that answers as a radio button, and records what it is sent.
LRESULT CALLBACK foreignRadioProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_RADIOBUTTON;
    case BM_GETCHECK:
      return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    case BM_SETCHECK:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(wParam));
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The group's other radio buttons are unchecked whatever their class and type; the keyboard's
// focus checks as it moves, a click's focus does not click twice; WS_TABSTOP follows the check.
TEST_F(RadioButtonTest, GroupsFocusAndTabStopsFollowTheCheck) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = foreignRadioProc;
  wc.lpszClassName = u"foreignradio";
  RegisterClassW(&wc);
  HWND foreign = CreateWindowExW(0, u"foreignradio", u"", WS_CHILD | WS_VISIBLE, 150, 10, 20, 20, form_,
                                 nullptr, nullptr, nullptr);
  ASSERT_TRUE(foreign);
  // In the first group, after C: A B C foreign | D.
  SetWindowPos(foreign, radios_[2], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND plain = CreateWindowExW(0, u"BUTTON", u"P", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 150, 40, 100, 20,
                               form_, nullptr, nullptr, nullptr);
  SetWindowPos(plain, foreign, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto tabStops = [this] {
    std::string out;
    for (HWND r : radios_)
      out += (GetWindowLongW(r, GWL_STYLE) & WS_TABSTOP) ? '1' : '0';
    return out;
  };
  EXPECT_EQ(tabStops(), "1001");
  SendMessageW(foreign, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(plain, BM_SETCHECK, BST_CHECKED, 0);
  setChecks("0100");
  EXPECT_EQ(tabStops(), "0100") << "checked, B gains the stop; set unchecked, the others lose it";
  // A click on C unchecks B, the foreign one and the plain radio button alike.
  Log::get().clear();
  POINT p = centreOf(2);
  input::click(p.x, p.y);
  platform::pumpUntilIdle();
  EXPECT_EQ(checks(), "0010");
  EXPECT_EQ(SendMessageW(foreign, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessageW(plain, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(clicked(), "C") << "the focus a click brings clicks nothing of itself";
  EXPECT_EQ(tabStops(), "0010");
  // The focus moved by the keys to an unchecked button checks it; to a checked one, nothing.
  struct Move {
    int to;
    const char* checks;
    const char* told;
  } const moves[] = {{1, "0100", "B"}, {1, "0100", ""}, {0, "1000", "A"}, {3, "1001", "D"}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.to);
    SetFocus(form_);
    Log::get().clear();
    SetFocus(radios_[m.to]);
    platform::pumpUntilIdle();
    EXPECT_EQ(checks(), m.checks);
    EXPECT_EQ(clicked(), m.told);
  }
  DestroyWindow(foreign);
  DestroyWindow(plain);
}

}  // namespace

namespace {

// Where the button once answered otherwise than Win32's: its class name reads "Button", and
// Space held on it holds the pointer too (a press elsewhere meanwhile clicks nothing there),
// let go with the key, which clicks it.
TEST_F(RadioButtonTest, TheButtonAnswersAsWin32sDoes) {
  HWND push = CreateWindowExW(0, u"BUTTON", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 150, 10, 80, 24,
                              form_, reinterpret_cast<HMENU>(std::uintptr_t(9)), nullptr, nullptr);
  ASSERT_TRUE(push);
  WCHAR name[16] = {};
  EXPECT_EQ(GetClassNameW(push, name, 16), 6);
  EXPECT_TRUE(std::u16string(name) == u"Button");
  SetFocus(push);
  platform::pumpUntilIdle();
  Log::get().only({WM_COMMAND});
  Log::get().clear();
  input::keyDown(VK_SPACE);
  platform::pumpUntilIdle();
  EXPECT_EQ(GetCapture(), push);
  input::keyUp(VK_SPACE);
  platform::pumpUntilIdle();
  EXPECT_EQ(GetCapture(), nullptr);
  trace::expectSequence("Space down and up",
                        {{"form", WM_COMMAND, trace::Parent | trace::CheckW, MAKEWPARAM(9, BN_CLICKED)}});
  // The focus leaving while Space is held lets the pointer go and clicks nothing.
  input::keyDown(VK_SPACE);
  platform::pumpUntilIdle();
  ASSERT_EQ(GetCapture(), push);
  SetFocus(radios_[0]);
  EXPECT_EQ(GetCapture(), nullptr);
  Log::get().clear();
  input::keyUp(VK_SPACE);
  platform::pumpUntilIdle();
  trace::expectSequence("Space let go elsewhere", {});
  DestroyWindow(push);
}

// A push button draws a raised face that sinks while held; a check box draws the square of the
// check-box sheet where a radio button draws the circle.
TEST_F(RadioButtonTest, PushButtonsAndCheckBoxesDrawAsTheirKind) {
  HWND push = CreateWindowExW(0, u"BUTTON", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 150, 10, 80, 24,
                              form_, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"BUTTON", u"Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 150, 50, 100, 20,
                             form_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(push && box);
  UpdateWindow(form_);
  platform::pumpUntilIdle();
  EXPECT_EQ(input::pixel(push, 79, 23), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(input::pixel(push, 78, 22), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(input::pixel(push, 4, 4), GetSysColor(COLOR_BTNFACE));
  // Held down by the pointer, the edge is sunken: its dark side is above and left.
  input::moveMouse(formX + 150 + 10, formY + 10 + 12);
  input::mouseButton(0, true);
  platform::pumpUntilIdle();
  UpdateWindow(push);
  EXPECT_NE(input::pixel(push, 79, 23), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(input::pixel(push, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
  input::mouseButton(0, false);
  platform::pumpUntilIdle();
  // The mark's top-left corner: the square's border, the circle's background.
  int markTop = (20 - 13) / 2;
  EXPECT_NE(input::pixel(box, 0, markTop), input::pixel(radios_[0], 0, markTop));
  DestroyWindow(push);
  DestroyWindow(box);
}

}  // namespace
