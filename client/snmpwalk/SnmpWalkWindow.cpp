// The walk window: its forms, tabs and columns, Start, the row menu and the objects it creates,
// and its opener.
#include "client/snmpwalk/SnmpWalkWindow.h"

#include <utility>

#include "base/Text.h"
#include "client/field/ObjectRefField.h"
#include "client/mib/OidField.h"
#include "client/object/Opener.h"
#include "client/panel/PanelWindow.h"
#include "client/snmpwalk/SnmpTableWindow.h"
#include "client/snmpwalk/SnmpWalkType.h"
#include "client/tools/DeviceTools.h"
#include "client/tools/ToolFrame.h"
#include "client/tooltip/ElementTooltip.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/text/AddressText.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/snmp/SnmpProfiles.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "common/types/SnmpProfile.h"
#include "gui/form/FormSection.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/GridPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/ObjectColumns.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/RadioView.h"
#include "gui/window/IWindow.h"
#include "gui/window/WindowManager.h"
#include "platform/WinUser.h"

namespace {

// Builds the walk window and drives the walk that its base class carries out. The constructor
// finds the agent for the address, builds the frame, toolbar, forms and three result tables, and
// starts at once when it was given an address. Each start clears the old rows, takes the forms
// into the walk's fields, and then applies the profile and walks. A row menu remembers its row,
// and the command that follows turns that row into clipboard text, a probe or a data source.
// Activating a row of the third table opens a separate table window with the same target.
class WalkWindowListener final : public RefCountedAs<EventListener> {
 public:
  explicit WalkWindowListener(function<void()> action) : action_(std::move(action)) {}
  void onEvent(IEvent*) override { action_(); }

