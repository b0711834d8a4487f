// The display in use; the headless one unless another was installed.
#include <atomic>
#include <mutex>

#include "platform/Display.h"
#include "platform/headless/Headless.h"
#include "platform/window/TopLevelState.h"

namespace platform {
namespace {

std::unique_ptr<Display>& slot() {
  static auto* d = new std::unique_ptr<Display>;
  return *d;
}

// Set only while an installed display wants loop turns, so that threads of programs on the
// headless display never touch the slot from their waits.
std::atomic<bool> turnsWanted{false};

}  // namespace

Display& display() {
  auto& d = slot();
  if (!d)
    d = std::make_unique<headless::HeadlessDisplay>();
  return *d;
}

void setDisplay(std::unique_ptr<Display> d) {
  turnsWanted.store(false);
  bool wants = d && d->wantsTurns();
  slot() = std::move(d);
  turnsWanted.store(wants);
}

bool displayTurn() {
  if (!turnsWanted.load(std::memory_order_acquire))
    return false;
  pushTopLevelStates();
  return display().turn();
}

}  // namespace platform
