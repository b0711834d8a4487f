// ConnectionDialog: "Make Connection From" a router-system device: the connection type (Telnet,
// SSH, MAC Telnet) and its target, then a terminal window on the connection the device opens.
// Registered as "remote" under the device's id; every call opens another. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/mirror/AMirror.h"
#include "common/object/BaseObject.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/window/TopWindowFrame.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// What the dialog's form is bound to. The password stays empty: no field shows it and the
// dialog never sends one (an emptied user name makes the terminal take the device's own).
class ConnectionSettings final : public BaseObject {
 public:
  uint32_t type = 1;
  uint32_t address = 0;
  vector<uint8_t> mac = vector<uint8_t>(6u, uint8_t(0));
  string userName = "admin";
  string password;
};

class ConnectionDialog final : public RefCountedAs<IBase> {
 public:
  static constexpr int connectItem = 0;
  static constexpr int cancelItem = 1;

  ConnectionDialog(Session* session, BaseObject* device);

  void* getInterface(uint32_t id) override;

  // "Connect": stores the form (nothing happens when it refuses), opens the terminal and closes.
  void connect();
  void close();
  // The target as the terminal is opened with: six upper-case hexadecimal pairs joined by ":"
  // for MAC Telnet, else the dotted IPv4 address.
  string addressText() const;

  ConnectionSettings* settings() const { return settings_; }
  Form* form() const { return form_; }
  TopWindow* top() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }

 protected:
  ~ConnectionDialog() override = default;

 private:
  ref_ptr<Session> session_;
  ref_ptr<BaseObject> device_;
  ref_ptr<TopWindow> top_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> form_;
  ref_ptr<ConnectionSettings> settings_ = new ConnectionSettings;
  // The device's neighbours, the MAC field's suggestions; dropped with the dialog.
  ref_ptr<AMirror> neighbours_;
};

// Opens a new connection dialog for the device and registers it as "remote".
void openRemoteConnection(Session* session, BaseObject* device);
