// The MIB views: the node tree, the module list, the "Mibs" view that tabs them with the MIB
// files, and the read-only settings window of a node.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "client/views/TabbedObjectView.h"

class ObjectList;

class MibNodeListView final : public ListPanel {
 public:
  MibNodeListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Mib Nodes"; }
  uint32_t featureFlags() override { return 4; }
};

class MibModuleView final : public ListPanel {
 public:
  MibModuleView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Mib Modules"; }
  uint32_t featureFlags() override { return 0; }
};

class MibNodeView final : public TabbedObjectView {
 public:
  MibNodeView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Mibs"; }
};

class MibNodeSettingsDialog final : public ObjectWindow {
 public:
  MibNodeSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};
