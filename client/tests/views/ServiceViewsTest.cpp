// The service views against the test server: the registrations and the lists' shape, the limited
// list following its device, "Discover" with the server holding and releasing its replies, the row
// commands and their order in the server's journal, the dialog for one, several and new services,
// and the status cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <regex>
#include <string>
#include <vector>

#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/tests/views/ViewsFrameTest.h"
#include "client/views/OutageEnum.h"
#include "client/views/OutagesPanel.h"
#include "client/views/Registrations.h"
#include "client/views/ServiceListPanel.h"
#include "client/views/ServiceViews.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/ClientService.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Label.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/FlagMarks.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/view/CheckView.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"
#include "platform/Clock.h"
#include "platform/WinMenu.h"
#include "platform/headless/Headless.h"
#include "support/ClientPeer.h"

namespace serviceviewstest {

using clientpeer::ClientPeer;
namespace hl = platform::headless;

// The texts of the visible windows under the window, in order: a label's text, else the window's.
std::vector<std::string> visibleTexts(IWindow* top) {
  std::vector<std::string> texts;
  // Held in a std::function because the lambda calls itself for the children of each window.
  std::function<void(IWindow*)> walk = [&](IWindow* w) {
    for (IWindow* c = w->getFirstChild(); c; c = c->getNextSibling()) {
      // A hidden window is skipped together with everything below it, since the walk into its
      // children comes after this test.
      if (!c->isVisible())
        continue;
      // A child need not be a Window, and a label is the handler of its window, not the window
      // itself; both casts may give null, and then the window's own text is taken.
      auto* window = dynamic_cast<Window*>(c);
      auto* label = window ? dynamic_cast<Label*>(window->getHandler()) : nullptr;
      texts.push_back(label ? label->getText().c_str() : c->getText().c_str());
      // Going down after the push puts a window's text before those of its children. Tests that
      // look for the text following a caption rely on this order.
      walk(c);
    }
  };
  walk(top);
  return texts;
}

// Ids of the test server's sample: the first two are used as devices, the third as a service. The
// JSON requests below spell 1100 and 1101 out as digits, so a change here has to be made there
// too.
constexpr uint32_t gw = 1100;
constexpr uint32_t coreSwitch = 1101;
constexpr uint32_t gwPing = 1200;

// Runs the client's service views in a frame against the test server. The tests read the expected
// state from the service mirror and check what was sent through the server's journal, counted from
// the end of SetUp.
class ServiceViewsTest : public ViewsFrameTest {
 protected:
  void SetUp() override {
    startFrame("services", 700, 500);
    // A fatal assertion inside startFrame returns only from startFrame, so SetUp has to ask before
    // it uses the session.
    if (HasFatalFailure())
      return;
    services_ = serviceMirror(p.session);
    ASSERT_TRUE(services_);
    // The tests look up services by id and count them right away, so the mirror must have its
    // content before the first of them runs.
    ASSERT_TRUE(testing_transport::runUntil([this] { return services_->isFresh(); }));
    // commandsSeen_ is still 0 here, so commands() returns the whole journal and its length
    // becomes the baseline. Anything sent before this line stays out of the later results.
    commandsSeen_ = commands().size();
  }
  ref_ptr<ServiceListPanel> list(bool limited) {
    ref_ptr<ServiceListPanel> panel = new ServiceListPanel(p.session, frame_, limited, 0);
    frame_->setCenter(panel);
    // Layout and pumping give the table its size and rows before a test reads counts or clicks at
    // positions worked out from row indexes.
    frame_->getWindow()->layout();
    platform::pumpUntilIdle();
    return panel;
  }
  static std::vector<std::string> columnsOf(ListPanel* list) {
    std::vector<std::string> titles;
    // next(nullptr) gives the first column and next(c) the one after c, so the titles come in the
    // enumeration's order, which the tests compare as well.
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
      titles.push_back(c->name().c_str());
    return titles;
  }
  static std::vector<int> rowMenuOf(ListPanel* list, BaseObject* row) {
    // The menu is never opened: firing the table's event lets the handlers fill this popup, which
    // is then read item by item. A null row stands for a click beside the rows.
    ref_ptr<Menu> menu = createPopupMenu();
    TableMenuEvent event(menu, row, 0);
    list->table()->contextMenuEvent()->fire(&event);
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu->getHandle()); ++i) {
      int id = int(itemIdOfCommand(GetMenuItemID(menu->getHandle(), i)));
      // Only ids from 1000 up are kept; separators and items with lower ids fall out, so a list
      // row gives for example 1001 to 1004.
      if (id >= 1000)
        ids.push_back(id);
    }
    return ids;
  }
  // Selects the rows in this order, the later ones by Ctrl+click as a user does.
  void select(ListPanel* panel, std::vector<uint32_t> const& ids) {
    Table* t = panel->table();
    // The first id is selected directly and the rest are added by clicks, so ids must hold at
    // least one entry.
    t->selectId(ids[0]);
    for (size_t i = 1; i < ids.size(); ++i) {
      TableRow* row = t->findRow(ids[i]);
      // Returns from this helper only, not from the test; the caller therefore checks the number
      // of selected rows itself.
      ASSERT_TRUE(row);
      // A point inside the row in the table window's client coordinates: display index 0 gives y =
      // 24, and each further row adds Table::rowHeight. No scroll offset is counted, so the rows
      // have to be in view in an unscrolled table.
      int y = 17 + row->displayIndex * Table::rowHeight + 7;
      // The headless mouse is moved in screen coordinates, hence the conversion.
      Point at = t->getWindow()->clientToScreen(Point{30, y});
      // Ctrl is held around the whole click so that the row joins the selection instead of
      // replacing it, and is released again before the events are pumped for the next row.
      hl::keyDown(VK_CONTROL);
      hl::moveMouse(at.x, at.y);
      hl::mouseButton(0, true);
      hl::mouseButton(0, false);
      hl::keyUp(VK_CONTROL);
      platform::pumpUntilIdle();
    }
  }
  // One journal entry. In the tests below list 15 goes with discovery and a device's id, list 17
  // with the row commands and a service's id. The comparison lets gtest compare whole vectors,
  // order included.
  struct Command {
    long list;
    long cmd;
    long id;
    bool operator==(Command const& o) const { return list == o.list && cmd == o.cmd && id == o.id; }
  };
  // The object commands the server journalled since the test began.
  std::vector<Command> commands() {
    // Settling comes first: commands the client has just sent could still be on their way and
    // would be absent from the answer.
    EXPECT_TRUE(p.settle());
    // Asks for the entire journal each time; the part from before the test is cut off below, not
    // by the server.
    std::string answer = p.peer->controlAnswer(R"({"op": "object_commands", "since": 0})");
    std::vector<Command> out;
    // Matches the fields in exactly this order and spacing, such as "list": 17, "cmd": 4, "id":
    // 1200. An answer written differently would give no entries instead of an error.
    static std::regex const entry(R"re("list": (\d+), "cmd": (\d+), "id": (\d+))re");
    for (std::sregex_iterator it(answer.begin(), answer.end(), entry), end; it != end; ++it)
      out.push_back({std::stol((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])});
    // With 2 entries seen in SetUp and 5 in the journal, the last 3 remain. The test guards the
    // erase, whose end would lie beyond the vector if the journal were shorter than the baseline.
    if (commandsSeen_ <= out.size())
      out.erase(out.begin(), out.begin() + long(commandsSeen_));
    return out;
  }
  // Dialogs get copies so that a test can change fields beforehand without touching the mirror's
  // own objects. An id the mirror lacks leaves a newly created object in its place, so the array
  // has one entry per id, in the order of the ids.
  ref_ptr<ObjectArray> copies(std::vector<uint32_t> const& ids) {
    ref_ptr<ObjectArray> objects = new ObjectArray;
    for (uint32_t id : ids) {
      ref_ptr<BaseObject> copy = services_->createObject();
      if (BaseObject* found = services_->find(id))
        services_->copyObject(copy, found);
      objects->append(copy);
    }
    return objects;
  }
  // Gives null for an id the mirror does not hold. The pointer is to the mirror's own object, so
  // the tests call this anew in each wait to see the current values.
  Service* mirrored(uint32_t id) { return dynamic_cast<Service*>(services_->find(id)); }

  // A plain pointer to the session's service mirror, set in SetUp; the fixture does not release
  // it.
  AMirror* services_ = nullptr;
  // Length of the journal at the end of SetUp; commands() drops that many entries from the front.
  size_t commandsSeen_ = 0;
};

