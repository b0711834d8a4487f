// The form control tests place their controls on: the headless display, the test fonts, a
// virtual clock, and a popup form on the dialog-face background whose messages the trace records
// as the scenario's parent, active so that its controls can take the focus.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "MessageTrace.h"
#include "platform/Clock.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace trace {

class ControlFormTest : public ::testing::Test {
 protected:
  // From the test's SetUp, before its controls: the form, of its own window class, at (x, y) on
  // the screen. A fatal failure when the test fonts cannot be pinned.
  void openForm(const char16_t* className, int x, int y, int width, int height) {
    installDisplay();
    std::string error;
    ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
    clock_.emplace(5000000);
    Log::get().reset();
    registerClass(className, reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_3DFACE + 1)));
    form_ = create("form", className, WS_POPUP | WS_VISIBLE, nullptr, x, y, width, height);
    Log::get().parent(form_);
    SetActiveWindow(form_);
  }
  // The display the test runs on; a test that watches what the display is asked installs one of
  // its own.
  virtual void installDisplay() { platform::headless::install(); }
  void TearDown() override {
    Log::get().reset();
    if (IsWindow(form_))
      DestroyWindow(form_);
    platform::pumpUntilIdle();
    clock_.reset();
  }

  std::optional<platform::ScopedVirtualClock> clock_;
  HWND form_ = nullptr;
};

}  // namespace trace
