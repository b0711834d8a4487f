// The start-up choice of display as a table: ZORV_DISPLAY=headless wins, DISPLAY gives X11,
// neither (or a display that cannot be opened, or an unknown choice) gives a message.
#include <gtest/gtest.h>

#include <cstdlib>

#include "XvfbFixture.h"
#include "platform/headless/Headless.h"

namespace x11test {
namespace {

void setOrClear(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST(StartDisplayTest, TheChoiceFollowsTheEnvironment) {
  Xvfb server;
  std::string why;
  bool haveServer = server.start(&why);
  std::string live = haveServer ? server.name() : std::string(":9999");
  struct Case {
    const char* zorvDisplay;
    const char* display;
    bool ok;
    const char* chosen;   // display name when ok
    const char* message;  // part of the message otherwise
  } const cases[] = {
      {"headless", nullptr, true, "headless", nullptr},
      {"headless", live.c_str(), true, "headless", nullptr},
      {nullptr, nullptr, false, nullptr, "ZORV_DISPLAY=headless"},
      {nullptr, "", false, nullptr, "DISPLAY is not set"},
      {"wayland", live.c_str(), false, nullptr, "\"wayland\""},
      {nullptr, ":9998", false, nullptr, "cannot open the X display \":9998\""},
      {nullptr, live.c_str(), true, "x11", nullptr},
      {"x11", live.c_str(), true, "x11", nullptr},
  };
  for (const Case& c : cases) {
    if (!haveServer && c.ok && std::string(c.chosen) == "x11")
      continue;
    SCOPED_TRACE(std::string(c.zorvDisplay ? c.zorvDisplay : "-") + " / " + (c.display ? c.display : "-"));
    setOrClear("ZORV_DISPLAY", c.zorvDisplay);
    setOrClear("DISPLAY", c.display);
    platform::headless::install();
    std::string error;
    bool ok = platform::x11::startDisplay(&error);
    EXPECT_EQ(ok, c.ok) << error;
    if (ok)
      EXPECT_STREQ(platform::display().name(), c.chosen);
    else
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  platform::headless::install();
  unsetenv("ZORV_DISPLAY");
}

}  // namespace
}  // namespace x11test
