// The connection's faults: X errors are logged and the program goes on; a server that goes away
// ends the loop with WM_QUIT 1 instead of ending the process.
#include <gtest/gtest.h>

#include "XvfbFixture.h"
#include "platform/Loop.h"

#include <X11/Xlib.h>

namespace x11test {
namespace {

class X11ConnectionTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    registerTestClass(u"x11plain");
  }
};

TEST_F(X11ConnectionTest, AnXErrorIsLoggedAndTheProgramGoesOn) {
  HWND h = CreateWindowExW(0, u"x11plain", u"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(h, SW_SHOWNA);
  settle();
  // A request on a window that does not exist: BadWindow comes back asynchronously.
  XMapWindow(display_->connection(), 0x1FFFFF);
  testing::internal::CaptureStderr();
  settle();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("x11: X error ignored: BadWindow"), std::string::npos) << log;
  EXPECT_FALSE(display_->lost());
  EXPECT_NE(xWindow(h), 0u);
  DestroyWindow(h);
  settle();
  EXPECT_EQ(xWindow(h), 0u);
}

TEST_F(X11ConnectionTest, ALostServerEndsTheLoopWithAnError) {
  HWND h = CreateWindowExW(0, u"x11plain", u"", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(h, SW_SHOW);
  settle();
  server_.stop();
  testing::internal::CaptureStderr();
  MSG msg;
  int got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0)
    DispatchMessageW(&msg);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 0);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_TRUE(display_->lost());
  EXPECT_NE(log.find("connection to the X server was lost"), std::string::npos) << log;
  // The window system goes on without a screen.
  EXPECT_TRUE(DestroyWindow(h));
  platform::pumpUntilIdle();
}

}  // namespace
}  // namespace x11test
