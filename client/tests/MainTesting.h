// What the main window's tests share: the headless display, the event loop on a virtual clock,
// the application context with its data directory in a scratch folder, the toolkit's stand-in
// dialogs, and a poll that moves the clock in the main window's 100 ms steps.
#pragma once

#include <optional>
#include <string>

#include "base/RefCountedAs.h"
#include "common/app/AppContext.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/session/ServerInfo.h"
#include "common/tests/PlainTestServer.h"
#include "common/tests/ScratchDir.h"
#include "gui/window/IWindowHandler.h"
#include "message/tests/LoopWait.h"
#include "message/tests/TransportFakes.h"
#include "platform/Loop.h"
#include "platform/WinShell.h"
#include "platform/headless/Headless.h"

namespace testing_main {

// A window's handler that only answers its size: an owner or parent for the widgets tested.
class PlainWidget final : public RefCountedAs<IWindowHandler> {
 public:
  Point getPreferredSize(int, int) override { return {0, 0}; }
};

struct MainWorld {
  MainWorld() : display(&platform::headless::install()) {
    context.emplace();
    appContext->dataDirectory = string(scratch.dir().c_str());
    // Questions go to the stand-ins, whatever an earlier test of the program installed.
    installDialogService(nullptr);
    installTopWindowService(nullptr);
    toolkit_fakes::reset();
  }
  ~MainWorld() {
    platform::pumpUntilIdle();
    toolkit_fakes::reset();
    context.reset();
  }
  // Moves the clock in steps of at most 100 ms, running the loop after each.
  void advance(unsigned ms) {
    while (ms > 0) {
      unsigned step = ms < 100 ? ms : 100;
      loop.advance(step);
      ms -= step;
    }
  }
  std::string path(std::string const& name) const { return scratch / name; }

  platform::headless::HeadlessDisplay* display;
  // The sessions' own lines ("new", "destr") stay out of the tests' output.
  testing_transport::CoutCapture quiet;
  testing_files::ScratchDir scratch;
  testing_transport::LoopContext loop;
  std::optional<AppContext> context;
};

// The questions the stand-in dialogs were asked that are still open.
inline std::vector<toolkit_fakes::FakeDialog*> openQuestions() {
  std::vector<toolkit_fakes::FakeDialog*> out;
  for (auto& d : toolkit_fakes::dialogs()) {
    if (d->open && d->question)
      out.push_back(d.get());
  }
  return out;
}

using testing_session::plainTestServer;

}  // namespace testing_main
