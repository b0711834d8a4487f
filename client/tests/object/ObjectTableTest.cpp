// The object table: its tool row (the column chooser from the second column on, print and export
// only with a session), column visibility, filters over a base filter and their persistence, the
// order after filter changes, finding rows (both directions, wrapping, hidden columns, case folded
// beyond ASCII), the device row menus and their commands through recorded device services,
// refused file drops, and the CSV export in the displayed order as Python's csv module reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ObjectBench.h"
#include "base/RefCountedAs.h"
#include "client/object/DeviceServices.h"
#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/ArrayEnum.h"
#include "common/session/Session.h"
#include "drawing/FileDialogs.h"
#include "drawing/print/PrintDrawer.h"
#include "drawing/print/TablePrintBlock.h"
#include "drawing/tests/DrawingTesting.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowManager.h"
#include "runtime/tests/ShellWord.h"

namespace {

// A row that names a device twice: by the id of its owner and by an IPv4 address.
class Host final : public BaseObject {
 public:
  Host() = default;
  // The id starts as noId. Tests never assume a host's id but read it back from the enum, through
  // idOf() or by walking it.
  Host(string const& name, uint32_t k, uint32_t a, uint32_t o)
      : BaseObject(noId, name), kind(k), address(a), owner(o) {}
  uint32_t kind = 0;
  uint32_t address = 0;
  uint32_t owner = noId;
};

// The entry with the null name ends the list, not the one with id 0: the tool list further down
// has a real entry numbered 0.
constexpr MapEntry hostKinds[] = {{1, "router"}, {2, "switch"}, {3, "printer"}, {0, nullptr}};

// The name belongs to BaseObject and is reached through nameMember(), while Host's own fields go
// through memberAccess<>. The accessor returns the address of the member, not its value.
MemberAccess hostName() {
  return [](BaseObject* o) -> void* { return BaseObject::nameMember(o); };
}

// ip(10, 0, 0, 1) is 0x0100000A, or 16777226, the number that appears in the service log. Each
// octet is cast before the shift, so that one of 128 or more does not shift into the sign bit of
// an int.
uint32_t ip(int a, int b, int c, int d) {
  // The first octet in the lowest byte, as the address fields hold them.
  return uint32_t(d) << 24 | uint32_t(c) << 16 | uint32_t(b) << 8 | uint32_t(a);
}

// A bare top-level window handler that holds its own window. The fixture uses one as the parent of
// the tables, and the fake wizard service hands out others.
class HostFrame : public RefCountedAs<IWindowHandler> {
 public:
  // True only if a window came back, so callers must check it before they use `window`.
  bool create() {
    window = createCanvasWindow(nullptr, this, WS_POPUP | WS_VISIBLE, 0, false, true);
    return window;
  }
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return Point{700, 500}; }
  ref_ptr<Window> window;
};

// What the device services were asked, as text lines.
struct ServiceLog {
  // In the order of the calls. Tests compare the whole list, so an extra or repeated call fails
  // them as much as a missing one.
  std::vector<std::string> lines;
  void add(std::string const& s) { lines.push_back(s); }
};

// The file dialogs as a recorder: the last request's extension, description and name; the test
// answers it.
class RecordingDialogs final : public IFileDialogs {
 public:
  // Never calls the listener itself, so a test can look at the table while the dialog is still
  // open. Request ids start at 1, and a new request replaces the pending listener of the one
  // before.
  int32_t saveFile(string const& extension, string const& description, string const& suggestedName, HWND,
                   Listener const& listener) override {
    asked.push_back(std::string(extension.c_str()) + "|" + description.c_str() + "|" + suggestedName.c_str());
    pending = listener;
    return ++lastId;
  }
  void bringToFront(int32_t) override { ++raised; }
  // Only the latest request still has a listener to drop, but every call counts, so the cancelling
  // of an older request shows in `cancelled` too.
  void cancel(int32_t request) override {
    if (request == lastId)
      pending = Listener();
    ++cancelled;
  }
  // The listener is taken out before it is called, so a request it starts in turn is not wiped
  // afterwards, and a second answer without a new request does nothing. An empty path plays the
  // user's cancel.
  void answer(std::string const& path) {
    Listener l = pending;
    pending = Listener();
    if (l)
      l(string(path.c_str()));
  }
  std::vector<std::string> asked;
  Listener pending;
  int32_t lastId = 0;
  int raised = 0;
  int cancelled = 0;
};

