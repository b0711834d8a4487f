// The object table: construction, columns, filters, device row menus and persistence. Find,
// printing and the CSV export live in ObjectTableTools.cpp.
#include "client/object/ObjectTable.h"

#include "base/MemberListener.h"
#include "client/object/DeviceServices.h"
#include "client/object/FindBar.h"
#include "client/object/Opener.h"
#include "common/filter/FilteredEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "drawing/print/PrintDrawer.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Control.h"
#include "gui/control/Label.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/ResourceImages.h"
#include "gui/enum/SortedEnum.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/table/InfoBarStack.h"
#include "gui/table/Table.h"
#include "gui/table/TableMenuBinder.h"
#include "gui/view/EnumMenu.h"
#include "gui/window/WindowManager.h"

namespace {

// The first four ids go to programImage for the toolbar icons, the last three to rowMenuBitmap for
// the row menu.
constexpr uint32_t findImage = 2110;
constexpr uint32_t printImage = 2119;
constexpr uint32_t exportImage = 2134;
constexpr uint32_t columnsImage = 2116;
constexpr uint32_t addDeviceImage = 2003;
constexpr uint32_t deviceSettingsImage = 2014;
constexpr uint32_t toolsImage = 2118;

// The row menu's bitmaps, loaded once and kept to the end of the process.
Bitmap* rowMenuBitmap(uint32_t id) {
  static ResourceImages* images = [] {
    ResourceImages* made = createResourceImages(GetModuleHandleW(nullptr));
    // This reference is never given back, so the image set outlives every table and menu that uses
    // its bitmaps.
    made->addRef();
    return made;
  }();
  return images->getMenuBitmap(id);
}

}  // namespace

// The column starts with noId and gets its real id when addColumn puts it into columns_. The field
// is taken from the cell value once, here; pickDeviceField later compares it with the declared
// device members to find which column shows which field.
ObjectTableColumn::ObjectTableColumn(string const& title, IColumnValue* v, int w, bool shown)
    : BaseObject(noId, title), value(v), field(v ? v->fieldAccess() : nullptr), width(w), visible(shown) {}

// A null source is replaced by an empty enumeration, so source_ can be used without a null check.
// When the pane or the table can't be made, the constructor stops early and leaves the later
// members null, which is why many methods test table_, toolRow_ or toolbar_ first. The closing
// applyFilters is what first gives the table its rows.
ObjectTable::ObjectTable(IBase* parent, Session* session, IEnum* source, string const& title)
    : session_(session), source_(source ? source : emptyEnum()), title_(title) {
  columns_ = new LocalEnum<ObjectTableColumn>;
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return;
  persistence_ = createPersistentDependence(pane_, this);
  table_ = createTable(pane_->getWindow());
  if (!table_)
    return;
  pane_->setCenter(table_);
  bars_ = createInfoBarStack(pane_, true);
  subscriptions_->add(table_->getWindow()->destroyEvent(),
                      makeListener(this, &ObjectTable::onTableDestroyed));
  subscriptions_->add(table_->layoutChangedEvent(), makeListener(this, &ObjectTable::onTableLayoutChanged));
  table_->setDropHandler(this);
  rowMenu_ = new TableMenuBinder(table_, this, &ObjectTable::onRowMenu, &ObjectTable::onRowMenuCommand);
  toolRow_ = createFlowPane(pane_, 6);
  pane_->setTop(toolRow_);
  toolbar_ = createToolbar(toolRow_, false);
  toolbar_->setMargins(2, 2, 2, 2);
  toolRow_->add(toolbar_->getWindow());
  addFindButton();
  applyFilters();
}

ObjectTable::~ObjectTable() {
  cancelExport();
}

// Any id other than the two tested answers this table, so a non-null result does not tell a caller
// that the id was recognised.
void* ObjectTable::getInterface(uint32_t id) {
  if (id == iid::window)
    return pane_ ? pane_->getWindow() : nullptr;
  if (id == iid::table)
    return table_.get();
  return this;
}

HWND ObjectTable::paneHandle() const {
  return pane_ && pane_->getWindow() ? pane_->getWindow()->getHandle() : nullptr;
}

// Needs both the toolbar and the table, so the constructor calls it after making them. The button
// and the F key share itemFind: the key's subscription carries it as the tag that onTableKey
// reads.
void ObjectTable::addFindButton() {
  toolbar_->addSpacer(itemSeparator);
  toolbar_->addIconItem(itemFind, "Find", programImage(findImage), nullptr);
  subscriptions_->add(toolbar_->itemEvent(itemFind), makeListener(this, &ObjectTable::onToolbarItem));
  subscriptions_->add(table_->keyEvent('F', itemFind), makeListener(this, &ObjectTable::onTableKey));
}

