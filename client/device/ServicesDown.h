// ServicesDownIndex: which services of each device are down, kept up to date from the service
// list, so that the device lists' "Services Down" cells (the probe names of those services) cost
// a lookup instead of a walk over every service of the server: sorting by the column compares
// cells many times, and every service change repaints them. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "gui/table/ColumnValue.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Session;

class ServicesDownIndex final : public RefCountedAs<IBase> {
 public:
  // Either list may be null (no services: every answer is empty).
  ServicesDownIndex(IEnum* services, IEnum* probes);

  // The probe names of the device's services that are down, in service id order, joined by ", ".
  string const& text(uint32_t deviceId);
  // Fires after an answer may have changed.
  IDependee* changeEvent() { return changed_; }
  // How often the whole service list was walked (once, then only on a reset).
  uint32_t fullWalks() const { return fullWalks_; }

 private:
  ~ServicesDownIndex() override;
  struct DeviceDown {
    vector<uint32_t> services;  // ascending
    string text;
    bool textValid = false;
  };
  void build();
  void onService(unsigned kind, BaseObject* entry);
  void onProbe(unsigned kind, BaseObject* entry);
  // Takes the service out of the device it was down on, if any.
  void forget(uint32_t serviceId);
  void note(uint32_t serviceId, uint32_t deviceId);

  ref_ptr<IEnum> services_;
  ref_ptr<IEnum> probes_;
  ref_ptr<IBase> servicesWatch_;
  ref_ptr<IBase> probesWatch_;
  ref_ptr<Dependee> changed_;
  map<uint32_t, DeviceDown> devices_;
  // The device each down service counts for.
  map<uint32_t, uint32_t> downOn_;
  bool built_ = false;
  uint32_t fullWalks_ = 0;
  string empty_;
};

// The session's index over its "Service" and "Probe" lists.
[[nodiscard]] ServicesDownIndex* createServicesDownIndex(Session* session);
// The answer of a new index over the session's lists: a walk of every service, for one question.
string servicesDownText(Session* session, uint32_t deviceId);
// The "Services Down" cells of device rows, over the index.
[[nodiscard]] ColumnValue* createServicesDownColumn(ServicesDownIndex* index);
