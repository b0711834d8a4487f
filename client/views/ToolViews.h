// The tools' list and settings dialog. The list also stands embedded in the device and device
// type dialogs, limited to one device or type, where a new tool is preset to it.
#pragma once

#include <cstdint>

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"

class ObjectList;

class ToolListView final : public ListPanel {
 public:
  ToolListView(Session* session, IBase* parent, ObjectList* collection, bool embedded = false);
  string getTitle() override { return "Tools"; }
  uint32_t featureFlags() override { return 206; }
  // The settings window of an embedded list presets the kept device on the first object.
  IBase* createWindow(ObjectArray* objects) override;

  // In an embedded list: keeps the id and shows only the tools of that device or device type.
  void setDevice(uint32_t id);

  bool embedded() const { return embedded_; }
  uint32_t device() const { return device_; }

 private:
  bool embedded_;
  uint32_t device_ = BaseObject::noId;
};

class ToolSettingsDialog final : public ObjectWindow {
 public:
  ToolSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

// "all" (-1), then the device types, then the devices.
[[nodiscard]] IEnum* createToolDeviceChoices(Session* session);
// The tool kinds by name, 0 "ping" to 10 "spectral scan".
IEnum* toolKindEnum();
