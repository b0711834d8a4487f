// The links' views: the tabbed link view (links and link types), the list of links, and the link
// and link type settings dialogs, with the rule that picks which devices a link may be mastered by.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/views/RetargetEnum.h"
#include "client/views/SourceChart.h"
#include "client/views/TabbedObjectView.h"
#include "gui/view/IView.h"

class IObjectFilter;
class Link;
class ObjectList;

// The links; no "Add": links are made on the map.
class LinkListPanel final : public ListPanel {
 public:
  LinkListPanel(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Links"; }
  uint32_t featureFlags() override { return 76; }
};

class LinkTypeListView final : public ListPanel {
 public:
  LinkTypeListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Link Types"; }
  uint32_t featureFlags() override { return 223; }
};

// Tabs "Links" and "Types".
class LinkListView final : public TabbedObjectView {
 public:
  LinkListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Links"; }
};

// The devices a link's "Device" may name: those at the ends of its map element (a device end by
// its id, a submap end by the devices on that submap), either end allowed. Null, meaning every
// device, when the element is not among the map's elements or neither end names anything.
[[nodiscard]] ref_ptr<IObjectFilter> linkDeviceFilter(IEnum* mapElements, Link const* link);

class LinkSettingsDialog final : public ObjectWindow {
 public:
  LinkSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  // The devices offered in "Device".
  IEnum* deviceChoices() const { return deviceChoices_; }
  // Offers the devices at the ends of the link's map element among the elements (all devices
  // when the element is not there).
  void chooseDevices(IEnum* elements);
  // The interfaces of the chosen device offered under "snmp" and under "qendrova".
  RetargetEnum* snmpInterfaces() const { return snmpInterfaces_; }
  RetargetEnum* qenInterfaces() const { return qenInterfaces_; }
  // Points both interface choices at the device's interfaces.
  void retarget(uint32_t deviceId);
  // The "History" page's chart of the transmit and receive data sources.
  SourceChart* history() const { return history_; }

 protected:
  ~LinkSettingsDialog() override;

 private:
  void onDeviceChosen(IEvent* event);

  ref_ptr<RetargetEnum> deviceChoices_;
  // The map elements the "Device" choice follows, and the waits for them.
  ref_ptr<IEnum> elements_;
  vector<ref_ptr<IBase>> elementsFresh_;
  ref_ptr<RetargetEnum> snmpInterfaces_;
  ref_ptr<RetargetEnum> qenInterfaces_;
  // The router-system interface mirror of the chosen device, started by the dialog.
  ref_ptr<AMirror> qenMirror_;
  uint32_t targetDevice_ = BaseObject::noId;
  IChoiceView* deviceChoice_ = nullptr;
  ref_ptr<Subscription> deviceSubscription_;
  ref_ptr<SourceChart> history_;
};

class LinkTypeSettingsDialog final : public ObjectWindow {
 public:
  LinkTypeSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};
