// What the router-system tool windows (torch, bandwidth test, spectral scan) share: a listener
// running a function and the filter keeping the router-system devices of the device list.
#pragma once

#include <utility>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "common/filter/ObjectFilter.h"
#include "common/types/Device.h"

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

}  // namespace tools