void ObjectTable::addPrintAndExport() {
  if (!session_ || !toolbar_)
    return;
  toolbar_->addIconItem(itemPrint, "Print", programImage(printImage), nullptr);
  toolbar_->addIconItem(itemExportCsv, "Export CSV", programImage(exportImage), nullptr);
  subscriptions_->add(toolbar_->itemEvent(itemPrint), makeListener(this, &ObjectTable::onToolbarItem));
  subscriptions_->add(toolbar_->itemEvent(itemExportCsv), makeListener(this, &ObjectTable::onToolbarItem));
  subscriptions_->add(table_->keyEvent('P', itemPrint), makeListener(this, &ObjectTable::onTableKey));
  relayout();
}

void ObjectTable::relayout() {
  // A view adds its columns, filters and tools before it is first sized, and that first size
  // lays the whole pane out: laying it out after each addition to a pane with no area yet only
  // repeated the work (tens of child moves per view opened).
  if (pane_ && pane_->getWindow() && !pane_->getWindow()->getClientRect().isEmpty())
    pane_->getWindow()->layout();
}

void ObjectTable::onToolbarItem(ToolbarEvent* event) {
  // Keeps the table alive until the handler ends, even if the action makes the last outside owner
  // let go.
  ref_ptr<ObjectTable> hold = this;
  switch (event->getItemId()) {
    case itemFind:
      onFind();
      break;
    case itemPrint:
      onPrint();
      break;
    case itemExportCsv:
      onExportCsv();
      break;
    case itemSelectColumns:
      onSelectColumns(event->getPoint());
      break;
    default:
      break;
  }
}

void ObjectTable::onTableKey(IEvent* event) {
  ref_ptr<ObjectTable> hold = this;
  // The tag is the item id given to keyEvent at subscription, so keys and toolbar buttons are told
  // apart by the same constants.
  auto* key = static_cast<TableKeyEvent*>(event);
  if (key->tag == uint32_t(itemFind))
    onFind();
  else if (key->tag == uint32_t(itemPrint) && session_)
    onPrint();
}

void ObjectTable::onTableDestroyed(IEvent*) {
  // The table holds this table as its drop handler: letting go here ends the cycle.
  ref_ptr<ObjectTable> hold = this;
  table_->setDragSource(nullptr);
  table_->setDropHandler(nullptr);
}

void ObjectTable::onTableLayoutChanged(IEvent*) {
  layoutChanged_->fire(nullptr);
}

// Adds the column to the table and to columns_ in the same order. toggleColumn, load and
// pickDeviceField count on that order to turn a list entry into a table column. With hideTitle
// only the table's header is blank; the list entry keeps the title for the column menu.
void ObjectTable::addColumn(IColumnValue* value, char const* title, int width, bool visible, bool hideTitle) {
  ref_ptr<IColumnValue> hold = value;
  ref_ptr<ObjectTableColumn> column = new ObjectTableColumn(title, value, width, visible);
  if (table_)
    table_->addColumn(value, hideTitle ? string() : string(title), width, visible);
  (void)columns_->add(column);
  // The column chooser is made exactly when the second column arrives: one column leaves nothing
  // to choose, and with a third the count is 3, so a second chooser is never added.
  if (columns_->count() != 2 || !toolRow_)
    return;
  columnToolbar_ = createToolbar(toolRow_, false);
  columnToolbar_->setMargins(0, 2, 2, 2);
  columnToolbar_->addIconItem(itemSelectColumns, "Select Columns", programImage(columnsImage), nullptr);
  columnToolbar_->setItemDropDown(itemSelectColumns, true);
  toolRow_->add(columnToolbar_->getWindow());
  subscriptions_->add(columnToolbar_->itemEvent(itemSelectColumns),
                      makeListener(this, &ObjectTable::onToolbarItem));
  relayout();
}

void ObjectTable::onSelectColumns(Point screenPoint) {
  // The menu is built from the column list itself, so its item ids are column ids and its check
  // marks come from isChecked.
  ref_ptr<IMenu> menu = createEnumMenu(columns_);
  columnMenu_ = showPopupMenu(menu, makeListener(this, &ObjectTable::onColumnChosen), screenPoint, 0);
}