TEST_F(ServiceViewsTest, RegistrationsTabsColumnsMenuAndMarks) {
  ref_ptr<ObjectList> collection = new ObjectList;
  // The registry is given only this collection, so its type is what leads to the service view.
  collection->type = "Service";
  ref_ptr<IPanel> view = ViewRegistry::instance()->createView(p.session, frame_, collection);
  auto* tabbed = dynamic_cast<ServiceListView*>(view.get());
  ASSERT_TRUE(tabbed);
  EXPECT_TRUE(ViewRegistry::instance()->isListed("Service"));
  ASSERT_EQ(tabbed->childCount(), 2u);
  ASSERT_TRUE(tabbed->services());
  ASSERT_TRUE(tabbed->outages());
  EXPECT_FALSE(tabbed->services()->isLimited());
  EXPECT_TRUE(findSettingsWindow("Service"));
  EXPECT_TRUE(findSettingsWindow("Notification"));

  ref_ptr<ServiceListPanel> all = list(false);
  // The whole mask is compared, so a single feature switched on or off changes the number.
  EXPECT_EQ(all->featureFlags(), 238u);
  EXPECT_EQ(all->getTitle(), "Services");
  // The list of all services has a "Device" column; the limited one further down lacks it, as its
  // rows share one device.
  EXPECT_EQ(columnsOf(all), (std::vector<std::string>{"Flag", "Device", "Type", "Problem", "Notes"}));
  // An empty rectangle means that the item takes no room on the toolbar: "Discover" works on the
  // list's device, which this list does not have.
  EXPECT_EQ(all->objectTable()->toolbar()->itemRect(ServiceListPanel::discoverItem).isEmpty(), true);
  EXPECT_EQ(rowMenuOf(all, mirrored(gwPing)), (std::vector<int>{1001, 1002, 1003, 1004}));
  // Without a row under the pointer none of the service commands may be offered.
  EXPECT_TRUE(rowMenuOf(all, nullptr).empty());
  ref_ptr<ServiceListPanel> limited = list(true);
  EXPECT_EQ(columnsOf(limited), (std::vector<std::string>{"Flag", "Type", "Problem", "Notes"}));
  ToolbarItem const* discover = limited->objectTable()->toolbar()->getItem(ServiceListPanel::discoverItem);
  ASSERT_TRUE(discover);
  EXPECT_EQ(discover->text, "Discover");

  // The status mark first, then the base's; a status of no known value has none.
  struct Case {
    uint32_t status;
    bool enabled;
    std::vector<std::string> marks;
  } const cases[] = {
      {0, true, {"unknown"}},  {1, true, {"up"}}, {2, true, {"down"}},    {3, true, {"acknowledged"}},
      {4, true, {"unstable"}}, {5, true, {}},     {0xFFFFFFFF, true, {}}, {2, false, {"down", "disabled"}},
  };
  // The objects are made on their own, with no mirror or server, so the marks can depend only on
  // the two fields set here. Status 2 on a disabled service gives "down" and then "disabled".
  for (Case const& c : cases) {
    SCOPED_TRACE(c.status);
    ref_ptr<ClientService> s = new ClientService;
    s->status = c.status;
    s->enabled = c.enabled;
    vector<FlagLetter*> marks;
    s->getFlagMarks(marks);
    std::vector<std::string> names;
    // The disabled letter is recognised by its address; the others are named through markOf, which
    // must not be asked about that letter here.
    for (FlagLetter* m : marks)
      names.push_back(m == disabledFlagLetter() ? "disabled" : markOf(m)->getName().c_str());
    EXPECT_EQ(names, c.marks);
  }
}

