// The router-system table lists: files, packages, interfaces, IP addresses, neighbours,
// wireless registrations, simple queues, ARP entries, routes and DHCP leases of one device
// (registrations and queues also of every device, with the device id -1).
#pragma once

#include <cstdint>

#include "client/router/QenTableView.h"

// Declares one table view class for each router table, each giving its title and feature flags to
// the QenTableView base and doing its set-up in its constructor. Lists that name interfaces share
// QenInterfaceNamedList, which holds the interface mirror their columns and filters look names up
// in. The package list adds toolbar buttons that send commands, and four lists open dialogs of
// their own through createWindow.
class QenFileList final : public QenTableView {
 public:
  QenFileList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Files"; }
  uint32_t featureFlags() override { return 1032; }
};

class QenPackageList final : public QenTableView {
 public:
  // The package buttons, their commands to the device and their titles.
  struct PackageButton {
    // Identifies the button on the toolbar and comes back in its click event; it is not the number
    // sent to the device.
    int item;
    uint32_t command;
    char const* text;
  };
  // The constructor adds the buttons in this order and onPackageButton searches the same table, so
  // a new row here is enough for a new button. Its item id must differ from the others and from
  // separatorItem.
  static constexpr PackageButton packageButtons[] = {
      {105, 4, "Enable"}, {106, 3, "Disable"}, {1001, 2, "Uninstall"}, {1002, 1, "Unschedule"}};
  static constexpr int separatorItem = 1000;

  QenPackageList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Packages"; }
  uint32_t featureFlags() override { return 1028; }
  // What a click on the button does: its command for the selected packages.
  void onPackageButton(int item);

 protected:
  ~QenPackageList() override;

 private:
  // Takes the item id out of the toolbar event and passes it to onPackageButton.
  void onButtonEvent(IEvent* event);
  // Keeps the button subscriptions for as long as the list lives; the destructor drops them.
  ref_ptr<SubscriptionList> buttonWatches_;
};

// The lists that show interface names keep the device's interface mirror.
class QenInterfaceNamedList : public QenTableView {
 public:
  // The mirror passed in holds the table's own rows; the interface mirror is made inside, and for
  // a single device only.
  QenInterfaceNamedList(IBase* parent, Session* session, AMirror* mirror, uint32_t deviceId);
  // Can be null: for every device at once, or without a session.
  AMirror* interfaces() const { return interfaces_; }

 protected:
  ref_ptr<AMirror> interfaces_;
};

class QenInterfaceList final : public QenTableView {
 public:
  static constexpr uint32_t refreshMs = 1000;
  QenInterfaceList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Interfaces"; }
  uint32_t featureFlags() override { return 1060; }
};

class QenIpList final : public QenInterfaceNamedList {
 public:
  QenIpList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Ips"; }
  uint32_t featureFlags() override { return 1070; }
  IBase* createWindow(ObjectArray* objects) override;
};

class QenNeighborList final : public QenInterfaceNamedList {
 public:
  QenNeighborList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Neighbors"; }
  uint32_t featureFlags() override { return 1028; }
};

class QenRegistrationList final : public QenInterfaceNamedList {
 public:
  // Ten times the period of the interface list.
  static constexpr uint32_t refreshMs = 10000;
  QenRegistrationList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Registrations"; }
  uint32_t featureFlags() override { return 1028; }
};

class QenSimpleQueueList final : public QenInterfaceNamedList {
 public:
  static constexpr uint32_t refreshMs = 10000;
  QenSimpleQueueList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Simple Queue"; }
  uint32_t featureFlags() override { return 1198; }
  IBase* createWindow(ObjectArray* objects) override;
};

class QenArpList final : public QenInterfaceNamedList {
 public:
  QenArpList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Arps"; }
  uint32_t featureFlags() override { return 1198; }
  IBase* createWindow(ObjectArray* objects) override;
};

class QenRouteList final : public QenInterfaceNamedList {
 public:
  QenRouteList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Routes"; }
  uint32_t featureFlags() override { return 1198; }
  IBase* createWindow(ObjectArray* objects) override;
};

class QenDhcpLeaseList final : public QenTableView {
 public:
  QenDhcpLeaseList(IBase* parent, Session* session, uint32_t deviceId);
  string getTitle() override { return "Qen Dhcp Leases"; }
  uint32_t featureFlags() override { return 1192; }
};
