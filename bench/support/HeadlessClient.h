// The client benchmarks' common start: the headless display with the test fonts, the base
// context, the object types and the toolkit's services, and a shown top window for a list.
#pragma once

#include <optional>
#include <string>

#include "base/BaseContext.h"
#include "bench/support/ContextHold.h"
#include "common/object/TypeRegistry.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace bench_support {

// Made once per benchmark program, before any window.
struct HeadlessClient {
  HeadlessClient() {
    platform::headless::install();
    std::string error;
    (void)platform::pinTestFonts(&error);
    context.emplace();
    registerObjectTypes();
    installToolkitServices();
  }
  std::optional<bench_support::BaseHold> context;
};

// A top window of the size, shown, its creation's messages handled.
inline ref_ptr<TopWindow> shownFrame(char const* title, Point size) {
  ref_ptr<TopWindow> frame = createTopWindow(nullptr, title, nullptr, 0, 0, true, size);
  frame->getWindow()->setRect(nullptr, Rect(0, 0, size.x, size.y), 0);
  frame->getWindow()->show(true);
  platform::pumpUntilIdle();
  return frame;
}

}  // namespace bench_support