// The service view's "Outages" tab shows every outage: its "Remove Resolved" names no scope (-1),
// not the id 0.
TEST_F(ServiceViewsTest, AllOutagesTabRemovesWithoutAScope) {
  ref_ptr<ObjectList> collection = new ObjectList;
  collection->type = "Service";
  ref_ptr<IPanel> view = ViewRegistry::instance()->createView(p.session, frame_, collection);
  auto* tabbed = dynamic_cast<ServiceListView*>(view.get());
  ASSERT_TRUE(tabbed && tabbed->outages());
  // Called directly, without the toolbar, since the test is about the scope that goes out with the
  // request.
  tabbed->outages()->removeResolved();
  // The request leaves asynchronously, so the traffic is polled. A scope of -1 appears there as
  // the unsigned 0xffffffff; if it never does, the start of the traffic is printed.
  EXPECT_TRUE(testing_transport::runUntil([&] {
    std::string traffic = p.peer->controlAnswer(R"({"op": "traffic"})");
    return traffic.find("zorv::1543=0xffffffff") != std::string::npos;
  })) << p.peer->controlAnswer(R"({"op": "traffic"})").substr(0, 4000);
}

TEST_F(ServiceViewsTest, LimitedListShowsItsDeviceOnlyAndPresetsNewServices) {
  ref_ptr<ServiceListPanel> panel = list(true);
  EXPECT_EQ(panel->device(), BaseObject::noId);
  EXPECT_EQ(panel->table()->displayedCount(), 0) << "no device, no services";
  // The expected number is counted from the mirror, independently of the panel's own filter; the
  // comparison adds 1 or 0 per service.
  auto ofDevice = [&](uint32_t device) {
    int n = 0;
    for (BaseObject* o = services_->next(nullptr); o; o = services_->next(o))
      n += static_cast<Service*>(o)->deviceID == device;
    return n;
  };
  // The last id is meant for a device without services; its expected count comes from the mirror
  // like the others.
  for (uint32_t device : {gw, coreSwitch, 424242u}) {
    SCOPED_TRACE(device);
    panel->setDevice(device);
    platform::pumpUntilIdle();
    EXPECT_EQ(panel->table()->displayedCount(), ofDevice(device));
  }
  // Keeps the loop above from passing merely because each count was 0.
  ASSERT_GT(ofDevice(gw), 0);
  // The rows follow the list: a service added to the device, moved away and back, removed.
  panel->setDevice(gw);
  // The mirror's change reaches the table through queued events, so they are pumped on each try
  // before the rows are counted.
  auto shows = [&](int rows) {
    return testing_transport::runUntil([&] {
      platform::pumpUntilIdle();
      return panel->table()->displayedCount() == rows;
    });
  };
  int before = ofDevice(gw);
  ASSERT_TRUE(shows(before));
  std::string added = p.peer->controlAnswer(
      R"({"op": "add", "object": {"type": "Service", "name": "extra", "fields": {"deviceID": 1100}}})");
  // The new id is needed for the moves below. The searched text is 6 characters long, and stoul
  // reads the digits after it up to the first other character.
  uint32_t extra = uint32_t(std::stoul(added.substr(added.find("\"id\": ") + 6)));
  EXPECT_TRUE(shows(before + 1));
  // The service still exists but now belongs to coreSwitch, so the row has to go because of a
  // changed field, not a removal.
  ASSERT_TRUE(p.set(extra, R"({"fields": {"deviceID": 1101}})"));
  EXPECT_TRUE(shows(before));
  ASSERT_TRUE(p.set(extra, R"({"fields": {"deviceID": 1100}})"));
  EXPECT_TRUE(shows(before + 1));
  ASSERT_TRUE(p.peer->control(R"({"op": "remove", "id": )" + std::to_string(extra) + "}"));
  EXPECT_TRUE(shows(before));
  // With the "Status" filter on, a change of device keeps it (gw gets a service that is down).
  ASSERT_TRUE(p.peer->control(
      R"({"op": "add", "object": {"type": "Service", "name": "down", "fields": {"deviceID": 1100, "status": 2}}})"));
  EXPECT_TRUE(shows(before + 1));
  // The same count as ofDevice, with the "Status" filter's condition added. The && binds before
  // the +=, so each service adds 1 or 0.
  auto upOf = [&](uint32_t device) {
    int n = 0;
    for (BaseObject* o = services_->next(nullptr); o; o = services_->next(o)) {
      auto* s = static_cast<Service*>(o);
      n += s->deviceID == device && s->status == 1;
    }
    return n;
  };
  // The choice with id 1 stands for status 1, which upOf counts.
  panel->objectTable()->filterBox(0)->setSelectedId(1);
  panel->objectTable()->applyFilters();
  // The list stands at gw, so starting with coreSwitch makes both steps real changes of device.
  for (uint32_t device : {coreSwitch, gw}) {
    SCOPED_TRACE(device);
    panel->setDevice(device);
    EXPECT_TRUE(shows(upOf(device)));
  }
  // These two checks give the filter something to do: gw has services that pass it and, through
  // the one added as down, at least one that does not.
  EXPECT_GT(upOf(gw), 0);
  EXPECT_LT(upOf(gw), ofDevice(gw));
  // "Add": the new service's device is the list's, shown read-only; its probe is a choice.
  panel->setDevice(gw);
  ref_ptr<ObjectArray> fresh = new ObjectArray(services_->createObject());
  ref_ptr<IBase> window = panel->createWindow(fresh);
  auto* dialog = dynamic_cast<ServiceSettingsDialog*>(window.get());
  ASSERT_TRUE(dialog);
  // The device was not set on the new object by the test; it can only come from the list.
  EXPECT_EQ(static_cast<Service*>(dialog->editObject())->deviceID, gw);
  vector<ref_ptr<IView>> const& general = dialog->form()->viewGroups()[0]->views();
  ASSERT_GE(general.size(), 2u);
  // A view that offers no IChoiceView is one the user cannot choose in; this is how the tests tell
  // a read-only row from a choice.
  EXPECT_FALSE(general[0]->getInterface(IChoiceView::id)) << "Device read-only";
  EXPECT_TRUE(general[1]->getInterface(IChoiceView::id)) << "Probe a choice";
  dialog->close();
  // An unlimited list leaves the device to the dialog.
  ref_ptr<ServiceListPanel> all = list(false);
  all->setDevice(gw);
  // An unlimited list ignores setDevice, so a service created from it has no device yet and the
  // dialog has to offer the choice.
  EXPECT_EQ(all->device(), BaseObject::noId);
  ref_ptr<IBase> open = all->createWindow(new ObjectArray(services_->createObject()));
  auto* free = dynamic_cast<ServiceSettingsDialog*>(open.get());
  ASSERT_TRUE(free);
  EXPECT_EQ(static_cast<Service*>(free->editObject())->deviceID, BaseObject::noId);
  EXPECT_TRUE(free->form()->viewGroups()[0]->views()[0]->getInterface(IChoiceView::id));
  free->close();
}

