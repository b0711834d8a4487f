// The functions' list view and settings dialog; a built-in function is shown read-only.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"

class ObjectList;

class FunctionListView final : public ListPanel {
 public:
  FunctionListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Functions"; }
  uint32_t featureFlags() override { return 206; }
};

class FunctionSettingsDialog final : public ObjectWindow {
 public:
  FunctionSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};