// Runs the reader script on the file and returns whatever it prints. If the pipe cannot be opened
// the result is empty, which then fails the caller's comparison. Both paths are quoted as shell
// words because popen() passes the command to a shell.
std::string pythonCsvRows(std::string const& path) {
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string command = python + " -B " + testing_shell::shellWord(ZORV_TEST_DATA "/read_csv.py") + " " +
                        testing_shell::shellWord(path);
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    // The output may be longer than the buffer and the buffer has no terminator, so each chunk is
    // appended with its length.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Puts five hosts and a frame window in place and swaps the process-wide device services and file
// dialogs for recorders. Tests then call make() for the table itself, with or without a session.
class ObjectTableTest : public objbench::ObjectTest {
 protected:
  void SetUp() override {
    objbench::ObjectTest::SetUp();
    frame_ = new HostFrame;
    ASSERT_TRUE(frame_->create());
    frame_->window->setRect(nullptr, Rect(0, 0, 700, 500), 0);
    hosts_ = new LocalEnum<Host>;
    // The values are chosen to overlap: two hosts of kind 1 with different owners, two hosts of
    // owner 7 with different kinds, and one host with neither address nor owner.
    struct {
      char const* name;
      uint32_t kind, address, owner;
    } rows[] = {
        {"edge-gw", 1, ip(10, 0, 0, 1), 7},    {"core-sw", 2, ip(10, 0, 0, 2), 8},
        {"Ärger-lab", 2, 0, BaseObject::noId}, {"lobby-printer", 3, ip(10, 0, 0, 9), 7},
        {"backup-gw", 1, ip(10, 0, 1, 1), 9},
    };
    for (auto const& r : rows)
      ASSERT_TRUE(hosts_->add(new Host(r.name, r.kind, r.address, r.owner)));
    // The setters return what was installed before, which TearDown() puts back. The recorders
    // point into this fixture, so they must not stay installed after it is gone.
    previousServices_ = setDeviceServices(recordingServices());
    previousDialogs_ = setFileDialogs(&dialogs_);
  }
  // The window is destroyed and settle() run while the fixture still holds the table and the
  // frame; only then are the references dropped, the frame's last. The recorder is already
  // uninstalled by then, so a test that counts cancelled dialogs has to destroy the table itself.
  void TearDown() override {
    setFileDialogs(previousDialogs_);
    setDeviceServices(previousServices_);
    frame_->window->destroy();
    settle();
    table_ = nullptr;
    opener_ = nullptr;
    windows_ = nullptr;
    frame_ = nullptr;
    objbench::ObjectTest::TearDown();
  }

  // Knows a single device, number 41 at 10.0.0.1. Every other address is unknown, which is what
  // makes a row offer "add" instead of the settings.
  DeviceServices recordingServices() {
    DeviceServices s;
    // Not logged, so the lookups behind menus and ids do not disturb the lists the command test
    // compares.
    s.findDeviceByAddress = [this](Session*, uint32_t address) -> ref_ptr<BaseObject> {
      if (address == ip(10, 0, 0, 1))
        return new BaseObject(41, "known");
      return nullptr;
    };
    // An unknown address gives a device with noId, one that is not stored yet, where
    // findDeviceByAddress gives null.
    s.findOrMakeDevice = [this](Session*, uint32_t address) -> ref_ptr<BaseObject> {
      log_.add("make " + std::to_string(address));
      return new BaseObject(address == ip(10, 0, 0, 1) ? 41 : BaseObject::noId, "made");
    };
    s.getDeviceTools = [this](Session*, BaseObject* device) -> ref_ptr<IEnum> {
      log_.add("tools for " + std::string(device ? device->name().c_str() : "none"));
      // Deliberately not in numeric order and with a tool 0 in the middle. The command test
      // expects the first tool item to run 0 and the second 206, so the items follow the numbers,
      // not this list. The array is static and thus outlives the enum made from it.
      static constexpr MapEntry tools[] = {{206, "ping"}, {0, "zero"}, {900, "trace"}, {0, nullptr}};
      return getMapEntryEnum(tools);
    };
    s.runTool = [this](Session*, BaseObject* device, uint32_t tool) {
      log_.add("run " + std::to_string(tool) + " on " + std::to_string(device->getId()));
    };
    s.showOnMap = [this](Session*, uint32_t id) { log_.add("map " + std::to_string(id)); };
    // Opens a real window, as the table registers the result with the window manager. The copy in
    // wizards_ keeps it alive after the call and lets the test count the wizards.
    s.openAddDeviceWizard = [this](Session*, uint32_t address) -> ref_ptr<IBase> {
      log_.add("wizard " + std::to_string(address));
      ref_ptr<HostFrame> wizard = new HostFrame;
      // EXPECT rather than ASSERT, because the lambda returns a value.
      EXPECT_TRUE(wizard->create());
      wizards_.push_back(wizard);
      return ref_ptr<IBase>(wizard.get());
    };
    return s;
  }

  // A table of the hosts with the four columns, "Owner" hidden.
  void make(Session* session) {
    // Columns are counted in two ways in these tests. toggleColumn(), find() and at() take 1 to 4,
    // so 4 is "Owner"; sort orders, menu events and deviceIdOf() take 0 to 3, so there "Owner" is
    // 3.
    table_ = new ObjectTable(frame_->window, session, hosts_, "Hosts");
    ASSERT_TRUE(table_->pane());
    table_->addColumn(createTextColumn(hostName()), "Name", 120, true, false);
    table_->addColumn(createIpAddressColumn(memberAccess<&Host::address>()), "Address", 100, true, false);
    table_->addColumn(createMapEntryColumn(memberAccess<&Host::kind>(), hostKinds), "Kind", 80, true, false);
    table_->addColumn(createIntegerColumn(memberAccess<&Host::owner>(), 10), "Owner", 60, false, false);
    table_->pane()->getWindow()->setRect(nullptr, Rect(0, 0, 700, 500), 0);
    settle();
  }
  // Does a reload that is still due before it reads the ids; otherwise the list could show the
  // rows from before the last change of filter or order.
  std::vector<std::string> displayedNames() {
    std::vector<std::string> names;
    Table* t = table_->table();
    if (t->reloadNeeded())
      t->reload();
    for (uint32_t id : t->displayedIds())
      names.push_back(hosts_->find(id)->name().c_str());
    return names;
  }
  std::vector<std::string> selectedNames() {
    vector<uint32_t> ids;
    table_->table()->getSelectedIds(ids);
    std::vector<std::string> names;
    for (uint32_t id : ids)
      names.push_back(hosts_->find(id)->name().c_str());
    return names;
  }
  // Returns the first host of that name in the enum's order, or noId if there is none. It cannot
  // tell hosts with equal names apart, so the test that adds such hosts works with ids instead.
  uint32_t idOf(char const* name) {
    for (BaseObject* o = hosts_->next(nullptr); o; o = hosts_->next(o)) {
      if (o->name() == name)
        return o->getId();
    }
    return BaseObject::noId;
  }
  // The items a row menu offers for the row and column, as their ids.
  std::vector<unsigned> menuItems(char const* row, int column) {
    // Fires the event a right click would cause on an empty menu, then looks which of the known
    // items the table has added.
    ref_ptr<Menu> menu = createPopupMenu();
    TableMenuEvent event(menu, hosts_->find(idOf(row)), column);
    table_->table()->contextMenuEvent()->fire(&event);
    std::vector<unsigned> items;
    // The order of this list, not that of the menu, is the order of the result, so expected lists
    // are written as add, settings, map, tools.
    for (unsigned id : {ObjectTable::itemAddDevice, ObjectTable::itemDeviceSettings,
                        ObjectTable::itemShowOnMap, ObjectTable::itemTools}) {
      if (menu->commandIdOf(id) != 0)
        items.push_back(id);
    }
    return items;
  }
  // The row's id travels in the event, so no row has to be selected and no menu opened. Item 0
  // stands for a menu closed without a choice.
  void command(char const* row, unsigned item) {
    MenuEvent event(item, 0, int(idOf(row)));
    table_->table()->menuCommandEvent()->fire(&event);
  }

  ref_ptr<HostFrame> frame_;
  ref_ptr<LocalEnum<Host>> hosts_;
  ref_ptr<ObjectTable> table_;
  ref_ptr<WindowManager> windows_;
  ref_ptr<Opener> opener_;
  ServiceLog log_;
  std::vector<ref_ptr<HostFrame>> wizards_;
  DeviceServices previousServices_;
  // Installed by its address in SetUp(), so it has to be a member that lives until TearDown() has
  // put the previous dialogs back.
  RecordingDialogs dialogs_;
  IFileDialogs* previousDialogs_ = nullptr;
};

TEST_F(ObjectTableTest, TheToolRowGrowsWithColumnsAndASession) {
  ref_ptr<ObjectTable> bare = new ObjectTable(frame_->window, nullptr, hosts_, "Bare");
  EXPECT_EQ(bare->getInterface(iid::window), bare->pane()->getWindow());
  EXPECT_EQ(bare->getInterface(iid::table), static_cast<void*>(bare->table()));
  // An id the table has no special answer for gives the table object itself, whereas HostFrame
  // answers null.
  EXPECT_EQ(bare->getInterface(77), static_cast<void*>(bare.get()));
  bare->addColumn(createTextColumn(hostName()), "Name", 100, true, false);
  EXPECT_EQ(bare->columnToolbar(), nullptr) << "one column: nothing to choose";
  bare->addColumn(createTextColumn(hostName()), "Again", 100, true, true);
  ASSERT_NE(bare->columnToolbar(), nullptr);
  // An empty rectangle is how these checks recognise an item that the toolbar does not have.
  EXPECT_FALSE(bare->columnToolbar()->itemRect(ObjectTable::itemSelectColumns).isEmpty());
  // The last argument of addColumn() hides only the header text. The column list keeps the name,
  // so the chooser can still show it.
  EXPECT_EQ(bare->columns()->find(2)->name(), "Again");
  EXPECT_EQ(bare->table()->columns()->at(2)->title(), "") << "a hidden title";
  bare->addPrintAndExport();
  EXPECT_TRUE(bare->toolbar()->itemRect(ObjectTable::itemPrint).isEmpty()) << "no session, no print";

  ref_ptr<Session> session = new Session;
  make(session);
  table_->addPrintAndExport();
  settle();
  for (int item : {ObjectTable::itemPrint, ObjectTable::itemExportCsv})
    EXPECT_FALSE(table_->toolbar()->itemRect(item).isEmpty()) << item;
  // This second table is not in table_, so its window is destroyed here while the frame still
  // exists.
  bare->pane()->getWindow()->destroy();
}

// Visibility is held twice, in the column list and in the table widget, and a toggle has to change
// both. "Owner" starts hidden and appears; "Name" starts visible and goes.
TEST_F(ObjectTableTest, TogglingAColumnFlipsItsVisibilityAndTellsTheListeners) {
  make(nullptr);
  int changes = 0;
  ref_ptr<Subscription> s =
      subscribe(table_->layoutChanged(), new objbench::CallListener([&](IEvent*) { ++changes; }));
  std::vector<unsigned> kinds;
  ref_ptr<IBase> watch =
      table_->columns()->subscribe([&](unsigned kind, BaseObject*) { kinds.push_back(kind); });
  table_->toggleColumn(4);
  EXPECT_TRUE(table_->columns()->find(4)->visible);
  EXPECT_TRUE(table_->table()->columns()->at(4)->visible());
  table_->toggleColumn(1);
  EXPECT_FALSE(table_->table()->columns()->at(1)->visible());
  // No column has this number, so nothing may happen: the count below stays at two and no third
  // change is reported.
  table_->toggleColumn(99);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(kinds, (std::vector<unsigned>{enum_change::changed, enum_change::changed}));
}

TEST_F(ObjectTableTest, FiltersNarrowTheBaseFilterAndTheirChoicesPersist) {
  make(nullptr);
  table_->addFilter("Kind", memberAccess<&Host::kind>(), getMapEntryEnum(hostKinds), false);
  ASSERT_EQ(table_->filterCount(), 1u);
  EXPECT_EQ(displayedNames().size(), 5u) << "\"all\" at first";
  // Choosing in the box does not filter by itself; the rows change with applyFilters().
  table_->filterBox(0)->setSelectedId(1);
  table_->applyFilters();
  // Pairs of column and direction: column 3, the owner, with 1 for ascending. Owner 7 comes before
  // owner 9, hence edge-gw before backup-gw.
  table_->table()->setSortOrder(vector<uint32_t>{3, 1});
  EXPECT_EQ(displayedNames(), (std::vector<std::string>{"edge-gw", "backup-gw"}));
  // Owner 7 alone passes edge-gw and lobby-printer; the choice of kind 1 is still in force and
  // removes the printer. noId in the box below lifts the choice but leaves this filter.
  table_->setFilter(filterEquals(memberAccess<&Host::owner>(), 7));
  EXPECT_EQ(displayedNames(), (std::vector<std::string>{"edge-gw"})) << "the base filter and the choice";
  table_->filterBox(0)->setSelectedId(BaseObject::noId);
  table_->applyFilters();
  EXPECT_EQ(displayedNames(), (std::vector<std::string>{"edge-gw", "lobby-printer"}))
      << "\"all\": the base only";

  // Saved without applyFilters(), so save() takes the choice from the box and not from the filter
  // in force.
  table_->filterBox(0)->setSelectedId(3);
  table_->toggleColumn(2);
  OldMessage saved;
  table_->save(saved);
  EXPECT_EQ(saved.getU32Vector("filterIDs"), vector<uint32_t>{3});
  // One number per column, 1 for visible: "Address" has just been toggled off, and "Owner" was
  // hidden from the start.
  EXPECT_EQ(saved.getU32Vector("columnVisibility"), (vector<uint32_t>{1, 0, 1, 0}));

  // The saved counts decide what load() accepts. Two filter ids for one filter reject everything,
  // the visibility included; two visibility values for four columns reject only the visibility,
  // and the choice of kind 2 still applies.
  struct Case {
    char const* what;
    vector<uint32_t> filterIds;
    vector<uint32_t> visibility;
    std::vector<std::string> rows;
    bool addressShown;
  } cases[] = {
      {"both restored", {3}, {1, 0, 1, 0}, {"lobby-printer"}, false},
      {"another filter count: nothing",
       {3, 1},
       {1, 0, 1, 0},
       {"edge-gw", "lobby-printer", "core-sw", "backup-gw", "Ärger-lab"},
       true},
      {"another column count: the filter only", {2}, {1, 0}, {"core-sw", "Ärger-lab"}, true},
  };
  for (Case const& c : cases) {
    table_->pane()->getWindow()->destroy();
    table_ = nullptr;
    make(nullptr);
    table_->addFilter("Kind", memberAccess<&Host::kind>(), getMapEntryEnum(hostKinds), false);
    table_->table()->setSortOrder(vector<uint32_t>{3, 1});
    OldMessage m;
    m.setU32Vector("filterIDs", c.filterIds);
    m.setU32Vector("columnVisibility", c.visibility);
    // Comes after the columns and the filter have been added, since it compares the saved counts
    // with those the table has now. The new table has no base filter, so the rows come from all
    // five hosts.
    table_->load(m);
    EXPECT_EQ(displayedNames(), c.rows) << c.what;
    EXPECT_EQ(table_->columns()->find(2)->visible, c.addressShown) << c.what;
    EXPECT_EQ(table_->table()->columns()->at(2)->visible(), c.addressShown) << c.what;
  }
}

// After every filter change, and after rows changed, came or went while the filter hid them, the
// table shows exactly the rows the filters pass, ordered by the sort column with ties by id
// (reversed with a descending key), as a sort written here computes it.
TEST_F(ObjectTableTest, FilterChangesShowThePassingRowsInTheSortOrder) {
  // Repeats names across kinds and owners, so that sorting by either column gives ties that only
  // the id can settle. With the five hosts of SetUp() there are twelve.
  struct Extra {
    char const* name;
    uint32_t kind, owner;
  } extras[] = {{"edge-gw", 2, 7}, {"core-sw", 1, 8}, {"edge-gw", 1, 9}, {"a", 3, 7},
                {"core-sw", 2, 7}, {"Z", 1, 8},       {"edge-gw", 3, 8}};
  for (Extra const& e : extras)
    ASSERT_TRUE(hosts_->add(new Host(e.name, e.kind, 0, e.owner)));
  make(nullptr);
  table_->addFilter("Kind", memberAccess<&Host::kind>(), getMapEntryEnum(hostKinds), false);

  // The names compare as signed bytes, as the table's text columns order them.
  auto nameLess = [](std::string const& a, std::string const& b) {
    // "Ä" begins with the UTF-8 byte 0xC3, which is -61 as a signed byte, so "Ärger-lab" comes
    // before every ASCII name. A plain char would give this order only on platforms where char is
    // signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<signed char>(x) < static_cast<signed char>(y);
    });
  };
  // Works the rows out from the hosts alone, without asking the table, so a mistake in the table's
  // filter or order cannot hide in the expectation.
  auto expected = [&](uint32_t column, bool ascending, uint32_t kind) {
    std::vector<Host*> chosen;
    for (BaseObject* o = hosts_->next(nullptr); o; o = hosts_->next(o)) {
      auto* h = static_cast<Host*>(o);
      if (kind == BaseObject::noId || h->kind == kind)
        chosen.push_back(h);
    }
    std::sort(chosen.begin(), chosen.end(), [&](Host* a, Host* b) {
      // Swapping the two turns the whole order round, ties included: with a descending key, equal
      // names come with the larger id first.
      if (!ascending)
        std::swap(a, b);
      std::string na = a->name().c_str(), nb = b->name().c_str();
      if (column == 0 && na != nb)
        return nameLess(na, nb);
      if (column == 3 && a->owner != b->owner)
        return a->owner < b->owner;
      return a->getId() < b->getId();
    });
    std::vector<std::string> names;
    // The id is appended because names repeat; without it, two tied rows in the wrong order would
    // look right.
    for (Host* h : chosen)
      names.push_back(std::string(h->name().c_str()) + "#" + std::to_string(h->getId()));
    return names;
  };
  auto shown = [&] {
    Table* t = table_->table();
    if (t->reloadNeeded())
      t->reload();
    std::vector<std::string> names;
    for (uint32_t id : t->displayedIds())
      names.push_back(std::string(hosts_->find(id)->name().c_str()) + "#" + std::to_string(id));
    return names;
  };

  // Steps: a kind to choose (noId for all), or a change to the hosts while the last choice shows.
  enum class Step { choose, renameHidden, addHidden, removeHidden, reownShown };
  struct Action {
    Step step;
    uint32_t kind;
  };
  // The "hidden" steps act on a kind the current choice leaves out, and a later step chooses that
  // kind. Step 2 renames a host of kind 1 while kind 2 shows, and step 3 then checks that it
  // appears at its new place.
  std::vector<Action> script = {
      {Step::choose, 1},
      {Step::choose, 2},
      {Step::renameHidden, 1},
      {Step::choose, 1},
      {Step::choose, BaseObject::noId},
      {Step::choose, 3},
      {Step::addHidden, 2},
      {Step::reownShown, 3},
      {Step::choose, 2},
      {Step::removeHidden, 3},
      {Step::choose, 3},
      {Step::choose, 2},
      {Step::choose, BaseObject::noId},
  };
  struct Order {
    uint32_t column;
    bool ascending;
  } orders[] = {{0, true}, {0, false}, {3, true}, {3, false}};
  // The hosts are not reset between the orders, so each pass starts with what the last one left.
  // That is fine because expected() reads them anew each time, and because the script ends with
  // "all" chosen.
  for (Order const& order : orders) {
    table_->table()->setSortOrder(vector<uint32_t>{order.column, order.ascending ? 1u : 0u});
    uint32_t current = BaseObject::noId;
    int renamed = 0;
    for (size_t i = 0; i < script.size(); ++i) {
      Action const& a = script[i];
      std::string what = "order " + std::to_string(order.column) + (order.ascending ? " up" : " down") +
                         ", step " + std::to_string(i);
      // The first host of the kind, or null.
      auto firstOf = [&](uint32_t kind) -> Host* {
        for (BaseObject* o = hosts_->next(nullptr); o; o = hosts_->next(o))
          if (static_cast<Host*>(o)->kind == kind)
            return static_cast<Host*>(o);
        return nullptr;
      };
      switch (a.step) {
        case Step::choose:
          current = a.kind;
          table_->filterBox(0)->setSelectedId(a.kind);
          table_->applyFilters();
          break;
        case Step::renameHidden:
          if (Host* h = firstOf(a.kind)) {
            // Between two existing names, then the same as another: a tie.
            h->setName(string(++renamed % 2 ? "d" : "core-sw"));
            // The table learns of the new name only through this event, while expected() sees it
            // at once.
            hosts_->fire(enum_change::changed, h);
          }
          break;
        case Step::addHidden:
          ASSERT_TRUE(hosts_->add(new Host("edge-gw", a.kind, 0, 8)));
          break;
        case Step::removeHidden:
          // May find nothing: three hosts have kind 3 and each of the four passes removes one, so
          // the last pass has none left and checks an empty table instead.
          if (Host* h = firstOf(a.kind))
            hosts_->remove(h->getId());
          break;
        case Step::reownShown:
          if (Host* h = firstOf(a.kind)) {
            // Under the owner order this moves a row that is on display, so the table has to
            // reorder it and not just repaint it.
            h->owner = 8;
            hosts_->fire(enum_change::changed, h);
          }
          break;
      }
      // Checked after every step, also after changes to hidden rows, which must leave the display
      // as it was.
      EXPECT_EQ(shown(), expected(order.column, order.ascending, current)) << what;
    }
  }
}