TEST_F(ServiceViewsTest, DiscoverStartsAndStopsWithTheServerHoldingItsReplies) {
  ASSERT_TRUE(p.peer->control(R"({"op": "discover", "device": 1100, "probes": ["@ssh"], "discover_ms": 0})"));
  ref_ptr<ServiceListPanel> panel = list(true);
  Toolbar* bar = panel->objectTable()->toolbar();
  auto text = [&] { return std::string(bar->getItem(ServiceListPanel::discoverItem)->text.c_str()); };
  // Without a device nothing is sent.
  panel->onDiscover();
  EXPECT_FALSE(panel->isDiscovering());
  EXPECT_TRUE(commands().empty());

  panel->setDevice(gw);
  // Taken before the click, as the discovery adds its service at once with a delay of 0.
  uint32_t before = services_->count();
  // The hold must be in place before the click; otherwise the reply could arrive before the
  // "Cancel" state is checked. It names command 1 on list 15, the same pair the journal shows for
  // a start.
  ASSERT_TRUE(p.peer->control(R"({"op": "hold", "cmd": 1, "path": [103, 15]})"));
  bar->click(ServiceListPanel::discoverItem);
  EXPECT_TRUE(panel->isDiscovering());
  EXPECT_EQ(text(), "Cancel");
  // The new service arrives as a notification while the reply is held.
  ASSERT_TRUE(testing_transport::runUntil([&] { return services_->count() == before + 1; }));
  platform::pumpUntilIdle();
  // The new service alone must not end the discovery on screen; only the reply does, which the
  // release below lets through.
  EXPECT_EQ(text(), "Cancel");
  ASSERT_TRUE(p.peer->control(R"({"op": "release"})"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return !panel->isDiscovering(); }));
  EXPECT_EQ(text(), "Discover");

  // Twice before the first reply: the second press stops; the first reply sets the text back.
  ASSERT_TRUE(p.peer->control(R"({"op": "discover", "discover_ms": 600000})"));
  bar->click(ServiceListPanel::discoverItem);
  bar->click(ServiceListPanel::discoverItem);
  ASSERT_TRUE(testing_transport::runUntil([&] { return !panel->isDiscovering(); }));
  EXPECT_EQ(text(), "Discover");
  // The journal covers the whole test: the first discovery, then the start and the stop of the
  // second. The press without a device left nothing in it.
  EXPECT_EQ(commands(), (std::vector<Command>{{15, 1, gw}, {15, 1, gw}, {15, 2, gw}}));
  EXPECT_EQ(services_->count(), before + 1) << "a stopped discovery adds nothing";

  // A reply that comes after the list went is dropped (ASan sees any use of the list).
  ASSERT_TRUE(p.peer->control(R"({"op": "discover", "discover_ms": 0})"));
  ASSERT_TRUE(p.peer->control(R"({"op": "hold", "cmd": 1, "path": [103, 15]})"));
  panel->onDiscover();
  // Waits until the server really holds the reply; without this the list could go before there was
  // a reply to come late.
  ASSERT_TRUE(p.peer->runUntilServerLogged("held reply"));
  // The frame and the test each hold a reference, so both are dropped. From here on neither bar
  // nor text() may be used, as the toolbar belongs to the list.
  frame_->setCenter(nullptr);
  panel = nullptr;
  platform::pumpUntilIdle();
  ASSERT_TRUE(p.peer->control(R"({"op": "release"})"));
  // Gives the released reply time to arrive and be handled while the session is still there.
  EXPECT_TRUE(p.settle());
}

