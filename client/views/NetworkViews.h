// The networks' list view and settings dialog.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"

// Declares the table of networks and the dialog that edits them; the constructors do the set-up,
// and the list adds just a title and its feature flags.
class ObjectList;

class NetworkListView final : public ListPanel {
 public:
  NetworkListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Networks"; }
  uint32_t featureFlags() override { return 204; }
};

class NetworkSettingsDialog final : public ObjectWindow {
 public:
  NetworkSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};
