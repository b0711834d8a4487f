// The services' views: the tabbed service view (all services, all outages), the service settings
// dialog with its status cards and row commands, and the service marks of the "Flag" column.
#pragma once

#include <cstdint>

#include "client/object/ObjectWindow.h"
#include "client/views/SourceChart.h"
#include "client/views/TabbedObjectView.h"
#include "common/object/ToolkitFakes.h"

class ObjectList;
class FormSection;
class OutagesPanel;
class ServiceListPanel;

// The session's service mirror, whose objects compute their up and down times; null before the
// root list is in.
AMirror* serviceMirror(Session* session);

// The mark of a service's status (0 unknown, 1 up, 2 down, 3 acknowledged, 4 unstable); null for
// any other value, which shows no mark.
FlagLetter* serviceStatusMark(uint32_t status);

// Tabs "Services" and "Outages".
class ServiceListView final : public TabbedObjectView {
 public:
  ServiceListView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Services"; }
  ServiceListPanel* services() const;
  OutagesPanel* outages() const;
};

class ServiceSettingsDialog final : public ObjectWindow {
 public:
  // Toolbar items when the dialog edits one service.
  static constexpr int commandSeparator = 1000;
  static constexpr int reprobeItem = 1001;
  static constexpr int ackItem = 1002;
  static constexpr int unackItem = 1003;

  ServiceSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);

  // Sends the service command for every service of the dialog.
  void sendCommand(uint32_t command);
  // The status card's section (one service only), its outages and history.
  FormSection* statusCards() const { return statusCards_; }
  OutagesPanel* outages() const { return outages_; }
  SourceChart* history() const { return history_; }
  // How long the service has been up and down, as the cards show them; known only when the
  // time it is counted from was ever reached.
  struct Age {
    uint32_t seconds = 0;
    bool known = false;
  };
  uint32_t timeUp() const { return timeUp_.seconds; }
  uint32_t timeDown() const { return timeDown_.seconds; }

  void objectChanged(BaseObject* object) override;

 protected:
  ~ServiceSettingsDialog() override;

 private:
  void onCommandItem(IEvent* event);
  void recomputeTimes();

  Age timeUp_;
  Age timeDown_;
  FormSection* statusCards_ = nullptr;
  ref_ptr<OutagesPanel> outages_;
  ref_ptr<SourceChart> history_;
  ref_ptr<SubscriptionList> commandSubscriptions_;
};
