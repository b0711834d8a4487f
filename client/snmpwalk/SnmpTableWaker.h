// SnmpTableWaker: walks one MIB table of an agent and shows its rows in an object table whose
// columns are built from the MIB at run time. The first column's bindings make the rows; later
// columns find their row by its index. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/ObjectTable.h"
#include "client/snmpwalk/SnmpTableDescription.h"
#include "client/snmpwalk/SnmpTableRow.h"
#include "client/snmpwalk/SnmpWalker.h"
#include "common/mirror/LocalEnum.h"
#include "gui/window/Persistent.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// A named number of a column, as its filter offers it.
class SnmpNamedValue final : public BaseObject {
 public:
  using BaseObject::BaseObject;
};

class SnmpTableWaker final : public SnmpWalker, public IPersistent {
 public:
  static constexpr int refreshItem = 0;

  // Builds the table view in parent and starts the walk; an entry missing from the MIB (or a
  // broken parent chain) leaves an empty view and sends nothing.
  SnmpTableWaker(IBase* parent, Session* session, uint32_t address, uint32_t profileId, uint32_t agentId,
                 uint32_t entryId);

  // The object table's interfaces (its pane for the window), else nothing.
  void* getInterface(uint32_t id) override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // Forgets the rows and walks the table again.
  void refresh();

  ObjectTable* objectTable() const { return table_.get(); }
  LocalEnum<SnmpTableRow>* rows() const { return rows_.get(); }
  SnmpTableDescription* description() const { return description_.get(); }
  Oid const& tableOid() const { return tableOid_; }
  string const& title() const { return title_; }
  // The column titles in column order, empty for a column without field.
  vector<string> const& columnTitles() const { return titles_; }

 protected:
  ~SnmpTableWaker() override;

  void onResult(ob::message const& binding) override;

 private:
  void buildTable(IBase* parent, MibNode* entry);
  // The index columns not filled by their own bindings take their values off the index.
  void parseIndex(SnmpTableRow* row, vector<uint32_t> index);
  void storeValue(SnmpTableRow* row, uint32_t column, ob::message const& binding);

  ref_ptr<ObjectTable> table_;
  ref_ptr<LocalEnum<SnmpTableRow>> rows_ = new LocalEnum<SnmpTableRow>;
  ref_ptr<SubscriptionList> subscriptions_ = createSubscriptionList();
  Oid tableOid_;
  ref_ptr<SnmpTableDescription> description_;
  vector<ref_ptr<SnmpTableRow>> rowList_;
  // The first row of each index, by the index's parts as bytes: a later column finds its row
  // without a scan of every row.
  map<string, SnmpTableRow*> rowsByIndex_;
  uint32_t firstColumn_ = noColumn;
  vector<ref_ptr<LocalEnum<SnmpNamedValue>>> valueLists_;
  vector<string> titles_;
  string title_;

  static constexpr uint32_t noColumn = 0xFFFFFFFF;
};
