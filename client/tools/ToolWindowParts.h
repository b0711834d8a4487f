// What the router-system tool windows (torch, bandwidth test, spectral scan) share: a listener
// running a function, the filter keeping the router-system devices of the device list, the
// upper pane with the start / stop / close toolbar, the one-item status bar and the grid of two
// forms side by side.
#pragma once

#include <utility>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/Subscription.h"
#include "common/filter/ObjectFilter.h"
#include "common/types/Device.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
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

// The upper pane at the top of the window, with a toolbar at its right whose items 0, 1 and 2
// ("Start", "Stop", "Close") run the given calls; the pane (or the toolbar) is null when it could
// not be made.
inline ref_ptr<BorderPane> addStartStopClosePane(BorderPane* top, SubscriptionList* subscriptions,
                                                 ref_ptr<Toolbar>* toolbar, function<void()> start,
                                                 function<void()> stop, function<void()> close) {
  ref_ptr<BorderPane> upper = createBorderPane(top, 2, 2);
  if (upper)
    top->setTop(upper);
  // The bar is the upper pane's child: made on the window and only placed in the pane, it lay
  // under the pane, which hid its buttons and took their clicks.
  *toolbar = createToolbar(upper ? static_cast<IBase*>(upper.get()) : static_cast<IBase*>(top), true);
  if (*toolbar && upper) {
    Toolbar* bar = toolbar->get();
    bar->setMargins(5, 4, 3, 3);
    bar->addItem(0, "Start", nullptr, nullptr, string());
    bar->addItem(1, "Stop", nullptr, nullptr, string());
    bar->addItem(2, "Close", nullptr, nullptr, string());
    bar->setDefaultItem(0);
    subscriptions->add(bar->itemEvent(0), new FunctionListener(std::move(start)));
    subscriptions->add(bar->itemEvent(1), new FunctionListener(std::move(stop)));
    subscriptions->add(bar->itemEvent(2), new FunctionListener(std::move(close)));
    upper->setRight(bar->getWindow());
  }
  return upper;
}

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
