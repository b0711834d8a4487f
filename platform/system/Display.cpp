// The display in use; the headless one unless another was installed.
#include <mutex>

#include "platform/Display.h"
#include "platform/headless/Headless.h"

namespace platform {
namespace {

std::unique_ptr<Display>& slot() {
  static auto* d = new std::unique_ptr<Display>;
  return *d;
}

}  // namespace

Display& display() {
  auto& d = slot();
  if (!d)
    d = std::make_unique<headless::HeadlessDisplay>();
  return *d;
}

void setDisplay(std::unique_ptr<Display> d) {
  slot() = std::move(d);
}

}  // namespace platform