void ObjectTable::onColumnChosen(IEvent* event) {
  // Item 0 means that nothing was chosen; column ids count from 1, so no column is lost to this
  // test.
  unsigned item = static_cast<MenuEvent*>(event)->getItemId();
  if (item != 0)
    toggleColumn(item);
}

// Flips the flag in the list entry and passes it on to the table, then reports the change as
// persistent state. An id that no column has does nothing.
void ObjectTable::toggleColumn(unsigned itemId) {
  ObjectTableColumn* column = columns_->find(itemId);
  if (!column)
    return;
  column->visible = !column->visible;
  columns_->fire(enum_change::changed, column);
  // Item ids count from 1 and table columns from 0: item 3 switches table column 2.
  if (table_)
    table_->setColumnVisible(int(itemId) - 1, column->visible);
  layoutChanged_->fire(nullptr);
}

// Builds the label and box, then stores the selector last. A selector whose box can't be made is
// not stored, so each entry of selectors_ has a box, and applyFilters, save and load use it
// without a null check.
void ObjectTable::addFilterView(char const* name, SortedEnum* choices) {
  ref_ptr<SortedEnum> holdChoices = choices;
  if (!toolRow_ || !choices)
    return;
  FilterSelector selector;
  selector.choices = choices;
  selector.label = createLabel(toolRow_, string(name) + ":", false);
  if (IWindow* w = windowOf(selector.label))
    toolRow_->add(w);
  // The "all" entry carries noId, which applyFilters takes as no restriction.
  ref_ptr<IEnum> withAll = createEnumWithEntry(choices, BaseObject::noId, "all");
  selector.box = createComboBox(toolRow_, withAll, false, true, nullptr, -1, -1);
  if (!selector.box)
    return;
  selector.box->setAutoWidth(true);
  // Chosen before the subscription below exists, so this initial choice does not reach
  // onFilterChosen.
  selector.box->setSelectedId(BaseObject::noId);
  toolRow_->add(selector.box->getWindow());
  selector.subscription =
      subscribe(selector.box->selectionEvent(), makeListener(this, &ObjectTable::onFilterChosen));
  selectors_.push_back(std::move(selector));
  relayout();
}

// The choices are drawn from the source under the base filter alone. What is picked in the other
// selectors does not narrow them.
void ObjectTable::addFilter(char const* name, MemberAccess member, IEnum* reference, bool memberIsList) {
  ref_ptr<SortedEnum> choices =
      createSortedEnum(filterEnum(source_, baseFilter_), member, reference, memberIsList);
  addFilterView(name, choices);
}

void ObjectTable::onFilterChosen(IEvent*) {
  ref_ptr<ObjectTable> hold = this;
  applyFilters();
  layoutChanged_->fire(nullptr);
}

ComboBox* ObjectTable::filterBox(uint32_t i) const {
  return i < selectors_.size() ? selectors_[i].box.get() : nullptr;
}

// Each selector's choices are drawn again from the newly filtered source before the rows are, so
// that the selectors and the table work from the same base filter.
void ObjectTable::setFilter(IObjectFilter* filter) {
  baseFilter_ = filter;
  for (uint32_t i = 0; i < selectors_.size(); ++i)
    selectors_[i].choices->setSource(filterEnum(source_, baseFilter_));
  applyFilters();
}

void ObjectTable::setSource(IEnum* source) {
  source_ = source ? source : emptyEnum();
  applyFilters();
}

// Joins the base filter with the filter of each selector that is not on "all", and gives the table
// the source seen through the result. With base B and three selectors on "all", 7 and 9, the rows
// must pass B, the filter for 7 and the filter for 9. Without a base filter, the first chosen one
// starts the chain.
void ObjectTable::applyFilters() {
  ref_ptr<IObjectFilter> combined = baseFilter_;
  for (uint32_t i = 0; i < selectors_.size(); ++i) {
    uint32_t id = BaseObject::noId;
    if (!selectors_[i].box->getSelectedId(&id) || id == BaseObject::noId)
      continue;
    // The choice must be selected before getFilter is asked, since the filter is the one for the
    // selected entry.
    selectors_[i].choices->select(id);
    IObjectFilter* filter = selectors_[i].choices->getFilter();
    if (!filter)
      continue;
    combined =
        combined ? ref_ptr<IObjectFilter>(filterAnd(combined, filter)) : ref_ptr<IObjectFilter>(filter);
  }
  if (table_)
    table_->setObjects(filterEnum(source_, combined));
}

void ObjectTable::addDeviceAddressField(MemberAccess member) {
  deviceFields_.push_back({false, member});
}

void ObjectTable::addDeviceIdField(MemberAccess member) {
  deviceFields_.push_back({true, member});
}

