// The settings windows of device groups (name and router-system member devices) and of device
// types (name, icon, scale, URL, the services a type requires, allows and ignores, and the tools
// of an existing type).
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/IPanel.h"

class DeviceGroupSettingsDialog final : public ObjectWindow {
 public:
  DeviceGroupSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  // The devices "Devices" offers: those of the router system.
  IEnum* offered() const { return offered_; }

 private:
  ref_ptr<IEnum> offered_;
};

class DeviceTypeSettingsDialog final : public ObjectWindow {
 public:
  DeviceTypeSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

 protected:
  ~DeviceTypeSettingsDialog() override;

 private:
  ref_ptr<IPanel> tools_;
};
