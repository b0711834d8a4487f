// Opens and closes the X11 display for the sampler.
#include "X11Mode.h"

#include <memory>

#include "platform/x11/X11Display.h"

namespace sampler {

bool openX11Display(std::string* error) {
  std::unique_ptr<platform::x11::X11Display> display = platform::x11::X11Display::open(nullptr, error);
  if (!display)
    return false;
  platform::setDisplay(std::move(display));
  return true;
}

void closeX11Display() {
  platform::setDisplay(nullptr);
}

}  // namespace sampler
