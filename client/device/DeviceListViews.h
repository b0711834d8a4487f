// The device lists: the tabbed "Devices" view, the device list (flat, or as a tree under each
// device's first parent), the device types and the MAC mappings, and the router-system views: the
// router-system devices with their upgrades and reconnects and the device groups.
#pragma once

#include <cstdint>

#include "base/Subscription.h"
#include "client/panel/ListPanel.h"
#include "client/views/TabbedObjectView.h"
#include "runtime/Vector.h"

class IMenu;
class MenuEvent;
class ObjectList;

// The parent of a device in the tree: the first of its parents, none (a root) when it has none or
// names the device itself. A parent not in the list makes the device one of the table's orphans,
// which show at the top; the table breaks cycles.
[[nodiscard]] IEnum* createFirstParentEnum(IEnum* devices);

class DeviceListView final : public ListPanel {
 public:
  static constexpr unsigned reprobeItem = 503;
  static constexpr unsigned ackItem = 504;
  static constexpr unsigned unackItem = 505;

  DeviceListView(Session* session, IBase* parent, ObjectList* collection, bool tree);
  string getTitle() override { return "Devices"; }
  uint32_t featureFlags() override { return 238; }
  // "Add" opens the add-device wizard.
  void newObject() override;
  // The device commands of the row menu, for the selected devices.
  void sendToSelected(uint32_t command);
  bool tree() const { return tree_; }

 private:
  ~DeviceListView() override;
  void onMenu(IEvent* event);
  void onMenuCommand(IEvent* event);

  bool tree_;
  ref_ptr<IBase> menuBinding_;
};

class DeviceTypeListView final : public ListPanel {
 public:
  DeviceTypeListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Device Types"; }
  uint32_t featureFlags() override { return 223; }
};

class MacMappingListView final : public ListPanel {
 public:
  static constexpr int refreshItem = 501;
  // The names of the mapping sources, 0 to 9.
  static char const* const sourceTypeNames[];

  MacMappingListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Mac Mappings"; }
  uint32_t featureFlags() override { return 0; }
  // "Refresh": the server refreshes the mappings of the list.
  void refresh();

 private:
  ~MacMappingListView() override;
  void onRefresh(IEvent* event);
  ref_ptr<SubscriptionList> watches_;
};

class QendrovaDeviceListView final : public ListPanel {
 public:
  static constexpr int upgradeItem = 507;
  static constexpr int forceUpgradeItem = 508;
  static constexpr int reconnectItem = 509;
  // The menu items of the versions: the first of "Upgrade", the first of "Force Upgrade".
  static constexpr unsigned firstUpgradeVersion = 10000;
  static constexpr unsigned firstForceVersion = 20000;

  QendrovaDeviceListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Qendrova Devices"; }
  uint32_t featureFlags() override { return 132; }
  void selectionChanged() override;
  // Fills the row menu as for a click on the device (null: no row).
  void fillRowMenu(IMenu* menu, BaseObject* device);
  // A chosen item of the row menu or of the "Upgrade" drop-down.
  void chooseItem(unsigned item);
  // The upgrade drop-down's menu: every version.
  [[nodiscard]] IMenu* upgradeMenu();

 private:
  ~QendrovaDeviceListView() override;
  void onMenu(IEvent* event);
  void onMenuCommand(IEvent* event);
  void onUpgradeButton(IEvent* event);
  vector<uint32_t> selected() const;

  ref_ptr<IBase> menuBinding_;
  ref_ptr<SubscriptionList> watches_;
  // The versions the last menu offered, by position.
  vector<uint32_t> offered_;
};

class DeviceGroupListView final : public ListPanel {
 public:
  static constexpr int upgradeItem = 501;
  static constexpr int forceUpgradeItem = 502;
  static constexpr unsigned firstUpgradeVersion = 10000;
  static constexpr unsigned firstForceVersion = 20000;

  DeviceGroupListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Device Groups"; }
  uint32_t featureFlags() override { return 206; }
  void selectionChanged() override;
  void fillRowMenu(IMenu* menu);
  void chooseItem(unsigned item);
  [[nodiscard]] IMenu* upgradeMenu();

 private:
  ~DeviceGroupListView() override;
  void onMenu(IEvent* event);
  void onMenuCommand(IEvent* event);
  void onUpgradeButton(IEvent* event);

  ref_ptr<IBase> menuBinding_;
  ref_ptr<SubscriptionList> watches_;
  vector<uint32_t> offered_;
};

// Tabs "Device", "Group", "Wireless Registration" and "Simple Queue" (the last two over every
// device).
class QendrovaDevicesView final : public TabbedObjectView {
 public:
  QendrovaDevicesView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Qendrova Devices"; }
};

// Tabs "List", "Tree", "Qendrova", "Types" and "Mac Mappings".
class DeviceView final : public TabbedObjectView {
 public:
  DeviceView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Devices"; }
};
