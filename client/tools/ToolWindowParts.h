// What the router-system tool windows (torch, bandwidth test, spectral scan) share: a listener
// running a function, the filter keeping the router-system devices of the device list, the
// one-item status bar and the grid of two forms side by side.
#pragma once

#include <utility>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "common/filter/ObjectFilter.h"
#include "common/types/Device.h"
#include "gui/control/StatusBar.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/GridPane.h"

namespace tools {

class FunctionListener final : public RefCountedAs<EventListener> {
 public:
  explicit FunctionListener(function<void()> handler) : handler_(std::move(handler)) {}
  void onEvent(IEvent*) override { handler_(); }

 private:
  function<void()> handler_;
};

class RouterSystemDeviceFilter final : public RefCountedAs<IObjectFilter> {
 public:
  bool matches(BaseObject const* object) override {
    auto const* device = dynamic_cast<DeviceFields const*>(object);
    return device && device->qendrova;
  }
};

// A status bar of one item at the bottom of the window; null when it could not be made.
inline ref_ptr<StatusBar> addToolStatusBar(BorderPane* top) {
  ref_ptr<StatusBar> bar = createStatusBar(top);
  if (bar) {
    bar->addItem(0);
    top->setBottom(bar);
  }
  return bar;
}

// A grid of two columns (for two forms) as the centre of the upper pane; null when it could not
// be made.
inline ref_ptr<GridPane> createTwoFormGrid(BorderPane* upper) {
  ref_ptr<GridPane> forms = createGridPane(upper, 6, 6);
  if (!forms)
    return nullptr;
  forms->setColumns(2);
  upper->setCenter(forms);
  return forms;
}

}  // namespace tools