// Picks the device field whose column lies nearest to the clicked one. With fields shown at
// positions 1 and 4, a click on column 3 gives distances 2 and 1, so the second field wins. On a
// tie the field declared first stays, because only a smaller distance replaces it. A field that no
// column shows is passed over, and -1 is the answer when none is left.
int ObjectTable::pickDeviceField(int column) const {
  // A single field needs no column: it is picked wherever the click was, even if no column shows
  // it.
  if (deviceFields_.size() == 1)
    return 0;
  int best = -1;
  int bestDistance = 1000;
  for (uint32_t i = 0; i < deviceFields_.size(); ++i) {
    BaseObject* entry = columns_->next(nullptr);
    for (; entry; entry = columns_->next(entry)) {
      if (static_cast<ObjectTableColumn*>(entry)->field == deviceFields_[i].member)
        break;
    }
    if (!entry)
      continue;
    // Column ids count from 1, the table's columns from 0: the distance is between positions,
    // or a click on a field's own column would pick the field of the column before it.
    int position = int(entry->getId()) - 1;
    int distance = column > position ? column - position : position - column;
    if (distance < bestDistance) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

// Reads the member as a u32, so only u32 members may be declared as device fields. The index must
// be valid and the row not null; callers check both first.
uint32_t ObjectTable::fieldValue(int field, BaseObject* row) const {
  return *static_cast<uint32_t const*>(deviceFields_[field].member(row));
}

// An id field answers its value as it stands, without looking whether such a device exists. An
// address is looked up and gives noId when no device has it.
uint32_t ObjectTable::deviceIdOf(BaseObject* row, int column) {
  if (!row || deviceFields_.empty())
    return BaseObject::noId;
  int field = pickDeviceField(column);
  if (field < 0)
    return BaseObject::noId;
  uint32_t value = fieldValue(field, row);
  if (deviceFields_[field].isId)
    return value;
  ref_ptr<BaseObject> device = findDeviceByAddress(session_, value);
  return device ? device->getId() : BaseObject::noId;
}

void ObjectTable::onRowMenu(TableMenuEvent* event) {
  BaseObject* row = event->object;
  if (!row || deviceFields_.empty())
    return;
  // The command handler gets only the item and the row, so the column is kept here for it to pick
  // the same field again.
  clickedColumn_ = event->column;
  int field = pickDeviceField(event->column);
  if (field < 0)
    return;
  uint32_t value = fieldValue(field, row);
  IMenu* menu = event->menu;
  ref_ptr<BaseObject> device;
  if (deviceFields_[field].isId) {
    // A row that names no device gets no device items: noId marks that in an id field, 0 in an
    // address field below.
    if (value == BaseObject::noId)
      return;
    AMirror* devices = session_ ? session_->getMirror<Device>() : nullptr;
    device = devices ? devices->find(value) : nullptr;
    menu->addImageItem(itemDeviceSettings, "Device Settings", rowMenuBitmap(deviceSettingsImage));
    menu->addItem(itemShowOnMap, "Show On Map", false);
  } else {
    if (value == 0)
      return;
    device = findDeviceByAddress(session_, value);
    if (device) {
      menu->addImageItem(itemDeviceSettings, "Device Settings", rowMenuBitmap(deviceSettingsImage));
      menu->addItem(itemShowOnMap, "Show On Map", false);
    } else {
      menu->addImageItem(itemAddDevice, "Add Device", rowMenuBitmap(addDeviceImage));
    }
  }
  ref_ptr<IEnum> tools = getDeviceTools(session_, device);
  ref_ptr<Menu> toolMenu = createPopupMenu();
  // The list is rebuilt for each menu, so a tool's position in it always matches the items of the
  // menu on show.
  menuTools_.clear();
  for (BaseObject* tool = tools->next(nullptr); tool; tool = tools->next(tool)) {
    // The size before the push is this tool's position: the third tool becomes item 0x10002 and is
    // found again as menuTools_[2].
    toolMenu->addItem(firstToolItem + menuTools_.size(), tools->entryName(tool), false);
    menuTools_.push_back(tool->getId());
  }
  menu->addSubmenu(itemTools, "Tools", toolMenu, rowMenuBitmap(toolsImage));
}

void ObjectTable::onRowMenuCommand(MenuEvent* event) {
  ref_ptr<ObjectTable> hold = this;
  unsigned command = event->getItemId();
  // The row is looked up again by id in the unfiltered source. It may have gone while the menu was
  // open, and then row is null: deviceIdOf answers noId for it, and the commands further down
  // return.
  ref_ptr<BaseObject> row = source_->find(uint32_t(event->getValue()));
  // A dismissed menu says item 0: nothing to do.
  if (command == 0)
    return;
  if (command == itemDeviceSettings) {
    uint32_t id = deviceIdOf(row, clickedColumn_);
    Opener* opener = findOpener(session_);
    AMirror* devices = session_ ? session_->getMirror<Device>() : nullptr;
    if (id != BaseObject::noId && opener && devices)
      opener->openId(devices, id, this);
    return;
  }
  if (command == itemShowOnMap) {
    showOnMap(session_, deviceIdOf(row, clickedColumn_));
    return;
  }
  if (!row || deviceFields_.empty())
    return;
  int field = pickDeviceField(clickedColumn_);
  if (field < 0)
    return;
  uint32_t value = fieldValue(field, row);
  if (command == itemAddDevice) {
    // The value here is an address, since "Add Device" is offered only for address fields whose
    // device was not found.
    ref_ptr<IBase> wizard = openAddDeviceWizard(session_, value);
    Opener* opener = findOpener(session_);
    if (wizard && opener && opener->windows())
      opener->windows()->add(wizard, "add device wizard", 0, nullptr);
    return;
  }
  // The first test also guards the subtraction, which is unsigned and would wrap for a smaller
  // item.
  if (command < firstToolItem || command - firstToolItem >= menuTools_.size())
    return;
  uint32_t tool = menuTools_[command - firstToolItem];
  ref_ptr<BaseObject> device;
  if (deviceFields_[field].isId) {
    AMirror* devices = session_ ? session_->getMirror<Device>() : nullptr;
    device = devices ? devices->find(value) : nullptr;
  } else {
    // The tools submenu is offered for an address without a device too, so a plain lookup could
    // come back empty here.
    device = findOrMakeDevice(session_, value);
  }
  if (device)
    runTool(session_, device, tool);
}

DWORD ObjectTable::query(IBase*, IDataObject*, Point*) {
  // Files dropped on a device row used to be staged in a temporary folder that nothing ever
  // read, and moved there when they came from this window: the user's files vanished while the
  // drop looked successful. Every drop is refused until something consumes them.
  return DROPEFFECT_NONE;
}

bool ObjectTable::drop(IBase*, IDataObject*, Point*) {
  return false;
}

// Writes one id per selector and one flag per column, each in the order they were added. Nothing
// names the selector or column, so load matches them by position. A box without a selection is
// saved as noId, the same as "all".
void ObjectTable::save(OldMessage& message) {
  vector<uint32_t> ids;
  for (uint32_t i = 0; i < selectors_.size(); ++i) {
    uint32_t id = BaseObject::noId;
    if (!selectors_[i].box->getSelectedId(&id))
      id = BaseObject::noId;
    ids.push_back(id);
  }
  message.setU32Vector("filterIDs", ids);
  vector<uint32_t> visible;
  for (BaseObject* c = columns_->next(nullptr); c; c = columns_->next(c))
    visible.push_back(static_cast<ObjectTableColumn*>(c)->visible ? 1 : 0);
  message.setU32Vector("columnVisibility", visible);
  if (table_)
    table_->save(message);
}

// Restores the table's own state first, then the filters, then the column flags, so the flags have
// the last word on visibility. Lists are matched by count: with 2 saved ids and 3 selectors, the
// ids can't be assigned, and the method returns before filters and column flags alike.
void ObjectTable::load(OldMessage const& message) {
  if (table_)
    table_->load(message);
  vector<uint32_t> ids = message.getU32Vector("filterIDs");
  if (ids.size() != selectors_.size())
    return;
  for (uint32_t i = 0; i < selectors_.size(); ++i)
    selectors_[i].box->setSelectedId(ids[i]);
  // One call after all boxes are set, so the rows are filtered by the complete set of restored
  // choices.
  applyFilters();
  vector<uint32_t> visible = message.getU32Vector("columnVisibility");
  if (visible.size() != columns_->count())
    return;
  uint32_t i = 0;
  for (BaseObject* c = columns_->next(nullptr); c; c = columns_->next(c), ++i) {
    auto* column = static_cast<ObjectTableColumn*>(c);
    column->visible = visible[i] != 0;
    columns_->fire(enum_change::changed, column);
    // Here i is already the position from 0, so it needs no shift, unlike the item id in
    // toggleColumn.
    if (table_)
      table_->setColumnVisible(int(i), column->visible);
  }
}
