// ElementTooltip: the tooltip of a map element or a device. It shows at once the text the client
// expanded, and asks the server to expand the element's own tooltip ([103, 74] command 20); the
// server's text (or the error of its reply) then replaces the label's, one row a line, and the
// tooltip takes the size the new text needs. The tooltip lives as long as its popup window, and a
// reply that comes after the window went is never delivered (the request dies with it).
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/session/Session.h"
#include "gui/chart/ChartPane.h"
#include "gui/control/Label.h"
#include "gui/window/PopupPane.h"
#include "message/Message.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class ElementTooltip final : public RefCountedAs<IBase> {
 public:
  static constexpr uint32_t expandCommand = 20;
  // The device tooltip's chart: its size and the time it shows.
  static constexpr int chartWidth = 400;
  static constexpr int chartHeight = 300;
  static constexpr double chartSeconds = 3600;

  // elementId -1: no request, the text stays.
  ElementTooltip(Session* session, IWindow* parent, string const& text, uint32_t elementId);

  // Every interface is the pane's: interface 1 its window.
  void* getInterface(uint32_t id) override;

  // Sends the expand request of the element.
  void requestExpand(uint32_t elementId);
  // Parts that live as long as the tooltip.
  void keep(IBase* part) { parts_.push_back(part); }
  // The chart below the label (the device tooltip's).
  void setChart(ChartPane* chart) { chart_ = chart; }
  ChartPane* chart() const { return chart_; }

  PopupPane* pane() const { return pane_; }
  Label* label() const { return label_; }
  string text() const;
  bool pending() const { return request_ != nullptr; }

 private:
  ~ElementTooltip() override = default;
  void onReply(ob::message const& reply);
  // Sizes the pane to what its parts need after a new text.
  void refit();
  void onDestroyed(IEvent* event);

  ref_ptr<Session> session_;
  ref_ptr<PopupPane> pane_;
  ref_ptr<Label> label_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<IBase> request_;
  ref_ptr<ChartPane> chart_;
  vector<ref_ptr<IBase>> parts_;
  string text_;
  // The tooltip holds itself while its window lives.
  ref_ptr<ElementTooltip> self_;
};

// The device's tooltip: the server configuration's device tooltip template expanded for the
// device, then the server's text for its first map element. Null when the device is not in the
// session's device list, is on no map, or the text is empty.
IWindow* createDeviceTooltip(IWindow* parent, uint32_t deviceId, Session* session);
// The same as the tooltip object.
ref_ptr<ElementTooltip> createDeviceElementTooltip(IWindow* parent, uint32_t deviceId, Session* session);

// The tooltip of an IPv4 address (network byte order): the device tooltip of the device holding
// it, else the address and the MACs its MAC mappings give it; the window is counted for the
// caller. Null for address 0.
IWindow* createAddressTooltip(IWindow* parent, uint32_t address, Session* session);
// The same for the first address of the list (null for an empty list).
IWindow* createAddressTooltip(IWindow* parent, vector<uint32_t> const& addresses, Session* session);
// The same for a dotted address text (null when it does not parse).
IWindow* createAddressTooltip(IWindow* parent, string_view dotted, Session* session);
// The tooltip of a MAC: the device tooltip of its device, else the MAC, its manufacturer and the
// addresses its MAC mappings give it. Null for a MAC that is not six bytes.
IWindow* createMacTooltip(IWindow* parent, vector<uint8_t> const& mac, Session* session);
// The same for the six bytes held in a string.
IWindow* createMacTooltip(IWindow* parent, string const& bytes, Session* session);

// The texts of the address and MAC tooltips of no device: the address, then "MAC Addresses:" and
// each mapped MAC once in byte order with its manufacturer; the MAC and its manufacturer, then
// "IP Addresses:" and each mapped address once in ascending order. Lines end with "\r\n".
string addressTooltipText(Session* session, uint32_t address);
string macTooltipText(Session* session, vector<uint8_t> const& mac);

// Registers the device, address and MAC tooltips for the object columns that hold a device id, an
// address, an address list, a MAC (byte vector) or a link-layer address (raw bytes in a string).
void registerDeviceTooltips();
