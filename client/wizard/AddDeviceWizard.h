// AddDeviceWizard: a new device and, on a map, its item. Page 0 takes the device's address (an
// IPv4 address or a DNS name) and login; "Next" adds the device, "Back" removes it again; page 1
// shows the new device's services list where one is registered, and "Finish" adds the item on the
// map (the map given, or the one chosen on page 0 without one). A cancel removes what was added,
// also when the device's reply comes after it.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/Point.h"
#include "client/wizard/AddWizard.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Device.h"

// What fills the services page: a list panel made in the parent, and how it is limited to one
// device. Registered by whichever view provides the services list; without it the page shows
// only its note.
struct AddDeviceServicesPanel {
  function<ref_ptr<IBase>(Session* session, IBase* parent)> make;
  function<void(IBase* panel, uint32_t deviceId)> limit;
};
void setAddDeviceServicesPanel(AddDeviceServicesPanel const& panel);

class AddDeviceWizard final : public AddWizard {
 public:
  enum Reply : int { DeviceReply, ElementReply };

  // The map form (elements and map given) or the form without map (both null): then page 0 also
  // offers the map. The address, when not 0, goes into the device's addresses.
  AddDeviceWizard(Session* session, AMirror* elements, Point point, NetworkMap* map, uint32_t address = 0);

  void onPageChanged() override;
  Device* device() const { return device_; }
  NetworkMapElement* element() const { return element_; }
  bool deviceAdded() const { return deviceAdded_; }
  bool elementAdded() const { return elementAdded_; }
  // The text of the "Address" field (the device's one address or DNS name).
  string& addressText() { return addressText_; }
  uint32_t chosenMap() const { return chosenMap_; }
  // The services page's list panel, when one is registered.
  IBase* services() const { return services_; }
  void setChosenMap(uint32_t id) { chosenMap_ = id; }

 protected:
  void onReply(int kind, ob::message const& reply) override;

 private:
  void addDevice();
  void addElement();
  void removeAdded();

  ref_ptr<AMirror> elements_;
  ref_ptr<AMirror> devices_;
  ref_ptr<AMirror> maps_;
  Point point_;
  ref_ptr<NetworkMap> map_;
  ref_ptr<Device> device_;
  ref_ptr<NetworkMapElement> element_;
  ref_ptr<IBase> services_;
  string addressText_;
  uint32_t chosenMap_ = BaseObject::noId;
  bool deviceAdded_ = false;
  bool elementAdded_ = false;
  bool cancelled_ = false;
};