TEST_F(ObjectTableTest, FindSearchesEveryColumnFromTheSelectionAndWraps) {
  make(nullptr);
  // By owner, then id: ties and the largest owner (none) at the end are plain numbers.
  table_->table()->setSortOrder(vector<uint32_t>{3, 1});
  // The cases below depend on this order, so it is checked first. The host without an owner comes
  // last because noId is the largest unsigned value.
  EXPECT_EQ(displayedNames(),
            (std::vector<std::string>{"edge-gw", "lobby-printer", "core-sw", "backup-gw", "Ärger-lab"}));
  // A search starts beside the selected row and comes to that row last. From backup-gw, the fourth
  // row, "gw" passes Ärger-lab, wraps and stops at edge-gw. "8" is in no text of the first two
  // rows, so it reaches core-sw through the hidden "Owner" column.
  struct Case {
    char const* what;
    char const* selectedBefore;  // null: nothing selected
    char const* text;
    bool backward;
    bool caseSensitive;
    char const* found;  // null: not found
  } cases[] = {
      {"no selection: from the first row forward", nullptr, "gw", false, false, "edge-gw"},
      {"no selection: from the last row backward", nullptr, "gw", true, false, "backup-gw"},
      {"after the selection", "edge-gw", "gw", false, false, "backup-gw"},
      {"wraps to the rows above", "backup-gw", "gw", false, false, "edge-gw"},
      {"backward wraps to the end", "edge-gw", "-", true, false, "Ärger-lab"},
      {"the selected row itself last", "core-sw", "core", false, false, "core-sw"},
      {"address column", nullptr, "10.0.0.9", false, false, "lobby-printer"},
      {"hidden column", nullptr, "8", false, false, "core-sw"},
      {"kind names", nullptr, "PRINTER", false, false, "lobby-printer"},
      {"case folded beyond ASCII", nullptr, "ärger", false, false, "Ärger-lab"},
      {"case sensitive", nullptr, "ärger", false, true, nullptr},
      {"no match clears the selection", "core-sw", "nowhere", false, false, nullptr},
      {"longer than every text", nullptr, "lobby-printer-and-more", false, false, nullptr},
  };
  for (Case const& c : cases) {
    // noId clears the selection, so no case starts from the row the one before has found.
    table_->table()->selectId(c.selectedBefore ? idOf(c.selectedBefore) : BaseObject::noId);
    ref_ptr<FindSettings> settings = new FindSettings;
    settings->what = c.text;
    settings->backward = c.backward;
    settings->caseSensitive = c.caseSensitive;
    // A value that is right for neither outcome, so findNext() must write the status whether it
    // finds something or not.
    settings->status = FindSettings::statusSearching;
    FindEvent request(settings);
    table_->findNext(&request);
    if (c.found) {
      EXPECT_EQ(selectedNames(), std::vector<std::string>{c.found}) << c.what;
      EXPECT_EQ(settings->status, FindSettings::statusNone) << c.what;
    } else {
      // A failed search also gives up the selection there was before, as the case that starts on
      // core-sw shows.
      EXPECT_TRUE(selectedNames().empty()) << c.what;
      EXPECT_EQ(settings->status, FindSettings::statusNotFound) << c.what;
    }
  }
}

