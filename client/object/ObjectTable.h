// ObjectTable: a Table over the objects of an enumeration with what every object list of the
// client adds: a tool row above it (filter selectors, "Find", "Print", "Export CSV", "Select
// Columns"), a find bar and message bars below it, a context menu for rows that name a device
// (its settings, its map, adding it, its tools), and the persistence of the filter choices and
// column visibility. List panels build one each; tool windows build their own. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/object/FindSettings.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/ObjectProperty.h"
#include "gui/control/Menu.h"
#include "gui/table/ColumnValue.h"
#include "gui/table/TableEvents.h"
#include "gui/transfer/IDropHandler.h"
#include "gui/window/Persistent.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class BorderPane;
class ComboBox;
class FindBar;
class FlowPane;
class InfoBarStack;
class Label;
class PrintDrawer;
class Session;
class SortedEnum;
class Table;
class TableMenuBinder;
class Toolbar;
class ToolbarEvent;

// One column of an object table: its title, cell value, the field the value reads (null for
// values of several fields), width and visibility. Shown checked in the column menu while visible.
// Whether the column shows a secret field (a password or community) of the row: such a cell is
// exported and printed as "***".
bool columnShowsSecret(IColumnValue* value, BaseObject* row);

class TablePrintBlock;

class ObjectTableColumn final : public BaseObject {
 public:
  ObjectTableColumn() = default;
  ObjectTableColumn(string const& title, IColumnValue* value, int width, bool visible);

  bool isChecked() const override { return visible; }

  ref_ptr<IColumnValue> value;
  MemberAccess field = nullptr;
  int width = 0;
  bool visible = true;
};

class ObjectTable : public RefCountedAs<IDropHandler>, public IPersistent {
 public:
  // Toolbar and row menu items.
  static constexpr int itemSeparator = 200;
  static constexpr int itemFind = 201;
  static constexpr int itemPrint = 202;
  static constexpr int itemExportCsv = 203;
  static constexpr int itemSelectColumns = 204;
  static constexpr unsigned itemAddDevice = 205;
  static constexpr unsigned itemDeviceSettings = 206;
  static constexpr unsigned itemShowOnMap = 207;
  static constexpr unsigned itemTools = 208;
  // Tools of the "Tools" submenu are items from here on, one per tool in the order offered, so
  // that no tool id can be taken for a fixed item (a tool numbered 206 used to open the device
  // settings) and a dismissed menu (item 0) is never a tool.
  static constexpr unsigned firstToolItem = 0x10000;

  // The session may be null (then no "Print" and "Export CSV"); a null source shows nothing.
  ObjectTable(IBase* parent, Session* session, IEnum* source, string const& title);

  // 1 the pane's window, 5 the table, otherwise this table.
  void* getInterface(uint32_t id) override;

  // The column's value and title; the title is not shown in the header with hideTitle.
  virtual void addColumn(IColumnValue* value, char const* title, int width, bool visible, bool hideTitle);
  // The filter always applied (null for none).
  virtual void setFilter(IObjectFilter* filter);
  // A "<name>:" label and a combo box over the choices with "all" first; the chosen entry's
  // filter narrows the rows.
  virtual void addFilterView(char const* name, SortedEnum* choices);
  // A selector over the objects of `reference` that rows point to through the member (a u32 id,
  // or with memberIsList a list of ids).
  virtual void addFilter(char const* name, MemberAccess member, IEnum* reference, bool memberIsList);
  // Row fields that name a device: an IPv4 address or a device id (u32 members).
  virtual void addDeviceAddressField(MemberAccess member);
  virtual void addDeviceIdField(MemberAccess member);
  virtual void applyFilters();
  // Shows another enumeration of the source's objects (a tree over them, say); call it before
  // adding filter selectors, which choose among the source's rows.
  void setSource(IEnum* source);
  // "Print" (key P) and "Export CSV"; nothing without a session.
  virtual void addPrintAndExport();

  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;
  // Fires when the persistent state changed (filters, columns, the table's layout).
  Dependee* layoutChanged() const { return layoutChanged_.get(); }

  // The tool actions. Find shows the find bar, or removes it when shown.
  void onFind();
  void onPrint();
  // What Print prints: the rows as the table shows them, under its visible columns.
  ref_ptr<TablePrintBlock> printBlock();
  void onExportCsv();
  void onSelectColumns(Point screenPoint);
  // Flips the visibility of the column whose id is the item id.
  void toggleColumn(unsigned itemId);
  // A find bar request: searches from the selection in its direction, wrapping once; selects and
  // shows the first row with a matching cell (status 0) or clears the selection (status 2). A
  // close request removes the bar.
  void findNext(FindEvent* request);
  // Whether the display text of some column, shown or not, matches.
  bool rowMatches(FindSettings const& settings, BaseObject* row);
  bool rowMatches(TextFinder& finder, BaseObject* row);
  // Writes the rows as the table shows them, in its order, to the path; a failure is shown in a
  // message bar. An empty path (the dialog cancelled) writes nothing.
  void writeCsv(string const& path);