 private:
  function<void()> action_;
};

// A name's position is the walk kind written to walkType, so the order has to match SnmpWalkType:
// "specific oid" stands at position 2, the value of snmpWalkSpecificOid. The array is handed on
// without a count, so the null entry marks its end.
char const* const walkWindowTypeNames[] = {"all", "subtree", "specific oid", nullptr};

// The value types a binding's tag names.
MapEntry const walkWindowValueTypes[] = {
    {1, "boolean"},     {2, "integer"},   {3, "bit string"}, {4, "octet string"},
    {5, "null"},        {6, "object id"}, {16, "sequence"},  {17, "set"},
    {64, "ip address"}, {65, "counter"},  {66, "gauge"},     {67, "timeticks"},
    {68, "opaque"},     {69, "nsap"},     {70, "counter64"}, {71, "unsigned integer"},
    {0, nullptr},
};

// The text as it stands between double quotes in a data source's code: `"` and `\` escaped.
string quoteCodeText(string const& text) {
  string out;
  for (char c : text) {
    // The backslash goes in before the character itself, so a"b becomes a\"b and a\b becomes a\\b.
    // Other characters pass unchanged.
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

// The Probe's "snmpCompareMethod" for "==" and its SNMP probe type.
constexpr uint32_t walkProbeTypeSnmp = 5;
constexpr uint32_t walkCompareEquals = 1;

}  // namespace

IWindow* snmpValueTooltip(IWindow* owner, void const* field, void* session) {
  auto* s = static_cast<Session*>(session);
  string const& value = *static_cast<string const*>(field);
  uint32_t address = 0;
  // Text that is no IPv4 address and the all-zero address both end here, before any device is
  // searched for.
  if (!s || !parseIpv4Address(string_view(value.c_str(), value.size()), address) || address == 0)
    return nullptr;
  ref_ptr<BaseObject> device = tools::findDeviceByAddress(s, address);
  IWindow* window = device ? createDeviceTooltip(owner, device->getId(), s) : nullptr;
  // This is the reference the caller receives and has to release.
  if (window)
    window->addRef();
  return window;
}

SnmpWalkWindow::SnmpWalkWindow(Session* session, uint32_t address, uint32_t profileId)
    : SnmpResultWalker(session) {
  // The parameters hide the inherited fields of the same name, hence this->. The fields must be
  // set before buildForms(), which binds the form views to them; further down in this constructor,
  // the plain names still mean the parameters.
  this->address = address;
  this->profileId = profileId;
  ref_ptr<BaseObject> device = tools::findDeviceByAddress(session, address);
  if (auto* fields = dynamic_cast<DeviceFields*>(device.get())) {
    agentId = fields->agentID;
    // A device with no agent of its own takes the configuration's agent, and a result of 0 is then
    // turned into noId. For example, a device with noId under a configuration whose agentID is 0
    // ends with noId. When no device is known at the address, agentId keeps the value the base
    // class gave it.
    if (agentId == BaseObject::noId) {
      Config* config = session->getConfig();
      agentId = config ? config->agentID : BaseObject::noId;
    }
    if (agentId == 0)
      agentId = BaseObject::noId;
  }
  top_ = createTopWindow(nullptr, title_, nullptr, 0, 0, true, Point{});
  // Leaving here keeps the forms, tabs and tables null, so the methods below test these pointers
  // before use.
  if (!top_ || !top_->getWindow())
    return;
  // The listener holds this as a plain pointer. A counted one could keep the object alive through
  // the subscription list it owns itself.
  subscriptions_->add(top_->getWindow()->destroyEvent(), new WalkWindowListener([this] { stop(); }));
  ref_ptr<BorderPane> upper = createBorderPane(top_, 2, 2);
  if (upper)
    top_->setTop(upper);
  // The bar is the pane's child: made on the window and only placed in the pane, it lay under
  // the pane, which took every click meant for Start, Stop and Close.
  ref_ptr<Toolbar> toolbar = createToolbar(upper ? static_cast<IBase*>(upper.get()) : top_.get(), true);
  if (toolbar && upper) {
    toolbar->setMargins(5, 4, 3, 3);
    toolbar->addItem(startItem, "Start", nullptr, nullptr, string());
    toolbar->addItem(stopItem, "Stop", nullptr, nullptr, string());
    toolbar->addItem(closeItem, "Close", nullptr, nullptr, string());
    toolbar->setDefaultItem(startItem);
    subscriptions_->add(toolbar->itemEvent(startItem), new WalkWindowListener([this] { onStart(); }));
    subscriptions_->add(toolbar->itemEvent(stopItem), new WalkWindowListener([this] { stopAction(); }));
    subscriptions_->add(toolbar->itemEvent(closeItem), new WalkWindowListener([this] { close(); }));
    upper->setRight(toolbar->getWindow());
    // An inherited field, set before the onStart() at the end of the constructor so that the first
    // walk already finds the toolbar. The same holds for statusBar below.
    stateToolbar = toolbar;
  }
  if (upper)
    buildForms(upper);
  tabs_ = createTabbedPane(top_);
  // The three tables are created as children of the tabbed pane, so without the pane none of them
  // exists. List and tree come from one builder, while the table of MIB tables has columns of its
  // own and is built here.
  if (tabs_) {
    listTable_ = buildResultTable(listRows(), false);
    treeTable_ = buildResultTable(treeRows(), true);
    tablesTable_ = new ObjectTable(static_cast<IWindowHandler*>(tabs_.get()), session, tables(), "Snmp Walk");
    tablesTable_->addFilter("Module", memberAccess<&SnmpTableInfo::moduleIds>(),
                            session->getMirror<MibModule>(), true);
    tablesTable_->addColumn(createTextColumn(&BaseObject::nameMember), "Name", 150, true, false);
    // A MIB description runs over many lines: the cell shows it as one.
    tablesTable_->addColumn(createFieldColumn(memberAccess<&SnmpTableInfo::description>(),
                                              newSingleLineTextConvertor(), nullptr, true),
                            "Description", 800, true, false);
    tablesTable_->addColumn(createListColumn(memberAccess<&SnmpTableInfo::moduleIds>(),
                                             newSelectionConvertorById(session->getMirror<MibModule>())),
                            "Modules", 100, true, false);
    if (Table* t = tablesTable_->table())
      subscriptions_->add(t->activateEvent(), makeListener(this, &SnmpWalkWindow::onTableActivated));
    tabs_->addTab("List", static_cast<IBase*>(listTable_->getInterface(1)));
    tabs_->addTab("Tree", static_cast<IBase*>(treeTable_->getInterface(1)));
    tabs_->addTab("Table", static_cast<IBase*>(tablesTable_->getInterface(1)));
    top_->setCenter(static_cast<IWindowHandler*>(tabs_.get()));
  }
  statusBar = createStatusBar(top_);
  if (statusBar) {
    statusBar->addItem(0);
    top_->setBottom(statusBar);
  }
  // Made after the tabs, because load() and save() pass to them and do nothing while tabs_ is
  // null.
  persistence_ = createPersistentDependence(top_, this);
  // Comes last, since the walk needs the forms, tables and status bar in place. With address 0
  // there is no target yet, and the window waits for Start.
  if (address != 0)
    onStart();
}

SnmpWalkWindow::~SnmpWalkWindow() {
  stop();
}

// Binds each form view to the address of one of the walk's own fields. Loading a form shows the
// values the constructor has set, and onStart() takes the edited values back with apply(). The
// fields must therefore live as long as the forms, which they do as members of the same object.
void SnmpWalkWindow::buildForms(BorderPane* upper) {
  ref_ptr<GridPane> forms = createGridPane(upper, 6, 6);
  if (!forms)
    return;
  forms->setColumns(2);
  upper->setCenter(forms);
  Session* s = session();
  targetForm_ = createForm(forms, nullptr, false);
  retryForm_ = createForm(forms, nullptr, false);
  if (targetForm_) {
    targetForm_->addView(createObjectRefField("From", &agentId, s, s->getMirror<Device>(),
                                              tools::createAgentChoices(s, false, true)));
    targetForm_->addView(createToolAddressView("To", &address, s));
    AMirror* profiles = s->getMirror<SnmpProfile>();
    // Puts a "default" choice carrying noId beside the profiles, so a walk without a chosen
    // profile can be expressed. If the session has no profile mirror, the empty enumeration takes
    // its place and "default" is still offered.
    ref_ptr<IEnum> profileChoices = createEnumWithEntry(
        profiles ? static_cast<IEnum*>(profiles) : emptyEnum(), BaseObject::noId, "default");
    targetForm_->addView(createObjectRefField("Profile", &profileId, s, profiles, profileChoices));
    ref_ptr<IView> type = createRadioView("Type", &walkType, getStringArrayEnum(walkWindowTypeNames), true);
    targetForm_->addView(type);
    if (FormSection* section = targetForm_->addSection(type)) {
      // Each case is followed by the views that belong to it. Walking everything needs no start
      // OID, so this case has none; the other two each get an OID field, and both fields edit the
      // same currentOid.
      section->addCase(snmpWalkAll);
      section->addCase(snmpWalkSubtree);
      section->addView(createOidField("Oid", &currentOid, s, false));
      section->addCase(snmpWalkSpecificOid);
      section->addView(createOidField("Oid", &currentOid, s, false));
    }
    targetForm_->load();
    // The listener keeps a plain pointer to the form; targetForm_ holds the counted reference.
    Form* form = targetForm_;
    subscriptions_->add(top_->getWindow()->setFocusEvent(), new WalkWindowListener([form] {
                          if (auto* window = static_cast<IWindow*>(form->getInterface(iid::window)))
                            SetFocus(window->getHandle());
                        }));
  }
  if (retryForm_) {
    // The limits passed here are 10 to 10000 for the timeout in milliseconds and 1 to 100 for the
    // tries.
    retryForm_->addView(createTrackSelectEditField("Timeout", &timeoutMs, s, 10, 10000), "ms");
    retryForm_->addView(createTrackSelectEditField("Tries", &tries, s, 1, 100));
    retryForm_->load();
  }
}

// Builds the list table or the tree table, which share the module filter, the device address field
// and the row menu handlers. They differ in their columns: the tree has its own text for the OID
// and leaves out the value type.
ObjectTable* SnmpWalkWindow::buildResultTable(IEnum* rows, bool tree) {
  Session* s = session();
  ref_ptr<IEnum> shown = tree ? treeEnum() : ref_ptr<IEnum>(rows);
  ref_ptr<ObjectTable> table =
      new ObjectTable(static_cast<IWindowHandler*>(tabs_.get()), s, shown, "Snmp Walk");
  table->addFilter("Module", memberAccess<&SnmpWalkResult::moduleIds>(), s->getMirror<MibModule>(), true);
  ColumnValue* modules = createListColumn(memberAccess<&SnmpWalkResult::moduleIds>(),
                                          newSelectionConvertorById(s->getMirror<MibModule>()));
  if (tree) {
    table->addColumn(createTextColumn(memberAccess<&SnmpWalkResult::treeText>()), "Oid", 300, true, false);
    table->addColumn(createOidColumn(memberAccess<&SnmpWalkResult::oid>(), nullptr), "Simple Oid", 200, false,
                     false);
    table->addColumn(createTextColumn(memberAccess<&SnmpWalkResult::valueText>()), "Value", 200, true, false);
    table->addColumn(modules, "Modules", 100, false, false);
  } else {
    // Both OID columns read the same oid member. This one is given the MIB mirror to resolve names
    // with, and the next one gets none and so has only the numbers.
    table->addColumn(createOidColumn(memberAccess<&SnmpWalkResult::oid>(), mibMirror()), "Oid", 200, true,
                     false);
    table->addColumn(createOidColumn(memberAccess<&SnmpWalkResult::oid>(), nullptr), "Simple Oid", 200, false,
                     false);
    // The stored type number is looked up in walkWindowValueTypes, so 65 is shown as "counter".
    table->addColumn(createMapEntryColumn(memberAccess<&SnmpWalkResult::valueType>(), walkWindowValueTypes),
                     "Type", 80, true, false);
    // The last argument reaches snmpValueTooltip as an untyped pointer and is cast back to Session
    // there, so it must be a Session pointer.
    table->addColumn(createOptionalFieldColumn(memberAccess<&SnmpWalkResult::valueText>(),
                                               newTextConvertor(0, ~0u), nullptr, &snmpValueTooltip, s),
                     "Value", 100, true, false);
    table->addColumn(modules, "Modules", 100, false, false);
  }
  // Takes valueAddress, the value text already read as an address, which is 0 for rows whose value
  // is not one.
  table->addDeviceAddressField(memberAccess<&SnmpWalkResult::valueAddress>());
  // List and tree each keep a binder of their own, but both binders call the same two handlers and
  // so share menuRow_.
  if (Table* widget = table->table()) {
    widget->setStrictOrder(true);
    widget->setPreferredRows(10);
    (tree ? treeMenu_ : listMenu_) =
        new TableMenuBinder(widget, this, &SnmpWalkWindow::onRowMenu, &SnmpWalkWindow::onRowCommand);
  }
  return table.get();
}

void* SnmpWalkWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void SnmpWalkWindow::load(OldMessage const& message) {
  if (tabs_)
    tabs_->load(message);
}

void SnmpWalkWindow::save(OldMessage& message) {
  if (tabs_)
    tabs_->save(message);
}

void SnmpWalkWindow::close() {
  // Destroying the window raises the destroy event, and the listener set in the constructor then
  // stops the walk.
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

void SnmpWalkWindow::onStart() {
  // The results go before the forms are checked, so a refused field leaves the tables empty and no
  // new walk begins.
  clearResults();
  if (targetForm_ && !targetForm_->apply(false))
    return;
  if (retryForm_ && !retryForm_->apply(false))
    return;
  // Has to follow apply(), which may just have changed the address that the title shows.
  title_ = "Snmp Walk " + formatIpv4Address(address);
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(title_);
  // Uses the profileId the target form has just delivered, and must come before start() so that
  // the walk runs with that profile's parameters.
  useProfile(profileId);
  start();
}

vector<unsigned> SnmpWalkWindow::menuItems(SnmpWalkResult* row) const {
  vector<unsigned> items;
  if (!row)
    return items;
  // Any row has an OID to copy, while the other items depend on its content. An inner tree row
  // with no value text and an empty binding gets only item 1; a row with both gets 1, 2, 3 and 4.
  items.push_back(copyOidItem);
  if (!row->valueText.empty())
    items.push_back(copyValueItem);
  if (row->binding.fieldCount() != 0) {
    items.push_back(createProbeItem);
    items.push_back(createDataSourceItem);
  }
  return items;
}

void SnmpWalkWindow::onRowMenu(TableMenuEvent* event) {
  // The counted reference keeps the row alive between the opening of the menu and the command,
  // even if the results are cleared meanwhile. An event without a walk result row sets menuRow_ to
  // null, and the menu then gets no items.
  menuRow_ = dynamic_cast<SnmpWalkResult*>(event->object);
  for (unsigned item : menuItems(menuRow_)) {
    // Indexed by the item id. The ids begin at 1, so the first text is an unused filler, and a new
    // menu item needs its text at the matching position.
    static char const* const texts[] = {"", "Copy Oid", "Copy Value", "Create Probe", "Create Data Source"};
    event->menu->addItem(item, texts[item], false);
  }
}

void SnmpWalkWindow::onRowCommand(MenuEvent* event) {
  unsigned item = event->getItemId();
  // The range test relies on the four row item ids being consecutive, from 1 to 4. Other ids are
  // ignored, as is a command that comes without a remembered row.
  if (item >= copyOidItem && item <= createDataSourceItem && menuRow_)
    runItem(menuRow_, item);
}

ref_ptr<Probe> SnmpWalkWindow::makeProbe(SnmpWalkResult* row) const {
  ref_ptr<Probe> probe = new Probe;
  ob::message const& b = row->binding;
  probe->typeID = walkProbeTypeSnmp;
  probe->snmpProfileID = profileId;
  probe->snmpOid = row->oid;
  probe->snmpOidType = row->valueType;
  probe->snmpCompareMethod = walkCompareEquals;
  // Each kind of value has its own field in the binding, and a field that is absent yields the
  // default. A binding that carries only field 3 gives that number, together with a zero address,
  // a zero big number, an empty string and an empty OID.
  probe->snmpValueNumber = b.get<ob::U32>(3, 0);
  probe->snmpValueIP = b.get<ob::U32>(4, 0);
  probe->snmpValueBigNumber = b.get<ob::U64>(7, 0);
  probe->snmpValueString = b.get<ob::String>(5, string());
  probe->snmpValueOid = Oid(b.get<ob::U32Array>(6, vector<uint32_t>()));
  return probe;
}

ref_ptr<DataSource> SnmpWalkWindow::makeDataSource(SnmpWalkResult* row) const {
  ref_ptr<DataSource> source = new DataSource;
  string oid = row->oid.toString();
  string at = formatIpv4Address(address);
  source->setName("oid " + oid + " on " + at);
  // When no profile is found, the name stays empty and the generated code carries an empty string
  // as its last argument.
  SnmpProfile* profile =
      findSnmpProfile(session()->getConfig(), session()->getMirror<SnmpProfile>(), profileId);
  string profileName = profile ? profile->name() : string();
  // The profile's name is the user's text: a quote or backslash in it would end the code's
  // string early and change what the code does.
  string code = "oid_raw(\"" + oid + "\", 5, 5, \"" + at + "\", \"" + quoteCodeText(profileName) + "\")";
  uint32_t type = row->binding.get<ob::U32>(SNMP_BINDING_TAG, SNMP_BINDING_DEFAULT_TAG);
  // Counters are running totals, so their code is wrapped to give a rate: type 65 becomes
  // rate(diff32(oid_raw(...))) and type 70 becomes rate(diff64(oid_raw(...))). The two brackets
  // opened by the prefix are closed by the common suffix. Other types, such as gauge 66, keep the
  // plain oid_raw call and get no unit.
  if (type == 65 || type == 70) {
    code = string(type == 65 ? "rate(diff32(" : "rate(diff64(") + code + "))";
    source->unit = "x/s";
  }
  source->functionCode = code;
  return source;
}

void SnmpWalkWindow::runItem(SnmpWalkResult* row, unsigned item) {
  if (!row)
    return;
  switch (item) {
    case copyOidItem:
      if (Clipboard* clipboard = getClipboard())
        clipboard->setText(row->oid.toString());
      return;
    case copyValueItem:
      if (Clipboard* clipboard = getClipboard())
        clipboard->setText(row->valueText);
      return;
    case createProbeItem:
    case createDataSourceItem: {
      // The menu already leaves these items out for such rows, but runItem() is public and can be
      // called with any row, so the test is repeated.
      if (row->binding.fieldCount() == 0)
        return;
      Opener* opener = findOpener(session());
      if (!opener)
        return;
      // The new object is not added to the mirror here. It is only handed to the opener, along
      // with the mirror of its type and this window.
      if (item == createProbeItem) {
        ref_ptr<Probe> probe = makeProbe(row);
        opener->openObject(session()->getMirror<Probe>(), probe, static_cast<IBase*>(this));
      } else {
        ref_ptr<DataSource> source = makeDataSource(row);
        opener->openObject(session()->getMirror<DataSource>(), source, static_cast<IBase*>(this));
      }
      return;
    }
    default:
      return;
  }
}

void SnmpWalkWindow::onTableActivated(IEvent* event) {
  // The event comes from the table's activateEvent, which makes the cast to TableEvent valid. A
  // row that is no SnmpTableInfo opens nothing.
  auto* info = dynamic_cast<SnmpTableInfo*>(static_cast<TableEvent*>(event)->object);
  if (info)
    openSnmpTable(session(), address, profileId, agentId, info->entryId);
}

void openSnmpWalk(Session* session, uint32_t address, uint32_t profileId) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  // Asked before constructing, because the constructor already starts a walk for a non-zero
  // address. A raised window keeps the profile it has, and the profileId passed here is then not
  // used.
  if (!manager || manager->raise("snmpwalk", address, true))
    return;
  ref_ptr<SnmpWalkWindow> window = new SnmpWalkWindow(session, address, profileId);
  manager->add(static_cast<IBase*>(window.get()), "snmpwalk", address, window.get());
}
