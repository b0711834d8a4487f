// The SNMP profiles' list and settings dialog. A version-3 profile keeps its user name in the
// community field, so the version cards share that field; the passwords are masked views.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "gui/view/EditView.h"
#include "gui/view/RadioView.h"

class ObjectList;

class SnmpProfileListView final : public ListPanel {
 public:
  SnmpProfileListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Snmp Profiles"; }
  uint32_t featureFlags() override { return 206; }
};

class SnmpProfileSettingsDialog final : public ObjectWindow {
 public:
  SnmpProfileSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  ~SnmpProfileSettingsDialog() override;

  // A change of version carries the community (or user name) typed on the card shown so far to
  // the card now shown: both edit the same field.
  void onVersionChosen(IEvent* event);

 private:
  ref_ptr<RadioView> version_;
  uint32_t shownVersion_ = 0;
  // The community's views of versions 1, 2c and 3 (0, 1 and 3), by that order.
  ref_ptr<EditView> communities_[3];
  EditView* communityOf(uint32_t version) const;
  ref_ptr<Subscription> versionSubscription_;
};