TEST_F(ServiceViewsTest, RowCommandsGoFromTheLastSelectedToTheFirst) {
  // The service starts as down so that acknowledging has a visible effect; the wait makes sure
  // that the list is built on that status.
  ASSERT_TRUE(p.set(gwPing, R"({"fields": {"status": 2}})"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return mirrored(gwPing)->status == 2; }));
  ref_ptr<ServiceListPanel> panel = list(false);
  std::vector<uint32_t> chosen;
  for (BaseObject* o = services_->next(nullptr); o && chosen.size() < 3; o = services_->next(o))
    chosen.push_back(o->getId());
  ASSERT_EQ(chosen.size(), 3u);
  // The cases follow gwPing's status, so it has to be among the chosen. The check for 3 selected
  // ids below also requires that the ids differ.
  if (chosen[0] != gwPing)
    chosen[0] = gwPing;
  select(panel, chosen);
  vector<uint32_t> selected;
  // The table's own order of the selection is read back and used for the expectation, so the test
  // does not assume that it equals the order of the clicks.
  panel->table()->getSelectedIds(selected);
  ASSERT_EQ(selected.size(), 3u);
  struct Case {
    unsigned item;
    long command;
    uint32_t status;  // gw's ping afterwards
  } const cases[] = {{ServiceListPanel::ackItem, 4, 3},
                     {ServiceListPanel::unackItem, 5, 2},
                     {ServiceListPanel::reprobeItem, 3, 2}};
  // The order of the cases matters: acknowledging turns status 2 into 3, taking it back restores
  // 2, and probing again leaves 2.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.command);
    // commands() returns everything since SetUp, so the length before the event marks where this
    // case's entries begin.
    size_t seen = commands().size();
    // The event names gwPing alone, yet the command is expected for the whole selection.
    MenuEvent choice(c.item, 0, int(gwPing));
    panel->table()->menuCommandEvent()->fire(&choice);
    std::vector<Command> sent = commands();
    sent.erase(sent.begin(), sent.begin() + long(seen));
    std::vector<Command> expected;
    // Counts down without letting the unsigned index wrap: 3 selected rows give 2, 1, 0. The
    // server must see the commands in this reversed order.
    for (size_t i = selected.size(); i-- > 0;)
      expected.push_back({17, c.command, long(selected[i])});
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(testing_transport::runUntil([&] { return mirrored(gwPing)->status == c.status; }));
  }
  // The dialog of one service sends for it alone.
  ref_ptr<ServiceSettingsDialog> dialog =
      new ServiceSettingsDialog(nullptr, p.session, services_, copies({gwPing}));
  size_t seen = commands().size();
  dialog->toolbar()->click(ServiceSettingsDialog::ackItem);
  dialog->toolbar()->click(ServiceSettingsDialog::unackItem);
  dialog->toolbar()->click(ServiceSettingsDialog::reprobeItem);
  std::vector<Command> sent = commands();
  sent.erase(sent.begin(), sent.begin() + long(seen));
  // The list behind still has three rows selected; only the dialog's own service may appear here.
  EXPECT_EQ(sent, (std::vector<Command>{{17, 4, gwPing}, {17, 5, gwPing}, {17, 3, gwPing}}));
  dialog->close();
}