TEST_F(ObjectTableTest, RowMenusFollowTheDeviceFieldOfTheColumn) {
  make(nullptr);
  EXPECT_TRUE(menuItems("edge-gw", 0).empty()) << "no device fields: no menu";
  // With a single device field the column does not matter: the clicks on columns 0 and 2 below
  // also use the address.
  table_->addDeviceAddressField(memberAccess<&Host::address>());
  constexpr unsigned add = ObjectTable::itemAddDevice, settings = ObjectTable::itemDeviceSettings,
                     map = ObjectTable::itemShowOnMap, tools = ObjectTable::itemTools;
  struct Case {
    char const* what;
    char const* row;
    int column;
    std::vector<unsigned> items;
  } oneField[] = {
      {"a known address", "edge-gw", 0, {settings, map, tools}},
      {"an unknown address", "core-sw", 2, {add, tools}},
      {"address 0", "Ärger-lab", 1, {}},
  };
  for (Case const& c : oneField)
    EXPECT_EQ(menuItems(c.row, c.column), c.items) << c.what;
  table_->addDeviceIdField(memberAccess<&Host::owner>());
  // With two fields, a click on a field's own column uses that field. Column 2 holds neither and
  // falls to the address. core-sw shows the difference: its address is unknown and offers "add",
  // but its owner 8 is a device id and offers the settings.
  Case twoFields[] = {
      {"on the address column: the address", "core-sw", 1, {add, tools}},
      {"beside the address column: the address", "core-sw", 2, {add, tools}},
      {"on the owner column: the owner", "core-sw", 3, {settings, map, tools}},
      {"no owner", "Ärger-lab", 3, {}},
  };
  for (Case const& c : twoFields)
    EXPECT_EQ(menuItems(c.row, c.column), c.items) << c.what;
  EXPECT_EQ(table_->deviceIdOf(hosts_->find(idOf("edge-gw")), 1), 41u) << "the address's device";
  EXPECT_EQ(table_->deviceIdOf(hosts_->find(idOf("edge-gw")), 3), 7u) << "the owner id";
  EXPECT_EQ(table_->deviceIdOf(hosts_->find(idOf("core-sw")), 1), BaseObject::noId);
  EXPECT_EQ(table_->deviceIdOf(nullptr, 1), BaseObject::noId);
}

