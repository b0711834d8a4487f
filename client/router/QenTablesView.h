// QenTablesView: the router-system tables of one device as tabs ("Qendrova"), each a list of
// its own; only the list of the current tab refreshes.
#pragma once

#include <cstdint>

#include "client/views/TabbedObjectView.h"

class ObjectList;
class Session;

class QenTablesView final : public TabbedObjectView {
 public:
  // The tab titles, in order.
  static constexpr char const* tabTitles[] = {"Interface",    "Ip",        "Route",    "Arp",
                                              "Package",      "File",      "Neighbor", "Registration Table",
                                              "Simple Queue", "Dhcp Lease"};

  // The collection is not used: the device id names the tables.
  QenTablesView(Session* session, IBase* parent, ObjectList* ignored, uint32_t deviceId);
  string getTitle() override { return "Qendrova"; }
  uint32_t deviceId() const { return deviceId_; }

 private:
  uint32_t deviceId_;
};
