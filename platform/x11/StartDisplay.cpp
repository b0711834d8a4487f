// The start-up choice of display: headless when ZORV_DISPLAY says so, X11 when DISPLAY names a
// server, otherwise a message for people saying how to choose.
#include <cstdlib>
#include <cstring>

#include "platform/headless/Headless.h"
#include "platform/x11/X11Display.h"

namespace platform::x11 {

bool startDisplay(std::string* error) {
  const char* choice = std::getenv("ZORV_DISPLAY");
  if (choice && *choice) {
    if (std::strcmp(choice, "headless") == 0) {
      headless::install();
      return true;
    }
    if (std::strcmp(choice, "x11") != 0) {
      *error = std::string("ZORV_DISPLAY is \"") + choice + "\"; it may be \"x11\" or \"headless\"";
      return false;
    }
  }
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    *error =
        "no display: DISPLAY is not set. Set DISPLAY to an X server to show the windows, or "
        "ZORV_DISPLAY=headless to run without a screen";
    return false;
  }
  std::unique_ptr<X11Display> d = X11Display::open(name, error);
  if (!d)
    return false;
  setDisplay(std::move(d));
  return true;
}

}  // namespace platform::x11