TEST_F(ObjectTableTest, RowCommandsReachTheDeviceServicesAndToolsKeepTheirOwnItems) {
  // The last check asks this window manager for the wizard, so this test needs one, and the opener
  // that joins it to the session.
  windows_ = createWindowManager();
  ref_ptr<Session> session = new Session;
  opener_ = new Opener(session, windows_);
  make(session);
  table_->addDeviceAddressField(memberAccess<&Host::address>());
  // The menu has to be built before the tool commands. No case below expects a "tools for" line,
  // so the commands use the list fetched for this menu. The log is then emptied of what building
  // it wrote.
  EXPECT_EQ(menuItems("edge-gw", 1).size(), 3u);
  log_.lines.clear();
  // Tool items count from firstToolItem through the sorted tools 0, 206 and 900, so +1 runs 206
  // and +3 is past the end and does nothing. "Show on map" only looks the device up, while running
  // a tool asks for it to be found or made first.
  struct Case {
    char const* what;
    char const* row;
    unsigned item;
    std::vector<std::string> said;
  } cases[] = {
      {"show on map", "edge-gw", ObjectTable::itemShowOnMap, {"map 41"}},
      {"a dismissed menu", "edge-gw", 0, {}},
      {"the tool numbered 0 runs",
       "edge-gw",
       ObjectTable::firstToolItem,
       {"make " + std::to_string(ip(10, 0, 0, 1)), "run 0 on 41"}},
      {"the tool numbered 206 runs, not the settings",
       "edge-gw",
       ObjectTable::firstToolItem + 1,
       {"make " + std::to_string(ip(10, 0, 0, 1)), "run 206 on 41"}},
      {"an item past the tools", "edge-gw", ObjectTable::firstToolItem + 3, {}},
      {"add device", "core-sw", ObjectTable::itemAddDevice, {"wizard " + std::to_string(ip(10, 0, 0, 2))}},
  };
  for (Case const& c : cases) {
    log_.lines.clear();
    command(c.row, c.item);
    EXPECT_EQ(log_.lines, c.said) << c.what;
  }
  // Just one of the commands opens a wizard; a second one would mean that another item had been
  // taken for "add device".
  ASSERT_EQ(wizards_.size(), 1u);
  EXPECT_TRUE(windows_->raise("add device wizard", 0, false)) << "registered with the window manager";
}

