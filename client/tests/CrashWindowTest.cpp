// The crash report window on the headless display: its title and topmost frame, the clipboard
// left alone until "Copy", the text copied and mailed without the stack memory unless ticked,
// the hint dropped from an unchanged comment, and Send handing the link to the desktop's opener
// (a recording stand-in) and ending the run.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/BaseContext.h"
#include "client/crash/CrashReportWindow.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/Toolbar.h"
#include "gui/window/IWindow.h"
#include "gui/window/TopWindow.h"
#include "platform/Loop.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "platform/headless/Headless.h"

namespace {

// Drives a real crash report window on the headless platform and checks what leaves it: clipboard
// text, mail link and quit message. The fixture opens the window over a fixed crash text and
// routes links to a program that records its arguments in a file, which the Send test reads back.
// Text is compared as std::string. The message queue, the clipboard and the environment outlive a
// single test, so setup and teardown put them into a known state.
std::string plain(string const& s) {
  return std::string(s.c_str(), s.size());
}

// Takes the quit message off the queue as it looks, so a second call answers false unless another
// was posted.
bool quitPosted() {
  MSG msg{};
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// The word "secret" sits in the stack part, so finding it in an output shows that the stack
// leaked. Without the stack, the expected texts end before "stack:", and the backtrace goes with
// it.
std::string const crashText =
    "exception: access violation\r\nregisters: rip=0x401000\r\nstack:\r\n00 11 22 "
    "secret\r\nbacktrace:[1]\r\n";

class CrashWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    context_ = new BaseContext;
    installToolkitServices();
    char name[] = "/tmp/zcwXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    // Set before anything is opened, because a child process gets its environment when it starts.
    setenv("ARGVECHO_OUT", (dir_ + "/rec").c_str(), 1);
    platform::setOpenerCommand({std::string(ZORV_SOURCE_DIR) + "/tools/argvecho/argvecho"});
    // A known text, so that a window which wrote to the clipboard on opening would be noticed.
    getClipboard()->setText("before the crash window");
    window_ = new CrashReportWindow(string(crashText.c_str()), "help@vendor.test");
    ASSERT_NE(window_->window(), nullptr);
    window_->window()->show(true);
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    // After Send the window may already be gone, so both pointers are checked.
    if (window_ && window_->window())
      window_->window()->destroy();
    window_ = nullptr;
    platform::pumpUntilIdle();
    // A quit message left in the queue would be seen by the next test.
    while (quitPosted()) {
    }
    platform::setOpenerCommand({"xdg-open"});
    unsetenv("ARGVECHO_OUT");
    std::system(("rm -rf " + dir_).c_str());
    // Goes last, since the window was made while this context existed.
    delete context_;
  }
  std::vector<std::string> openedArgs() {
    // Send posts the quit message, which would end a nested loop at once: the test waits for
    // the opener's end itself (without reaping it: the platform does).
    siginfo_t info{};
    waitid(P_ALL, 0, &info, WEXITED | WNOWAIT);
    std::vector<std::string> args;
    std::ifstream in(dir_ + "/rec");
    std::string line;
    while (std::getline(in, line)) {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      if (line.rfind("arg ", 0) == 0)
        args.push_back(line.substr(4));
    }
    return args;
  }

  BaseContext* context_ = nullptr;
  std::string dir_;
  ref_ptr<CrashReportWindow> window_;
};

TEST_F(CrashWindowTest, TitleTopmostAndClipboardOnlyOnCopy) {
  HWND frame = window_->window()->getHandle();
  char16_t title[64] = {};
  GetWindowTextW(frame, title, 64);
  EXPECT_EQ(std::u16string(title), u"The Zorv 6.43 Crash Report");
  EXPECT_TRUE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(plain(getClipboard()->getText()), "before the crash window");
  window_->toolbar()->click(CrashReportWindow::copyItem);
  EXPECT_EQ(plain(getClipboard()->getText()), "exception: access violation\r\nregisters: rip=0x401000\r\n");
  EXPECT_FALSE(quitPosted());
}

TEST_F(CrashWindowTest, MailLeavesTheStackOutUnlessTicked) {
  struct Case {
    char const* comment;  // null: the hint stays
    bool includeStack;
    std::string link;
  };
  std::string const head = "mailto:help@vendor.test?Subject=Zorv%206.43%20crash%20report&Body=";
  // With the hint unchanged the body starts directly with the line break %0D%0A; a real comment
  // comes before that break.
  const Case cases[] = {
      {nullptr, false,
       head + "%0D%0Aexception%3A%20access%20violation%0D%0Aregisters%3A%20rip%3D0x401000%0D%0A"},
      {"opened a map", false,
       head + "opened%20a%20map%0D%0Aexception%3A%20access%20violation%0D%0Aregisters%3A%20rip%3D0x401000%0D%"
              "0A"},
      {nullptr, true,
       head + "%0D%0Aexception%3A%20access%20violation%0D%0Aregisters%3A%20rip%3D0x401000%0D%0Astack%3A%0D%"
              "0A00%2011%"
              "2022%20secret%0D%0Abacktrace%3A%5B1%5D%0D%0A"},
  };
  // The cases edit the report in place, and each mailLink() call must reflect the current values.
  CrashReport* report = window_->report();
  EXPECT_EQ(plain(report->comment), CrashReport::hint);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.comment ? c.comment : "(hint)");
    report->comment = c.comment ? string(c.comment) : string(CrashReport::hint);
    report->includeStack = c.includeStack;
    EXPECT_EQ(plain(window_->mailLink()), c.link);
  }
}

TEST_F(CrashWindowTest, SendOpensTheLinkAndEndsTheRun) {
  window_->toolbar()->click(CrashReportWindow::sendItem);
  std::vector<std::string> args = openedArgs();
  // The link must arrive as one argument, not split or rewritten on the way.
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(
      args[0].rfind("mailto:help@vendor.test?Subject=Zorv%206.43%20crash%20report&Body=%0D%0Aexception", 0),
      0u)
      << args[0];
  EXPECT_EQ(args[0].find("secret"), std::string::npos);
  EXPECT_TRUE(quitPosted());
  EXPECT_FALSE(IsWindow(window_->window() ? window_->window()->getHandle() : nullptr));
}

}  // namespace
