// AddressField: a form row for an IPv4 address with a small "Action" menu beside it: the device
// tools, and for the device that has the address its settings and its place on the map, or else
// "Add Device" with the address as typed. The address is edited in a copy, so the menu acts on
// what the user typed before the form stores it.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/field/InnerViewField.h"
#include "gui/view/IView.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class BorderPane;
class FlowPane;
class PopupRequest;
class Session;
class SubscriptionList;
class Toolbar;

class AddressField final : public InnerViewField {
 public:
  // The menu's fixed items.
  static constexpr unsigned addDeviceItem = 100;
  static constexpr unsigned deviceSettingsItem = 101;
  static constexpr unsigned showOnMapItem = 102;
  static constexpr unsigned toolsItem = 103;
  // The tools take item ids from here on, one per tool in the submenu's order, so that no tool id
  // meets a fixed item: a tool numbered 101 used to open the device's settings instead.
  static constexpr unsigned firstToolItem = 0x10000;

  AddressField(string const& name, uint32_t* variable, Session* session, bool nonZero, bool readOnly);

  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  void refresh() override;

  // The "Action" item's event (a ToolbarEvent): the menu at the event's point.
  void showActions(IEvent* event);
  // The menu's choice (a MenuEvent); a dismissed menu (item 0) does nothing.
  void onAction(IEvent* event);

  Toolbar* toolbar() const { return toolbar_; }
  uint32_t copy() const { return copy_; }

 private:
  ~AddressField() override;

  ref_ptr<Session> session_;
  bool readOnly_;
  bool nonZero_;
  string name_;
  uint32_t* variable_;
  uint32_t copy_ = 0;
  ref_ptr<BorderPane> border_;
  ref_ptr<FlowPane> row_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<PopupRequest> pending_;
  ref_ptr<SubscriptionList> subscriptions_;
  // The tool ids of the shown menu's tool items, in item order.
  vector<uint32_t> toolIds_;
};

[[nodiscard]] AddressField* createAddressField(string const& name, uint32_t* variable, Session* session,
                                               bool nonZero);
[[nodiscard]] AddressField* createAddressInfoField(string const& name, uint32_t* variable, Session* session);
