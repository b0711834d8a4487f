// Tests of the X11 display against a real X server: each test starts its own Xvfb on a free
// display (-displayfd), opens the display on it and installs it; other X clients (xdotool, xclip,
// xprop, xwininfo) act on the same server. A test is skipped only when Xvfb cannot start.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>

#include "platform/Win32.h"
#include "platform/x11/X11Display.h"

namespace x11test {

class Xvfb {
 public:
  ~Xvfb() { stop(); }
  // Starts the server; false with the reason when it cannot.
  bool start(std::string* why);
  void stop();
  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Registers a test's window class: PROC handles its messages, and a system colour index other
// than -1 gives it that colour's background brush, replacing a class of that name an earlier test
// registered. False when the class cannot be registered.
bool registerTestClass(const char16_t* name, WNDPROC proc = DefWindowProcW, int systemColour = -1);

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lets both sides catch up: our requests reach the server, its events come back and the
  // loop handles them, until nothing is left.
  void settle();
  // Settles until the clipboard reader has answered for another program's clipboard (it reads
  // on a thread of its own); false after two minutes, a bound for a loaded machine.
  bool settleUntilClipboardRead();
  // Runs a command of another X client on the test's server and answers its exit status.
  int run(const std::string& command);
  // An xdotool command with `mousemove --sync` left out where the pointer already stands there.
  std::string withoutIdleSyncs(const std::string& command);
  // ... and its standard output.
  std::string output(const std::string& command);
  // ... while this loop keeps running (for clients that wait on us, such as xclip -o).
  std::string outputWhileRunning(const std::string& command);
  // Starts twm on the test's server, as people run the program, and waits until it manages the
  // screen; false with the reason when it cannot (the test then skips). Stopped at TearDown.
  bool startWindowManager(std::string* why);
  // Settles until the window manager has framed the window and shows it; false after two
  // minutes. A click sent before lands on nothing while the manager takes the window in.
  bool settleUntilFramed(HWND hwnd);
  // The pixel at (x, y) of an X window, as 0xRRGGBB, read back from the server.
  std::uint32_t xPixel(unsigned long window, int x, int y);
  unsigned long xWindow(HWND hwnd) { return display_->windowOf(hwnd); }

  Xvfb server_;
  pid_t manager_ = -1;
  platform::x11::X11Display* display_ = nullptr;
};

}  // namespace x11test