  // The declared device field for a row menu on the column, or -1 for none.
  int pickDeviceField(int column) const;
  // The device id the row names through the field picked for the column, or noId.
  uint32_t deviceIdOf(BaseObject* row, int column);

  // The row menu and its commands.
  void onRowMenu(TableMenuEvent* event);
  void onRowMenuCommand(MenuEvent* event);

  // Dropping: files dropped on device rows are refused (see the definition).
  DWORD query(IBase* owner, IDataObject* data, Point* clientPoint) override;
  bool drop(IBase* owner, IDataObject* data, Point* clientPoint) override;
  void leave(IBase* owner, IDataObject* data) override {}

  BorderPane* pane() const { return pane_.get(); }
  Table* table() const { return table_.get(); }
  Toolbar* toolbar() const { return toolbar_.get(); }
  Toolbar* columnToolbar() const { return columnToolbar_.get(); }
  FindBar* findBar() const { return findBar_.get(); }
  LocalEnum<ObjectTableColumn>* columns() const { return columns_.get(); }
  IEnum* source() const { return source_.get(); }
  string const& title() const { return title_; }
  void setTitle(string const& title) { title_ = title; }
  Session* session() const { return session_.get(); }
  uint32_t filterCount() const { return selectors_.size(); }
  ComboBox* filterBox(uint32_t i) const;
  // The message bar of the last failed export, or null.
  IBase* errorBar() const { return errorBar_.get(); }
  PrintDrawer* printDocument() const { return printDocument_.get(); }

 protected:
  // Makes the file dialogs forget a pending export of this table.
  ~ObjectTable() override;

 private:
  struct DeviceField {
    bool isId;
    MemberAccess member;
  };
  struct FilterSelector {
    ref_ptr<Label> label;
    ref_ptr<ComboBox> box;
    ref_ptr<SortedEnum> choices;
    ref_ptr<Subscription> subscription;
  };

  void onToolbarItem(ToolbarEvent* event);
  void addFindButton();
  void closeFindBar();
  void onTableKey(IEvent* event);
  void onFilterChosen(IEvent* event);
  void onTableLayoutChanged(IEvent* event);
  void onColumnChosen(IEvent* event);
  void onTableDestroyed(IEvent* event);
  // Drops a pending save dialog of the export; its choice is never delivered.
  void cancelExport();
  void showExportError(string const& text);
  void closeErrorBar(IEvent* event);
  // The value of the device field in the row.
  uint32_t fieldValue(int field, BaseObject* row) const;
  HWND paneHandle() const;
  // The cell values of every column, shown or not, in column order.
  void columnValues(vector<IColumnValue*>& values) const;
  bool rowMatches(TextFinder& finder, vector<IColumnValue*> const& values, BaseObject* row);
  // Lays the pane out again after the tool row changed.
  void relayout();

  int32_t saveRequest_ = -1;
  ref_ptr<BorderPane> pane_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<FlowPane> toolRow_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Toolbar> columnToolbar_;
  ref_ptr<Table> table_;
  ref_ptr<Session> session_;
  ref_ptr<IEnum> source_;
  string title_;
  ref_ptr<LocalEnum<ObjectTableColumn>> columns_;
  ref_ptr<Dependee> layoutChanged_ = new Dependee;
  ref_ptr<TableMenuBinder> rowMenu_;
  ref_ptr<SubscriptionList> subscriptions_ = new SubscriptionList;
  ref_ptr<InfoBarStack> bars_;
  ref_ptr<FindBar> findBar_;
  ref_ptr<Subscription> findSubscription_;
  ref_ptr<PrintDrawer> printDocument_;
  vector<DeviceField> deviceFields_;
  ref_ptr<PopupRequest> columnMenu_;
  int clickedColumn_ = -1;
  ref_ptr<IObjectFilter> baseFilter_;
  vector<FilterSelector> selectors_;
  // The tool ids of the last row menu's "Tools" submenu, by item - firstToolItem.
  vector<uint32_t> menuTools_;
  ref_ptr<IBase> errorBar_;
  ref_ptr<Subscription> errorBarClose_;
};