// "Probe Settings" opens the probe of the service under the menu through the opener; a service
// whose probe is gone, or an unknown service, opens nothing.
TEST_F(ServiceViewsTest, ProbeSettingsOpenThroughTheOpener) {
  // Nothing below names the opener, but it must exist before the menu command is fired, and this
  // reference keeps it until the end of the test.
  ref_ptr<Opener> opener = new Opener(p.session, p.manager);
  std::vector<uint32_t> opened;
  // Replaces the window for probes by a factory that only notes the id and creates no window. It
  // holds a reference to the local vector, so it must be unregistered before the test ends.
  registerSettingsWindow("Probe", [&opened](IWindow*, Session*, IBase*, ObjectArray* objects) {
    opened.push_back(objects->at(0)->getId());
    return ref_ptr<IBase>();
  });
  ref_ptr<ServiceListPanel> panel = list(false);
  uint32_t probe = mirrored(gwPing)->probeID;
  ASSERT_NE(probe, BaseObject::noId);
  MenuEvent choice(ServiceListPanel::probeSettingsItem, 0, int(gwPing));
  panel->table()->menuCommandEvent()->fire(&choice);
  // Opening is not immediate, so the test waits for the factory's call.
  ASSERT_TRUE(testing_transport::runUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened, (std::vector<uint32_t>{probe}));
  ASSERT_TRUE(p.set(gwPing, R"({"fields": {"probeID": 777777}})"));
  // The command must meet the changed probe id; fired earlier, it could still open the old probe
  // and add a second entry.
  ASSERT_TRUE(testing_transport::runUntil([&] { return mirrored(gwPing)->probeID == 777777; }));
  panel->table()->menuCommandEvent()->fire(&choice);
  panel->openProbeSettings(987654);
  // Nothing can be waited for when nothing should open, so requests and events are run to their
  // end before the count is checked.
  EXPECT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_EQ(opened.size(), 1u);
  // An empty factory takes the place of the one above, whose captured vector ends with this test.
  registerSettingsWindow("Probe", SettingsWindowFactory());
}

