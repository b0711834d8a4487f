// The fixture of the message-order tables: a clean log and queue for each test, the messages
// every scenario leaves out, and the windows it made destroyed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "MessageTrace.h"
#include "platform/Win32.h"

namespace trace {

class OrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().reset();
    trace::registerClass(u"trace");
    // Asked by the frame model and the default procedure; not part of these orders.
    for (UINT m : {WM_GETTEXT, WM_GETICON, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_GETTEXTLENGTH})
      Log::get().ignore(m);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h))
        DestroyWindow(h);
    Log::get().reset();
  }
  HWND make(const char* name, DWORD style, HWND parent, int x = 0, int y = 0, int w = 0, int h = 0,
            DWORD exStyle = 0) {
    HWND hwnd = trace::create(name, u"trace", style, parent, x, y, w, h, exStyle);
    made_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> made_;
};

}  // namespace trace
