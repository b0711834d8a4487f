// ServiceListPanel: the list of services, either every service of the server or, limited, the
// services of one device (the device settings dialog and the add-device wizard embed it), with the
// row commands "Reprobe", "Ack" and "Unack", "Probe Settings" through the opener, and in a limited
// list the "Discover" button that starts or stops the server's service discovery for the device.
// GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/panel/ListPanel.h"

class ServicesOfDevice;
class TableMenuBinder;

class ServiceListPanel final : public ListPanel {
 public:
  // Toolbar items of a limited list and the row menu's items.
  static constexpr int discoverSeparator = 999;
  static constexpr int discoverItem = 1000;
  static constexpr unsigned reprobeItem = 1001;
  static constexpr unsigned ackItem = 1002;
  static constexpr unsigned unackItem = 1003;
  static constexpr unsigned probeSettingsItem = 1004;
  // The service commands and the device list's discovery commands.
  static constexpr uint32_t reprobeCommand = 3;
  static constexpr uint32_t ackCommand = 4;
  static constexpr uint32_t unackCommand = 5;
  static constexpr uint32_t startDiscoveryCommand = 1;
  static constexpr uint32_t stopDiscoveryCommand = 2;

  ServiceListPanel(Session* session, IBase* parent, bool limited, uint32_t ignored);

  string getTitle() override { return "Services"; }
  uint32_t featureFlags() override { return 238; }
  // A limited list presets the device on the first object (a new service from "Add").
  IBase* createWindow(ObjectArray* objects) override;

  // Limited lists only: shows the device's services from now on. Before the first call the list
  // shows none.
  void setDevice(uint32_t deviceId);
  bool isLimited() const { return limited_; }
  uint32_t device() const { return device_; }
  bool isDiscovering() const { return discovering_; }

  // "Discover": starts the discovery, or stops the one running; nothing without a device.
  void onDiscover();
  // Sends the command for each selected service, from the last selected to the first.
  void sendToSelected(uint32_t command);
  // Opens the settings window of the service's probe; nothing when the service or its probe is
  // unknown.
  void openProbeSettings(uint32_t serviceId);

 protected:
  ~ServiceListPanel() override;

 private:
  void onDiscoverButton(IEvent* event);
  void onDiscoveryReply();
  void onServiceMenu(IEvent* event);
  void onServiceMenuCommand(IEvent* event);
  void sendDiscovery(uint32_t command);

  bool limited_;
  uint32_t device_ = BaseObject::noId;
  bool discovering_ = false;
  // A limited list's rows: the services of its device.
  ref_ptr<ServicesOfDevice> deviceServices_;
  ref_ptr<TableMenuBinder> serviceMenu_;
  ref_ptr<SubscriptionList> ownSubscriptions_;
  // The discovery requests waiting for their replies; dropping one drops its reply.
  vector<ref_ptr<IBase>> pending_;
};
