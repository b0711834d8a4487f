// SnmpTableView: the base of the lists of the server's SNMP tables: one table type's rows, all of
// them or one device's (its agent, its first address), with "Refresh" (F5, R) asking the server to
// poll the table for the device, and the row's age. SnmpTablesView shows the eleven lists of one
// device as tabs ("Snmp"). GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/panel/ListPanel.h"
#include "client/views/TabbedObjectView.h"

class ObjectList;
class Session;
struct MapEntry;

// The names of the interface types (also with "any" first), of the interfaces' admin and oper
// status and of the route types.
extern MapEntry const snmpInterfaceTypesWithAny[];
extern MapEntry const* const snmpInterfaceTypes;
extern MapEntry const snmpInterfaceStatus[];
extern MapEntry const snmpRouteTypes[];

class SnmpTableView : public ListPanel {
 public:
  static constexpr int separatorItem = 200;
  static constexpr int refreshItem = 201;

  // The lists, in tab order.
  enum Kind : uint32_t {
    interfaces,
    ips,
    routes,
    arps,
    bridges,
    storages,
    cpus,
    wirelessStations,
    registrations,
    queues,
    dhcpLeases,
    kindCount
  };

  // The list of the kind over the device's rows (noId: every row); requests the table once.
  SnmpTableView(IBase* parent, Session* session, Kind kind, uint32_t deviceId);

  // Activation opens the row's window; nothing else.
  uint32_t featureFlags() override;
  string getTitle() override;
  // The row's read-only window, for the six row types that have one.
  IBase* createWindow(ObjectArray* objects) override;

  // "Refresh": asks the server to poll the table for the device.
  void refresh();

  Kind kind() const { return kind_; }
  uint32_t deviceId() const { return deviceId_; }

 protected:
  ~SnmpTableView() override;

 private:
  void addKindColumns();
  void onRefreshEvent(IEvent* event);

  Kind kind_;
  uint32_t deviceId_;
  ref_ptr<SubscriptionList> watches_ = createSubscriptionList();
};

class SnmpTablesView final : public TabbedObjectView {
 public:
  static constexpr char const* tabTitles[] = {
      "Interface",          "Ip",           "Route",     "Arp",
      "Bridge Fdb",         "Storage",      "Cpu",       "Wireless Station",
      "Registration Table", "Simple Queue", "Dhcp Lease"};

  // The collection is not used: the device id names the rows.
  SnmpTablesView(Session* session, IBase* parent, ObjectList* ignored, uint32_t deviceId);
  string getTitle() override { return "Snmp"; }
  uint32_t deviceId() const { return deviceId_; }

 private:
  uint32_t deviceId_;
};

// The interface name of a row polled by the agent from the address, by its index; empty when no
// polled interface has that index.
string snmpInterfaceName(Session* session, uint32_t agent, uint32_t address, uint32_t ifIndex);
