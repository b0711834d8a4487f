// OutagesPanel: the outage history of one service, device or map, or of all of them, in an object
// table over an OutageEnum that a DBMirror of the outage table feeds. Its filters and columns
// follow the mode; "Remove Resolved" asks the server to drop the scope's resolved outages, and a
// row opens its service's settings. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/panel/PanelBase.h"
#include "client/views/OutageEnum.h"

class DBMirror;
class MenuEvent;
class ObjectTable;
class Session;
class Table;
class TableMenuBinder;

class OutagesPanel final : public PanelBase {
 public:
  static constexpr int removeResolvedItem = 102;
  static constexpr unsigned serviceSettingsItem = 101;
  // The fields of the "Remove Resolved" command.
  static constexpr uint32_t FIELD_OUTAGE_MODE = 0x100606;
  static constexpr uint32_t FIELD_OUTAGE_ID = 0x100607;

  OutagesPanel(Session* session, IBase* parent, IBase* ignored, uint32_t mode, uint32_t id);

  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  string getTitle() override { return "Outages"; }
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // Sends the removal of the scope's resolved outages; nothing comes back but table notices.
  void removeResolved();
  // Opens the settings of the outage's service.
  void openService(BaseObject* row);

  OutageEnum* outages() const { return outages_; }
  DBMirror* tableMirror() const { return mirror_; }
  ObjectTable* objectTable() const { return objectTable_; }
  Table* table() const;

 protected:
  ~OutagesPanel() override;

 private:
  void onButton(IEvent* event);
  void onActivate(IEvent* event);
  void onRowMenu(IEvent* event);
  void onRowMenuCommand(IEvent* event);

  int count_ = 0;
  ref_ptr<Session> session_;
  uint32_t mode_;
  uint32_t id_;
  ref_ptr<OutageEnum> outages_;
  ref_ptr<DBMirror> mirror_;
  ref_ptr<ObjectTable> objectTable_;
  ref_ptr<TableMenuBinder> rowMenu_;
  ref_ptr<SubscriptionList> subscriptions_;
};
