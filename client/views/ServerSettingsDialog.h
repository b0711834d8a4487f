// ServerSettingsDialog: the server configuration's ten pages of defaults (SNMP, polling, agents,
// syslog, maps, charts, reports, discovery, router-system connections and the client's own
// behaviours), opened by the table of contents' "Settings" and kept once per server as "config".
#pragma once

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/IPanel.h"
#include "runtime/Vector.h"

class KeepTimeSettings;

class ServerSettingsDialog final : public ObjectWindow {
 public:
  // The element type the "SNMP" and "Syslog" pages embed the lists of.
  static constexpr char const* profileListType = "Snmp Profile";
  static constexpr char const* ruleListType = "Syslog Rule";

  ServerSettingsDialog(Session* session, AMirror* mirror, ObjectArray* objects);

  // The embedded lists of profiles and syslog rules: null while no view of that type is
  // registered.
  IPanel* profiles() const { return profiles_; }
  IPanel* rules() const { return rules_; }
  // The suggestions of "Black List": an empty entry, then the server's black lists.
  IEnum* blackLists() const { return blackListChoices_; }
  AMirror* blackListMirror() const { return blackLists_; }

 protected:
  ~ServerSettingsDialog() override;

 private:
  // The registry's view of the element type, made in the page and added as one row; nothing
  // without a registered view.
  ref_ptr<IPanel> embedList(char const* elementType);

  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<AMirror> blackLists_;
  ref_ptr<IEnum> blackListChoices_;
  ref_ptr<IPanel> profiles_;
  ref_ptr<IPanel> rules_;
  ref_ptr<KeepTimeSettings> keepTimes_;
};

// A new dialog over the configuration (the first of the objects), parented by the top window.
[[nodiscard]] ref_ptr<IBase> createServerSettingsDialog(Session* session, AMirror* mirror,
                                                        ObjectArray* objects);
