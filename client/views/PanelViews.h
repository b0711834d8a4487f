// The server panels' list view and settings dialog; the dialog shows the panel's own contents.
#pragma once

#include "client/object/ObjectWindow.h"
#include "client/panel/IPanel.h"
#include "client/panel/ListPanel.h"

class ObjectList;

class PanelListView final : public ListPanel {
 public:
  PanelListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Panels"; }
  uint32_t featureFlags() override { return 206; }
};

class PanelSettingsDialog final : public ObjectWindow {
 public:
  PanelSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  // The view of the panel's elements, kept by the dialog; null when none could be made.
  IPanel* contents() const { return contents_; }

 protected:
  ~PanelSettingsDialog() override;

 private:
  ref_ptr<IPanel> contents_;
};
