// The history of edits on the server: its actions in the server's own order, without buttons.
#pragma once

#include "client/panel/ListPanel.h"

class ObjectList;

class HistoryActionListView final : public ListPanel {
 public:
  HistoryActionListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "History Actions"; }
  // Strict order only: the table shows the server's order and offers no action.
  uint32_t featureFlags() override { return 1; }
};
