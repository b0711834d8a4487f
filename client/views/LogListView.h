// The server log's list view: no buttons, no "Flag" column, rows open nothing.
#pragma once

#include "client/panel/ListPanel.h"

class ObjectList;

class LogListView final : public ListPanel {
 public:
  LogListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Log"; }
  // No actions; 0x800 keeps the "Flag" column away, which a bare 0 would still show.
  uint32_t featureFlags() override { return 0x800; }
};
