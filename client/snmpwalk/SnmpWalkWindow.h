// SnmpWalkWindow: the "Snmp Walk" tool window: a form choosing the agent, profile and what to
// walk, and three tabs showing the results as a list, as a tree along the MIB and as the MIB
// tables passed, whose rows open the table window. Its row menu copies OIDs and values and makes
// probes and data sources of a binding. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/ObjectTable.h"
#include "client/snmpwalk/SnmpResultWalker.h"
#include "gui/control/Menu.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/table/TableEvents.h"
#include "gui/table/TableMenuBinder.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"

class DataSource;
class Probe;

class SnmpWalkWindow final : public SnmpResultWalker, public IPersistent {
 public:
  static constexpr int startItem = 0;
  static constexpr int stopItem = 1;
  static constexpr int closeItem = 2;
  // The row menu.
  static constexpr unsigned copyOidItem = 1;
  static constexpr unsigned copyValueItem = 2;
  static constexpr unsigned createProbeItem = 3;
  static constexpr unsigned createDataSourceItem = 4;

  // Walks at once when the address is not 0.
  SnmpWalkWindow(Session* session, uint32_t address, uint32_t profileId);

  void* getInterface(uint32_t id) override;
  // The tabbed pane: the active tab and each tab's state.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // Start: clears the results, takes the forms (nothing when a field is refused), retitles the
  // window, takes the chosen profile's parameters and walks.
  void onStart();
  void close();

  // The row menu's items for the row, in order.
  vector<unsigned> menuItems(SnmpWalkResult* row) const;
  // Runs a row menu item on the row.
  void runItem(SnmpWalkResult* row, unsigned item);
  // What "Create Probe" and "Create Data Source" open: new objects describing the row's value.
  ref_ptr<Probe> makeProbe(SnmpWalkResult* row) const;
  ref_ptr<DataSource> makeDataSource(SnmpWalkResult* row) const;

  TopWindow* top() const { return top_.get(); }
  Form* targetForm() const { return targetForm_.get(); }
  Form* retryForm() const { return retryForm_.get(); }
  ObjectTable* listTable() const { return listTable_.get(); }
  ObjectTable* treeTable() const { return treeTable_.get(); }
  ObjectTable* tablesTable() const { return tablesTable_.get(); }
  TabbedPane* tabs() const { return tabs_.get(); }
  string const& title() const { return title_; }

 protected:
  ~SnmpWalkWindow() override;

 private:
  void buildForms(BorderPane* upper);
  ObjectTable* buildResultTable(IEnum* rows, bool tree);
  void onRowMenu(TableMenuEvent* event);
  void onRowCommand(MenuEvent* event);
  void onTableActivated(IEvent* event);

  ref_ptr<TopWindow> top_;
  ref_ptr<Form> targetForm_;
  ref_ptr<Form> retryForm_;
  ref_ptr<TabbedPane> tabs_;
  ref_ptr<SubscriptionList> subscriptions_ = createSubscriptionList();
  ref_ptr<ObjectTable> listTable_;
  ref_ptr<ObjectTable> treeTable_;
  ref_ptr<ObjectTable> tablesTable_;
  ref_ptr<TableMenuBinder> listMenu_;
  ref_ptr<TableMenuBinder> treeMenu_;
  ref_ptr<SnmpWalkResult> menuRow_;
  ref_ptr<PersistentDependence> persistence_;
  string title_ = "Snmp Walk";
};

// The "Value" cell's tooltip on the list: the device tooltip of the known device whose address the
// value text is (the field is the value text, the argument the session); null otherwise, leaving
// the cell its text tooltip. Counted for the caller.
IWindow* snmpValueTooltip(IWindow* owner, void const* field, void* session);

// The walk window of the address: raised when open, else made and registered as "snmpwalk".
void openSnmpWalk(Session* session, uint32_t address, uint32_t profileId);