TEST_F(ServiceViewsTest, DialogForOneAndForSeveralServices) {
  struct Case {
    std::vector<uint32_t> ids;
    bool commands;
    bool statusColumn;
    std::vector<std::string> pages;
  } const cases[] = {
      {{gwPing}, true, true, {"General", "Notifications", "Outages", "History"}},
      {{gwPing, 1201}, false, false, {"General", "Notifications", "History"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.ids.size());
    // copies() would put a blank object in place of an unknown id, so the sample's service is
    // checked first.
    ASSERT_TRUE(mirrored(c.ids.back()));
    ref_ptr<ServiceSettingsDialog> dialog =
        new ServiceSettingsDialog(nullptr, p.session, services_, copies(c.ids));
    for (int item : {1001, 1002, 1003})
      EXPECT_EQ(dialog->toolbar()->getItem(item) != nullptr, c.commands) << item;
    EXPECT_EQ(dialog->statusCards() != nullptr, c.statusColumn);
    EXPECT_EQ(dialog->outages() != nullptr, c.commands);
    if (dialog->outages()) {
      // The tab must be limited to this service by both its mode and its id.
      EXPECT_EQ(dialog->outages()->outages()->mode(), uint32_t(OutagesOfService));
      EXPECT_EQ(dialog->outages()->outages()->id(), gwPing);
    }
    TabbedPane* tabs = dialog->form()->getTabbedPane();
    ASSERT_TRUE(tabs);
    // One service gives 4 tabs; several give 3, as "Outages" belongs to a single service.
    EXPECT_EQ(size_t(tabs->getTabCount()), c.pages.size());
    if (c.ids.size() == 1) {
      vector<ref_ptr<IView>> const& general = dialog->form()->viewGroups()[0]->views();
      EXPECT_FALSE(general[0]->getInterface(IChoiceView::id)) << "an existing service's device";
      EXPECT_FALSE(general[1]->getInterface(IChoiceView::id)) << "an existing service's probe";
    }
    dialog->close();
  }
}

// Several services at once: a row the user touched goes to every service, the others keep each
// service's own value.
TEST_F(ServiceViewsTest, MultiEditWritesOnlyTouchedRows) {
  // The two services start with different values in both fields, so a field written to both by
  // mistake would show in the port, and the one meant for both in "enabled".
  ASSERT_TRUE(p.set(gwPing, R"({"fields": {"enabled": true, "probePort": 7}})"));
  ASSERT_TRUE(p.set(1201, R"({"fields": {"enabled": false, "probePort": 9}})"));
  // The dialog works on copies from the mirror, so both changes must have arrived there first.
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return mirrored(1201)->probePort == 9 && mirrored(gwPing)->probePort == 7; }));
  ref_ptr<ServiceSettingsDialog> dialog =
      new ServiceSettingsDialog(nullptr, p.session, services_, copies({gwPing, 1201}));
  // Puts the dialog on screen; the clicks below need a real window with a position.
  p.manager->add(dialog, "Service", gwPing, nullptr);
  platform::pumpUntilIdle();
  // With several services the second row is "enabled"; with one it is the probe, as the test
  // before this one shows.
  auto* enabled = dynamic_cast<CheckView*>(dialog->form()->viewGroups()[0]->views()[1].get());
  ASSERT_TRUE(enabled && enabled->getBox());
  // Clicks in the middle of the box twice, with real mouse events so that the row counts as
  // touched. The services disagree at first, so the state after two clicks is read from the box
  // below, not assumed.
  for (int i = 0; i < 2; ++i) {
    IWindow* box = enabled->getBox()->getWindow();
    Rect r = box->getClientRect();
    Point at = box->clientToScreen(Point{r.width() / 2, r.height() / 2});
    hl::moveMouse(at.x, at.y);
    hl::mouseButton(0, true);
    platform::pumpUntilIdle();
    hl::mouseButton(0, false);
    platform::pumpUntilIdle();
  }
  bool shown = enabled->getBox()->isChecked();
  // The mark comes right before "Apply", so that edits() counts only what the click sends: one
  // edit for each service.
  p.mark();
  dialog->toolbar()->click(ObjectWindow::ApplyItem);
  ASSERT_TRUE(testing_transport::runUntil([&] { return p.edits().size() == 2u; }));
  EXPECT_TRUE(p.settle());
  std::string want = shown ? "true" : "false";
  EXPECT_EQ(p.field(gwPing, "enabled", "true"), want);
  EXPECT_EQ(p.field(1201, "enabled", "true"), want);
  // The port was not touched, so each service must still have its own: 7 here, 9 for the other.
  EXPECT_EQ(p.field(gwPing, "probePort", "0"), "7");
  EXPECT_EQ(p.field(1201, "probePort", "0"), "9");
  dialog->close();
}

