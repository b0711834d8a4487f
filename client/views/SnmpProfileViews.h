// The SNMP profiles' list and settings dialog. A version-3 profile keeps its user name in the
// community field, so the version cards share that field; the passwords are masked views.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"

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
};
