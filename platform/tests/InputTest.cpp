// Injected input through the real queues: pointer messages reach the window under the pointer
// in its client coordinates, double clicks only for classes that ask, a disabled child gives
// its clicks to its parent, and keys reach the focus window and translate into characters.
#include <gtest/gtest.h>

#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

using trace::CheckL;
using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Posted;

namespace {

namespace input = platform::headless;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::install();
    clock_.emplace(5000000);
    Log::get().reset();
    trace::registerClass(u"dbl", nullptr, CS_DBLCLKS);
    trace::registerClass(u"plain");
    top_ = trace::create("top", u"dbl", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 150);
    child_ = trace::create("child", u"plain", WS_CHILD | WS_VISIBLE, top_, 10, 10, 50, 50);
    platform::pumpUntilIdle();
    for (UINT m : {WM_PAINT, WM_ERASEBKGND, WM_SETCURSOR, WM_NCDESTROY, WM_DESTROY, WM_KILLFOCUS, WM_SETFOCUS,
                   WM_ACTIVATE, WM_ACTIVATEAPP, WM_CAPTURECHANGED})
      Log::get().ignore(m);
    Log::get().clear();
  }
  void TearDown() override {
    DestroyWindow(top_);
    clock_.reset();
    Log::get().reset();
  }
  std::optional<platform::ScopedVirtualClock> clock_;
  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(InputTest, ClicksReachTheWindowUnderThePointer) {
  input::click(120, 125);  // child client (10, 15)
  platform::pumpUntilIdle();
  expectSequence("click on child",
                 {
                     {"child", WM_MOUSEMOVE, Posted | CheckL, 0, MAKELPARAM(10, 15)},
                     {"child", WM_LBUTTONDOWN, Posted | CheckW | CheckL, MK_LBUTTON, MAKELPARAM(10, 15)},
                     {"child", WM_LBUTTONUP, Posted | CheckW | CheckL, 0, MAKELPARAM(10, 15)},
                 });
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAsk) {
  input::click(120, 125);
  input::click(120, 125);
  input::click(250, 200);  // top client (150, 100)
  input::click(250, 200);
  (*clock_)->advanceMs(600);
  input::click(250, 200);  // too late for a double click
  platform::pumpUntilIdle();
  expectSequence("double clicks", {
                                      {"child", WM_MOUSEMOVE, Posted},
                                      {"child", WM_LBUTTONDOWN, Posted},
                                      {"child", WM_LBUTTONUP, Posted},
                                      {"child", WM_MOUSEMOVE, Posted},
                                      {"child", WM_LBUTTONDOWN, Posted},
                                      {"child", WM_LBUTTONUP, Posted},
                                      {"top", WM_MOUSEMOVE, Posted},
                                      {"top", WM_LBUTTONDOWN, Posted},
                                      {"top", WM_LBUTTONUP, Posted},
                                      {"top", WM_MOUSEMOVE, Posted},
                                      {"top", WM_LBUTTONDBLCLK, Posted | CheckL, 0, MAKELPARAM(150, 100)},
                                      {"top", WM_LBUTTONUP, Posted},
                                      {"top", WM_MOUSEMOVE, Posted},
                                      {"top", WM_LBUTTONDOWN, Posted},
                                      {"top", WM_LBUTTONUP, Posted},
                                  });
}

TEST_F(InputTest, ADisabledChildLeavesItsClicksToItsParent) {
  EnableWindow(child_, FALSE);
  Log::get().clear();
  input::click(120, 125);  // top client (20, 25)
  platform::pumpUntilIdle();
  expectSequence("disabled child", {
                                       {"top", WM_MOUSEMOVE, Posted},
                                       {"top", WM_LBUTTONDOWN, Posted | CheckL, 0, MAKELPARAM(20, 25)},
                                       {"top", WM_LBUTTONUP, Posted},
                                   });
  EnableWindow(top_, FALSE);
  Log::get().clear();
  input::click(120, 125);
  platform::pumpUntilIdle();
  expectSequence("disabled top", {});
}

TEST_F(InputTest, KeysGoToTheFocusAndBecomeCharacters) {
  SetFocus(child_);
  Log::get().clear();
  input::keyDown(VK_SHIFT);
  input::pressKey('Q');
  input::keyUp(VK_SHIFT);
  input::pressKey(VK_RETURN);
  input::typeChars(u"\u00e9");
  platform::pumpUntilIdle();
  expectSequence("keys", {
                             {"child", WM_KEYDOWN, Posted | CheckW, VK_SHIFT},
                             {"child", WM_KEYDOWN, Posted | CheckW, 'Q'},
                             {"child", WM_CHAR, Posted | CheckW, 'Q'},
                             {"child", WM_KEYUP, Posted | CheckW, 'Q'},
                             {"child", WM_KEYUP, Posted | CheckW, VK_SHIFT},
                             {"child", WM_KEYDOWN, Posted | CheckW, VK_RETURN},
                             {"child", WM_CHAR, Posted | CheckW, '\r'},
                             {"child", WM_KEYUP, Posted | CheckW, VK_RETURN},
                             {"child", WM_CHAR, Posted | CheckW, 0xE9},
                         });
}

TEST_F(InputTest, RightButtonUpAsksForAContextMenuUpTheParentChain) {
  input::moveMouse(120, 125);
  input::mouseButton(1, true);
  input::mouseButton(1, false);
  platform::pumpUntilIdle();
  expectSequence(
      "context menu",
      {
          {"child", WM_MOUSEMOVE, Posted},
          {"child", WM_RBUTTONDOWN, Posted},
          {"child", WM_RBUTTONUP, Posted},
          {"child", WM_CONTEXTMENU, DefProc | CheckW | CheckL, WPARAM(child_), MAKELPARAM(120, 125)},
          {"top", WM_CONTEXTMENU, DefProc | CheckW | CheckL, WPARAM(child_), MAKELPARAM(120, 125)},
      });
}

}  // namespace