TEST_F(ObjectTableTest, FilesDroppedOnDeviceRowsAreRefused) {
  make(nullptr);
  table_->addDeviceAddressField(memberAccess<&Host::address>());
  Point p{20, 40};
  // query() answers while the files are dragged over the row and drop() when they are let go, so
  // both have to refuse.
  EXPECT_EQ(table_->query(table_->table(), nullptr, &p), DWORD(DROPEFFECT_NONE));
  EXPECT_FALSE(table_->drop(table_->table(), nullptr, &p));
}

TEST_F(ObjectTableTest, TheCsvExportWritesTheVisibleColumnsInTheDisplayedOrder) {
  ref_ptr<Session> session = new Session;
  make(session);
  table_->addPrintAndExport();
  table_->addFilter("Kind", memberAccess<&Host::kind>(), getMapEntryEnum(hostKinds), false);
  table_->filterBox(0)->setSelectedId(1);
  table_->applyFilters();
  // Descending by owner puts backup-gw (9) before edge-gw (7). "Owner" is hidden and still sorts,
  // and it must not appear in the file.
  table_->table()->setSortOrder(vector<uint32_t>{3, 0});
  table_->toggleColumn(3);
  // An array and not a pointer to a literal, because mkdtemp() writes the name it chose over the X
  // characters.
  char dir[] = "/tmp/zot-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/hosts.csv";

  table_->toolbar()->click(ObjectTable::itemExportCsv);
  ASSERT_EQ(dialogs_.asked, std::vector<std::string>{"csv|Comma Separated Values|Hosts"});
  // The first request is still unanswered, so this click brings its dialog to the front instead of
  // asking again.
  table_->toolbar()->click(ObjectTable::itemExportCsv);
  EXPECT_EQ(dialogs_.raised, 1) << "one dialog at a time";
  dialogs_.answer("");
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "cancelled: nothing written";

  // Asks anew: the empty answer above has also ended the first request, or this click would only
  // raise the old dialog.
  table_->toolbar()->click(ObjectTable::itemExportCsv);
  dialogs_.answer(path);
  EXPECT_EQ(pythonCsvRows(path),
            "[[\"Name\", \"Address\"], [\"backup-gw\", \"10.0.1.1\"], [\"edge-gw\", \"10.0.0.1\"]]");
  EXPECT_EQ(table_->errorBar(), nullptr);

  // The directory does not exist, so the file cannot be opened. The bar this brings up stays until
  // the next export succeeds.
  table_->writeCsv(string(dir) + "/missing/hosts.csv");
  EXPECT_NE(table_->errorBar(), nullptr) << "a failure is shown";
  table_->writeCsv(string(path.c_str()));
  EXPECT_EQ(table_->errorBar(), nullptr) << "and goes with the next export";
  // The file goes first, since rmdir() removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir);

  table_->toolbar()->click(ObjectTable::itemPrint);
  EXPECT_EQ(dialogs_.asked.back(), "pdf|Portable Document Format|Hosts");
  // Export and print each keep a request of their own, so both are open when the table goes and
  // two cancels are expected.
  table_->toolbar()->click(ObjectTable::itemExportCsv);
  int cancelledBefore = dialogs_.cancelled;
  table_->pane()->getWindow()->destroy();
  table_ = nullptr;
  settle();
  EXPECT_EQ(dialogs_.cancelled, cancelledBefore + 2) << "the pending export and print go with the table";
}

