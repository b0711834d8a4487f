// DeviceSettingsDialog: the settings window of one or more devices: the "General" and "Polling"
// pages, and for one existing device its live pages (services, outages, SNMP and router-system
// tables, the device's own monitoring server in a nested session, history, tools). Its toolbar
// sends the device commands and runs the device tools. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/Subscription.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/IPanel.h"
#include "common/session/ServerInfo.h"
#include "runtime/Vector.h"

class GuiSession;
class PiePane;
class ChartStackDrawer;
class ChartWindow;
class UnitChartStack;

// The pages' contents that other parts of the client make: the services of a device and its SNMP
// tables and tools. Each answers a panel made in the parent, or null (the page stays empty).
struct DevicePageMakers {
  function<ref_ptr<IPanel>(Session* session, IBase* parent, uint32_t deviceId)> services;
  function<ref_ptr<IPanel>(Session* session, IBase* parent, uint32_t deviceId)> snmpTables;
  function<ref_ptr<IPanel>(Session* session, IBase* parent, uint32_t deviceId)> tools;
};
// Installs the makers; answers the ones installed before.
DevicePageMakers setDevicePageMakers(DevicePageMakers const& makers);
DevicePageMakers const& devicePageMakers();

class DeviceSettingsDialog final : public ObjectWindow {
 public:
  // Toolbar items.
  static constexpr int toolsItem = 501;
  static constexpr int reprobeItem = 503;
  static constexpr int ackItem = 504;
  static constexpr int unackItem = 505;
  static constexpr int rebootItem = 509;
  static constexpr int reconnectItem = 512;
  // Page indexes.
  enum Page : int { General, Polling, Services, Outages, Snmp, Qendrova, Zorv, History, Tools };
  // The port of a device's own monitoring server.
  static constexpr uint32_t nestedPort = 8291;

  DeviceSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  // Pages by the device's flags; the nested session follows the "Zorv Server" flag.
  void objectChanged(BaseObject* object) override;
  // The command for every device of the dialog.
  void sendDeviceCommand(uint32_t command);
  // A tool chosen from "Tools": the form is taken over first; nothing when it is invalid.
  [[nodiscard]] bool runChosenTool(uint32_t toolId);
  // The tools "Tools" offers.
  [[nodiscard]] ref_ptr<IEnum> tools();

  // The server entry the nested session uses for the device (TLS unless the device asks for
  // plain connections).
  [[nodiscard]] static ref_ptr<ServerInfo> nestedEntry(Device const* device);
  GuiSession* nestedSession() const { return nested_; }
  // Whether a plain (unencrypted) login to the device's server was confirmed by the user.
  bool plainConfirmed() const { return plainConfirmed_ != nullptr; }
  // Number of connects the nested session was asked for.
  uint32_t nestedConnects() const { return connects_; }
  PiePane* servicesPie() const { return pie_; }
  // The "History" page's units (null without the page).
  UnitChartStack* historyUnits() const { return historyUnits_; }
  struct PageState {
    string title;
    bool available;
  };
  // The pages in order, and whether each is available now.
  vector<PageState> const& pages() const { return pages_; }

 protected:
  ~DeviceSettingsDialog() override;

 private:
  void onToolbar(IEvent* event);
  void onTools(IEvent* event);
  void onToolChosen(IEvent* event);
  void onPlainAnswer(IEvent* event);
  void connectNested(ServerInfo* entry);
  void addPage(char const* title);
  void setPageAvailable(int page, bool on);
  // A panel made by the maker (if any) as a wide row of the current page.
  void embed(ref_ptr<IPanel> const& panel);

  vector<PageState> pages_;
  ref_ptr<SubscriptionList> watches_;
  ref_ptr<PiePane> pie_;
  vector<ref_ptr<IPanel>> panels_;
  ref_ptr<GuiSession> nested_;
  // The entry the nested session was last connected with; null while disconnected.
  ref_ptr<ServerInfo> connected_;
  ref_ptr<ServerInfo> pendingPlain_;
  // The plain entry the user declined to connect to; asked again only for another entry.
  ref_ptr<ServerInfo> declinedPlain_;
  ref_ptr<IDialog> plainQuestion_;
  ref_ptr<EventListener> plainListener_;
  // The entry the user allowed a plain login for: the answer holds for its address and user
  // only, so that the server changing them does not send the password in the clear elsewhere.
  ref_ptr<ServerInfo> plainConfirmed_;
  uint32_t connects_ = 0;
  ref_ptr<ChartStackDrawer> historyStack_;
  ref_ptr<UnitChartStack> historyUnits_;
  ref_ptr<ChartWindow> history_;
  ref_ptr<IBase> toolMenu_;
  vector<uint32_t> toolIds_;
};
