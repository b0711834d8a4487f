// The bench of the control tests: the GuiTest display and clock, a base context (timers, the
// shared message window), the program's images, and a visible 400x300 frame at (100, 100) on
// the screen that the controls are made in; input reaches them through the headless display.
#pragma once

#include <optional>
#include <string>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/RefPtr.h"
#include "gui/window/Window.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace guitest {

class ControlTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    context.emplace();
    frame = widget("frame");
    frame->topLevel = true;
    frame->createCanvas(nullptr, WS_POPUP | WS_VISIBLE);
    frame->window->setRect(nullptr, Rect(100, 100, 500, 400), 0);
    settle();
  }
  void TearDown() override {
    if (frame->window)
      frame->window->destroy();
    settle();
    context.reset();
    GuiTest::TearDown();
  }
  // Runs everything pending: posted messages, due timers, paints.
  static void settle() { platform::pumpUntilIdle(); }
  // Places a control's window in the frame and runs its layout.
  static void place(IWindow* window, Rect const& r) {
    window->setRect(nullptr, r, 0);
    settle();
  }
  // A point of the frame's client area on the screen.
  static Point onScreen(IWindow* window, int x, int y) { return window->clientToScreen(Point{x, y}); }
  // The CF_TEXT bytes on the clipboard, or "<none>".
  static std::string clipboardText() {
    if (!OpenClipboard(nullptr))
      return "<closed>";
    std::string text = "<none>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
      text = static_cast<char const*>(GlobalLock(block));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
  }
  static void clearClipboard() {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }

  std::optional<BaseContext> context;
  TestWidget* frame = nullptr;
};

}  // namespace guitest