// A print document with a font of the sampler's and without a server.
class PrintedTable final : public PrintDrawer {
 public:
  // Passes null where a session would go and overrides the two things this document would
  // otherwise have to get elsewhere, its font and the time. The fixed time also keeps the output
  // the same on every run.
  explicit PrintedTable(ScaledFont* font) : PrintDrawer(nullptr, "Hosts", false), font_(font) {}

 protected:
  ref_ptr<ScaledFont> reportFont() override { return font_; }
  uint32_t serverLocalTime() override { return 1773480400; }

 private:
  ref_ptr<ScaledFont> font_;
};

TEST_F(ObjectTableTest, PrintTakesTheRowsAsTheTableShowsThem) {
  ref_ptr<Session> session = new Session;
  make(session);
  table_->addFilter("Kind", memberAccess<&Host::kind>(), getMapEntryEnum(hostKinds), false);
  table_->filterBox(0)->setSelectedId(1);
  table_->applyFilters();
  // The same descending owner order as in the CSV test, which is not the order the hosts were
  // added in. A print that ignored the table's order would put edge-gw first.
  table_->table()->setSortOrder(vector<uint32_t>{3, 0});
  ref_ptr<FontManager> fonts = new FontManager(drawing_testing::samplerFontFiles());
  ref_ptr<PrintedTable> document =
      new PrintedTable(fonts->getScaledFont(fonts->getFace("DejaVu Sans", false, false), 10));
  document->addBlock(table_->printBlock());
  char dir[] = "/tmp/zot-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/hosts.pdf";
  ASSERT_TRUE(document->saveAs(string(path.c_str()), export_format::pdf, document->pageSize()));
  // -layout keeps the text in its place on the page, so a row printed higher up comes earlier in
  // the string. The "-" sends the text to standard output.
  std::string text = drawing_testing::runCommand("pdftotext -layout " + path + " -").output;
  // Removed before the text is checked, so a failing ASSERT below leaves no file behind.
  unlink(path.c_str());
  rmdir(dir);
  size_t backup = text.find("backup-gw"), edge = text.find("edge-gw");
  // Both names must be found before their positions are compared: npos is the largest value, so a
  // missing edge-gw would pass the comparison.
  ASSERT_NE(backup, std::string::npos) << text;
  ASSERT_NE(edge, std::string::npos) << text;
  EXPECT_LT(backup, edge) << "sorted as shown: " << text;
  EXPECT_EQ(text.find("core-sw"), std::string::npos) << "a row the filter hides: " << text;
}

}  // namespace