// The status card follows the status; the ages are counted on the server's clock, which the
// virtual clock drives.
TEST_F(ServiceViewsTest, StatusCardsFollowTheStatus) {
  // Time stands still unless the test advances it, so the dialog and the expectation below work
  // out the ages from the same second. It starts at the current tick, which avoids a jump.
  platform::ScopedVirtualClock clock(platform::tickUs());
  struct Case {
    uint32_t status;
    bool shown;
  } const cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {7, false}, {0xFFFFFFFF, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.status);
    ref_ptr<ObjectArray> objects = copies({gwPing});
    auto* s = static_cast<ClientService*>(objects->at(0));
    // The fields are set on the copy before the dialog is built, since the card is checked right
    // after construction.
    s->status = c.status;
    s->timeSinceChanged = 1000000;
    s->timePrevUp = 999000;
    s->timePrevDown = 998000;
    ref_ptr<ServiceSettingsDialog> dialog = new ServiceSettingsDialog(nullptr, p.session, services_, objects);
    FormSection* cards = dialog->statusCards();
    ASSERT_TRUE(cards);
    // Statuses 0 to 4 have a card each; 7 and 0xFFFFFFFF are unknown and must leave the section
    // without a current case.
    EXPECT_EQ(cards->currentCase() != nullptr, c.shown);
    if (c.shown && cards->currentCase()) {
      EXPECT_EQ(cards->currentCase()->value, c.status);
      EXPECT_EQ(cards->currentCase()->group->views().size(), 2u);
    }
    // The expected ages come from recomputeTimes on a separate object with the same inputs, so
    // this checks that the dialog passes on the right fields and the server's time, not the
    // formula itself.
    ClientService expected;
    expected.status = c.status;
    expected.timeSinceChanged = 1000000;
    expected.timePrevUp = 999000;
    expected.timePrevDown = 998000;
    uint32_t now = p.session->getConfig()->getServerTime();
    expected.recomputeTimes(now);
    EXPECT_EQ(dialog->timeUp(), expected.timeUp);
    EXPECT_EQ(dialog->timeDown(), expected.timeDown);
    // Stored as loaded: the status is shown, never written.
    EXPECT_TRUE(dialog->form()->apply(true));
    EXPECT_EQ(static_cast<Service*>(dialog->editObject())->status, c.status);
    dialog->close();
  }
  // The server's clock moves with the virtual one.
  uint32_t before = p.session->getConfig()->getServerTime();
  // 5000 ms on the virtual clock are 5 seconds on the server's, which counts in whole seconds.
  clock->advanceMs(5000);
  EXPECT_EQ(p.session->getConfig()->getServerTime(), before + 5);
}

// Times of 0 ("never": the sample's services hold none) show empty, not as the first second of
// 1970.
TEST_F(ServiceViewsTest, TimesNeverReachedShowEmpty) {
  ref_ptr<ServiceSettingsDialog> dialog =
      new ServiceSettingsDialog(nullptr, p.session, services_, copies({gwPing}));
  p.manager->add(static_cast<IBase*>(dialog.get()), "Service", gwPing, nullptr);
  platform::pumpUntilIdle();
  // The rest of the test means nothing if the sample ever gets a real time here.
  ASSERT_EQ(mirrored(gwPing)->timeLastDown, 0u);
  std::vector<std::string> texts = visibleTexts(dialog->topWindow()->getWindow());
  // Finding the caption proves that the row is visible; otherwise the search for "1970" could pass
  // on a page that shows no times.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Time Last Down:"), texts.end());
  for (std::string const& text : texts)
    EXPECT_EQ(text.find("1970"), std::string::npos) << text;
  dialog->close();
}

// A service up since it was first seen has no previous up time (0): its "Time Up" counted from
// 0 was the time since 1970 ("20804d ..."); it shows empty, as does "Time Down" of a service never
// down. A known age still shows.
TEST_F(ServiceViewsTest, AgesCountedFromNeverShowEmpty) {
  struct Case {
    uint32_t status;
    uint32_t prevUp, prevDown;
    char const* up;
    char const* down;
  } const cases[] = {
      {1, 0, 0, "", ""},
      {2, 0, 0, "", ""},
      {1, 1, 0, "00:00:59", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.status);
    ref_ptr<ObjectArray> objects = copies({gwPing});
    auto* s = static_cast<ClientService*>(objects->at(0));
    s->status = c.status;
    // In the last case the service was up before at 1 and changed at 60, so the age is 60 - 1 = 59
    // seconds, shown as 00:00:59. The 0 in the other cases means never.
    s->timeSinceChanged = 60;
    s->timePrevUp = c.prevUp;
    s->timePrevDown = c.prevDown;
    ref_ptr<ServiceSettingsDialog> dialog = new ServiceSettingsDialog(nullptr, p.session, services_, objects);
    p.manager->add(static_cast<IBase*>(dialog.get()), "Service", gwPing, nullptr);
    platform::pumpUntilIdle();
    std::vector<std::string> texts = visibleTexts(dialog->topWindow()->getWindow());
    // Takes the text right after the caption, which works because visibleTexts lists the value
    // next. A missing or last caption gives "(none)", so it cannot pass for an empty value.
    auto after = [&](char const* caption) {
      auto at = std::find(texts.begin(), texts.end(), caption);
      return at == texts.end() || at + 1 == texts.end() ? std::string("(none)") : *(at + 1);
    };
    // Only the row that goes with the status is checked: "Time Up" for an up service, "Time Down"
    // for the others.
    if (c.status == 1)
      EXPECT_EQ(after("Time Up:"), c.up);
    else
      EXPECT_EQ(after("Time Down:"), c.down);
    // An age counted from 0 would run to days, written with "d ". The search covers all visible
    // texts, so a new caption containing these two characters would fail here as well.
    for (std::string const& text : texts)
      EXPECT_EQ(text.find("d "), std::string::npos) << text;
    dialog->close();
    // Lets the closed dialog go before the next case adds one for the same service.
    platform::pumpUntilIdle();
  }
}

}  // namespace serviceviewstest
