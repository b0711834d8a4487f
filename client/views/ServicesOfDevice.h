// ServicesOfDevice: the live subset of the service list that belongs to one device, kept in an index
// by device so that switching the device costs the size of its services rather than a walk
// through every service. The index follows the list's changes (a service added, moved to another
// device, removed, the whole list read again); listeners hear of changes to the chosen device's
// services, and of a reset when the device changes. No device (noId) shows nothing.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/RefPtr.h"
#include "common/object/EnumCombinators.h"
#include "runtime/Map.h"
#include "runtime/Set.h"

class ServicesOfDevice final : public EnumProxy {
 public:
  // Subscribes to the services and indexes them.
  explicit ServicesOfDevice(IEnum* services);

  // Shows the device's services from now on; listeners hear a reset when it changes.
  void setDevice(uint32_t deviceId);
  uint32_t device() const { return device_; }
  // How many services the chosen device has.
  uint32_t count() const;

  // The device's services in id order.
  BaseObject* next(BaseObject* entry) override;
  // The service when it belongs to the device.
  BaseObject* find(uint32_t id) override;
  IBase* subscribe(EnumCallback callback) override;

  using EnumProxy::getFlagMarks;
  using EnumProxy::getIcon;
  using EnumProxy::getSecondIcon;
  using EnumProxy::getTextColor;
  using EnumProxy::isChecked;
  using EnumProxy::isEnabled;

 protected:
  ~ServicesOfDevice() override;

 private:
  void rebuild();
  void onSourceChange(unsigned kind, BaseObject* object);
  // Files the service under its device; returns the device it was under before (noId for none).
  uint32_t refile(uint32_t id, uint32_t device);
  set<uint32_t> const* shown() const;

  map<uint32_t, set<uint32_t>> byDevice_;
  // Each indexed service's device.
  map<uint32_t, uint32_t> deviceOf_;
  uint32_t device_;
  Callbacks<void(unsigned, BaseObject*)> listeners_;
  ref_ptr<IBase> subscription_;
};
