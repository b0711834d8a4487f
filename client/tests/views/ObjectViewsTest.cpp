// The object views against the test server: the start-up table's registrations (which class
// stands under which type name, listed or not, which settings windows and the notes window), each
// list view's feature bits against its toolbar buttons, keys, row menu and "Flag" column, the
// link dialog's device choices, the built-in function and the administrator's panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/object/NotesWindows.h"
#include "client/object/ObjectTable.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/tests/views/ViewsFrameTest.h"
#include "client/views/ChartLineView.h"
#include "client/views/ChartViews.h"
#include "client/views/FunctionViews.h"
#include "client/views/LinkViews.h"
#include "client/views/LogListView.h"
#include "client/views/NetworkViews.h"
#include "client/views/NotesViews.h"
#include "client/views/PanelViews.h"
#include "client/views/Registrations.h"
#include "client/views/StatusMarks.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/FlagMarks.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowEvents.h"
#include "platform/WinMenu.h"
#include "support/ClientPeer.h"

namespace objectviewstest {

using clientpeer::ClientPeer;
using namespace listactions;

// The helpers read what the widgets hold, not the list's feature bits, so a test can set the bits
// against the toolbar, columns and menu that came of them.
class ObjectViewsTest : public ViewsFrameTest {
 protected:
  // An id counts as present when its toolbar rectangle is not empty. The ids are tried in rising
  // order, so expected lists must be written rising too, whatever the order on the bar.
  static std::vector<int> buttonsOf(ListPanel* list) {
    std::vector<int> present;
    Toolbar* bar = list->objectTable()->toolbar();
    for (int id = 100; id <= 109; ++id) {
      if (!bar->itemRect(id).isEmpty())
        present.push_back(id);
    }
    return present;
  }
  // Titles come back in the order of the column collection, which lets a test check that "Flag"
  // stands first and not just that it exists.
  static std::vector<std::string> columnsOf(ListPanel* list) {
    std::vector<std::string> titles;
    LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
    // The collection is walked from null, each call taking the object before; null again ends the
    // walk, so an empty collection gives an empty list.
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
      titles.push_back(c->name().c_str());
    return titles;
  }
  // Gets the row menu the way a right click would: an empty popup menu goes out with the table's
  // context menu event and the listeners fill it. Ids come back in menu order, not sorted, so the
  // order is part of what is compared.
  static std::vector<int> rowMenuOf(ListPanel* list, BaseObject* row) {
    ref_ptr<Menu> menu = createPopupMenu();
    TableMenuEvent event(menu, row, 0);
    // The listeners must have added their items by the time this returns, since the menu is read
    // back straight after.
    list->table()->contextMenuEvent()->fire(&event);
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu->getHandle()); ++i) {
      int id = int(itemIdOfCommand(GetMenuItemID(menu->getHandle(), i)));
      // Separators and items with ids outside 100 to 109 drop out here, so further entries in the
      // menu do not disturb the comparison.
      if (id >= 100 && id <= 109)
        ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(ObjectViewsTest, StatusMarksAreSharedImages) {
  // Status 99 has no name of its own and must fall back to "unknown", the same as 0, rather than
  // give no mark.
  struct Case {
    uint32_t status;
    char const* name;
  } const cases[] = {{0, "unknown"},      {1, "up"},       {2, "down"},
                     {3, "acknowledged"}, {4, "unstable"}, {99, "unknown"}};
  for (Case const& c : cases) {
    FlagLetter* letter = serviceStatusFlag(c.status);
    ASSERT_TRUE(letter);
    // Pointers are compared, not contents: a second call has to hand out the same letter. Tests
    // that look for a mark in a list rely on this when they compare letters by address.
    EXPECT_EQ(letter, serviceStatusFlag(c.status)) << "made once";
    IFlagMark* mark = markOf(letter);
    EXPECT_EQ(std::string(mark->getName().c_str()), c.name);
    EXPECT_TRUE(mark->getImage()) << c.name << ": an image mark";
  }
  // No status number in the cases above leads to this mark, so it is asked for by its own enum
  // value.
  EXPECT_EQ(markOf(statusFlag(StatusMark::PartiallyDown))->getName(), "partially down");
  EXPECT_EQ(getBuiltinFlag()->letter(), '*');
  EXPECT_EQ(getBuiltinFlag()->color(), 0u);
}

TEST_F(ObjectViewsTest, StartUpTableRegistersTheViewsOnce) {
  // The function pointer holds a dynamic_cast to the expected class, so a view registered under
  // the wrong type name fails even though a view does open.
  struct Case {
    char const* type;
    bool listed;
    bool (*is)(IPanel*);
  } const cases[] = {
      {"Network", true, [](IPanel* v) { return dynamic_cast<NetworkListView*>(v) != nullptr; }},
      {"Link", true, [](IPanel* v) { return dynamic_cast<LinkListView*>(v) != nullptr; }},
      {"Link Type", false, [](IPanel* v) { return dynamic_cast<LinkTypeListView*>(v) != nullptr; }},
      {"Log Entry", true, [](IPanel* v) { return dynamic_cast<LogListView*>(v) != nullptr; }},
      {"Function", true, [](IPanel* v) { return dynamic_cast<FunctionListView*>(v) != nullptr; }},
      {"Panel", true, [](IPanel* v) { return dynamic_cast<PanelListView*>(v) != nullptr; }},
      {"Data Source", false, [](IPanel* v) { return dynamic_cast<DataSourceListView*>(v) != nullptr; }},
      {"Chart Line", true, [](IPanel* v) { return dynamic_cast<ChartLineView*>(v) != nullptr; }},
      {"Chart", true, [](IPanel* v) { return dynamic_cast<ChartListView*>(v) != nullptr; }},
  };
  // Running the table twice changes nothing.
  registerClientViews();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    ref_ptr<IPanel> view = open(c.type);
    ASSERT_TRUE(view);
    EXPECT_TRUE(c.is(view));
    // Being listed is separate from being openable: "Link Type" and "Data Source" open like the
    // others but must report false here.
    EXPECT_EQ(ViewRegistry::instance()->isListed(c.type), c.listed);
    // Empties the frame's centre before the next type is opened, so the views do not pile up in
    // one frame.
    frame_->setCenter(nullptr);
  }
  // An unregistered name must give an empty result, not a default view.
  EXPECT_FALSE(open("Nothing Of This Name"));
  // These names are not the same set as the views above: "Note" has a settings window but no row
  // there, and "Log Entry" has a view but is not expected to have settings.
  for (char const* type :
       {"Network", "Link", "Link Type", "Function", "Panel", "Note", "Chart", "Chart Line", "Data Source"})
    EXPECT_TRUE(findSettingsWindow(type)) << type;
  // The notes window comes through the shell's opener.
  BaseObject* gw = p.devices->next(nullptr);
  // Stops the test before a null device would be handed to the notes opener.
  ASSERT_TRUE(gw);
  EXPECT_TRUE(openNotesWindow(p.session, p.manager, frame_->getWindow(), gw));
}

TEST_F(ObjectViewsTest, FeatureBitsGiveButtonsKeysRowMenuAndFlagColumn) {
  // The rows show what single bits do. 206 is 204 plus 2, and that bit brings buttons 100, 102 and
  // 103 with Insert, C and V. 238 is 206 plus 32, which brings buttons 104 to 106 with the plus,
  // E, minus and D keys. 76 is 204 without 128 and gives the same results, so that bit shows in
  // none of these columns.
  struct Case {
    char const* type;
    int tab;  // the list's tab in a tabbed view, -1 for a plain list
    uint32_t flags;
    std::vector<int> buttons;
    std::vector<int> keys;
    std::vector<int> rowMenu;  // over an enabled row
    bool flagColumn;
  } const cases[] = {
      {"Log Entry", -1, 0x800, {}, {}, {}, false},
      {"Network", -1, 204, {101, 107, 109}, {VK_DELETE, 'R', 'N'}, {109, 108, 101}, true},
      {"Link", 0, 76, {101, 107, 109}, {VK_DELETE, 'R', 'N'}, {109, 108, 101}, true},
      {"Link",
       1,
       223,
       {100, 101, 102, 103, 107, 109},
       {VK_INSERT, VK_DELETE, 'R', 'C', 'V', 'N'},
       {109, 100, 108, 101},
       true},
      {"Function",
       -1,
       206,
       {100, 101, 102, 103, 107, 109},
       {VK_INSERT, VK_DELETE, 'R', 'C', 'V', 'N'},
       {109, 100, 108, 101},
       true},
      {"Panel",
       -1,
       206,
       {100, 101, 102, 103, 107, 109},
       {VK_INSERT, VK_DELETE, 'R', 'C', 'V', 'N'},
       {109, 100, 108, 101},
       true},
      {"Chart",
       0,
       206,
       {100, 101, 102, 103, 107, 109},
       {VK_INSERT, VK_DELETE, 'R', 'C', 'V', 'N'},
       {109, 100, 108, 101},
       true},
      {"Data Source",
       -1,
       238,
       {100, 101, 102, 103, 104, 105, 106, 107, 109},
       {VK_INSERT, VK_DELETE, 'R', 'C', 'V', VK_ADD, 'E', VK_SUBTRACT, 'D', 'N'},
       {109, 100, 108, 101, 106},
       true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " tab " + std::to_string(c.tab));
    ref_ptr<IPanel> view = open(c.type);
    ASSERT_TRUE(view);
    IPanel* shown = view;
    // The static_cast is not checked, so a case may give a tab number just for a type whose view
    // is a TabbedObjectView; plain lists need -1.
    if (c.tab >= 0)
      shown = static_cast<TabbedObjectView*>(view.get())->child(uint32_t(c.tab));
    // Fails the case if the chosen tab is some other kind of panel, before its flags are read.
    auto* list = dynamic_cast<ListPanel*>(shown);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->featureFlags(), c.flags);
    EXPECT_EQ(buttonsOf(list), c.buttons);
    std::vector<int> keyCodes;
    // The keys are worked out from the bits by a call, not read from a window, so this checks the
    // mapping from bits to keys together with its order.
    for (Key const& k : keys(list->featureFlags(), true))
      keyCodes.push_back(k.virtualKey);
    EXPECT_EQ(keyCodes, c.keys);
    std::vector<std::string> columns = columnsOf(list);
    // The "Flag" column has to be the first one. The empty check comes first because columns[0]
    // may not be read in a list without columns.
    EXPECT_EQ(!columns.empty() && columns[0] == "Flag", c.flagColumn);
    // The row is made by the list's own collection, so it has the class the menu listeners expect.
    // A list without a collection gives null and fails the assertion below instead of crashing.
    ref_ptr<BaseObject> row = list->collection() ? list->collection()->createObject() : nullptr;
    ASSERT_TRUE(row);
    // The row is given an id but never added to the collection. The expected menus count on a new
    // object being enabled: for "Data Source" the menu has 106 but neither 104 nor 105.
    row->setId(1);
    EXPECT_EQ(rowMenuOf(list, row), c.rowMenu);
    frame_->setCenter(nullptr);
  }
}

TEST_F(ObjectViewsTest, NotesListsTakeTheirFlagsFromTheObject) {
  // With noId the list spans the notes of all objects and needs the "Object ID" column to tell
  // them apart; with a real id, as in the next line, that column is left out.
  ref_ptr<NotesListView> all = new NotesListView(p.session, frame_, nullptr, BaseObject::noId);
  ref_ptr<NotesListView> one = new NotesListView(p.session, frame_, nullptr, 1100);
  EXPECT_EQ(all->featureFlags(), 12u);
  // 14 is 12 plus 2, the same bit as in the feature table: it brings buttons 100, 102 and 103,
  // while 101 is there in both lists.
  EXPECT_EQ(one->featureFlags(), 14u);
  EXPECT_EQ(buttonsOf(all), (std::vector<int>{101}));
  EXPECT_EQ(buttonsOf(one), (std::vector<int>{100, 101, 102, 103}));
  EXPECT_EQ(columnsOf(all), (std::vector<std::string>{"Flag", "Object ID", "Time Added", "Note"}));
  EXPECT_EQ(columnsOf(one), (std::vector<std::string>{"Flag", "Time Added", "Note"}));
}

// The link dialog's device filter over a map's elements: a device end names its device, a submap
// end the devices on the submap, either end is allowed; no element, or ends of neither kind,
// offer every device.
TEST_F(ObjectViewsTest, LinkDeviceFilterFollowsTheEndsOfItsMapElement) {
  // The elements live in a local collection, so the filter is tested without waiting for a mirror.
  ref_ptr<LocalEnum<NetworkMapElement>> elements = new LocalEnum<NetworkMapElement>;
  // ASSERT_TRUE needs a function that returns void, which this lambda does. A failure there leaves
  // the lambda, not the test.
  auto element = [&](uint32_t id, uint32_t type, uint32_t itemType, uint32_t item, uint32_t from,
                     uint32_t to) {
    ref_ptr<NetworkMapElement> e = new NetworkMapElement;
    e->setId(id);
    e->type = type;
    e->itemType = itemType;
    e->itemID = item;
    e->linkFrom = from;
    e->linkTo = to;
    ASSERT_TRUE(elements->add(e));
  };
  element(1, 0, 0, 501, BaseObject::noId, BaseObject::noId);  // device 501
  element(2, 0, 0, 502, BaseObject::noId, BaseObject::noId);  // device 502
  element(3, 0, 2, 77, BaseObject::noId, BaseObject::noId);   // submap 77
  element(4, 0, 5, 9, BaseObject::noId, BaseObject::noId);    // some other item
  // From here on type 1 makes the element a link, and its last two arguments are ids of the
  // elements above, not of devices. Element 10 joins elements 1 and 2, which means devices 501 and
  // 502.
  element(10, 1, 0, 0, 1, 2);
  element(11, 1, 0, 0, 1, 3);
  element(12, 1, 0, 0, 4, 4);
  element(13, 1, 0, 0, 4, 2);
  // The second argument fills netMapIDs, the submaps a device lies on, which the filter has to
  // look into when a link ends at a submap.
  auto device = [](uint32_t id, std::vector<uint32_t> maps) {
    ref_ptr<Device> d = new Device;
    d->setId(id);
    for (uint32_t m : maps)
      d->netMapIDs.push_back(m);
    return d;
  };
  // 503 lies on two submaps and must be found through 77 as well; 504 lies on 78 alone and must
  // not turn up in any case below.
  ref_ptr<Device> devices[] = {device(501, {}), device(502, {77}), device(503, {77, 78}), device(504, {78})};
  // Element 11 joins device 501 and submap 77, which holds 502 and 503, so three devices are
  // offered. In 13 one end is element 4, neither device nor submap; it adds nothing, and 502 is
  // left. In 12 both ends are such, and 99 and noId name no element, so there is no filter.
  struct Case {
    uint32_t element;
    std::vector<uint32_t> offered;  // empty: every device, no filter
  } const cases[] = {
      {10, {501, 502}}, {11, {501, 502, 503}}, {12, {}}, {13, {502}}, {99, {}}, {BaseObject::noId, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.element);
    ref_ptr<Link> link = new Link;
    link->netMapElementID = c.element;
    ref_ptr<IObjectFilter> filter = linkDeviceFilter(elements, link);
    // No filter means every device is offered. A filter that matches nothing would be the opposite
    // result, so the two are kept apart here.
    if (c.offered.empty()) {
      EXPECT_FALSE(filter);
      continue;
    }
    ASSERT_TRUE(filter);
    std::vector<uint32_t> offered;
    for (ref_ptr<Device> const& d : devices) {
      if (filter->matches(d))
        offered.push_back(d->getId());
    }
    EXPECT_EQ(offered, c.offered);
  }
}

// The link dialog's interface choices follow the chosen device: its SNMP interfaces are the rows
// polled from its agent and first address, by interface index.
TEST_F(ObjectViewsTest, LinkInterfaceChoicesFollowTheDevice) {
  AMirror* interfaces = p.session->getMirror<SnmpInterface>();
  ASSERT_TRUE(interfaces);
  Config* config = p.session->getConfig();
  ASSERT_TRUE(config);
  // The agent's id is known only once the session has its configuration, so it is spliced into the
  // rows below as text.
  std::string agent = std::to_string(config->agentID);
  // Each string is the rest of a JSON object from the name on. The first two stop where the
  // agent's id belongs; "elsewhere" has the address of "ether1" but a foreign agent, so matching
  // by address alone would wrongly offer it.
  for (char const* row : {R"("ether1", "fields": {"addr": "10.0.0.1", "ifIndex": 3, "agentID": )",
                          R"("ether9", "fields": {"addr": "10.0.0.2", "ifIndex": 9, "agentID": )",
                          R"("elsewhere", "fields": {"addr": "10.0.0.1", "ifIndex": 4, "agentID": 4242)"}) {
    std::string text = row;
    // The blank at the end is the sign that the agent's id must still be added, so it has to stay
    // in the strings above.
    bool ownAgent = text.back() == ' ';
    ASSERT_TRUE(p.peer->control(R"({"op": "add", "object": {"type": "Snmp Interface", "name": )" + text +
                                (ownAgent ? agent : std::string()) + "}}}"));
  }
  // Three rows were added, so waiting for four also takes in at least one row the server had
  // before.
  ASSERT_TRUE(testing_transport::runUntil(
      [interfaces] { return interfaces->isFresh() && interfaces->count() >= 4; }));
  AMirror* links = p.session->getMirror<Link>();
  ASSERT_TRUE(links);
  ASSERT_TRUE(testing_transport::runUntil([links] { return links->isFresh(); }));
  ref_ptr<BaseObject> copy = links->createObject();
  // Any link will do, as its device is replaced next. The copy has to come first, or it would
  // overwrite the masterDevice set below.
  links->copyObject(copy, links->next(nullptr));
  static_cast<Link*>(copy.get())->masterDevice = 1100;
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<LinkSettingsDialog> dialog = new LinkSettingsDialog(nullptr, p.session, links, objects);
  // Gives entries as id and name, as in "3 ether1", where the number is the interface index from
  // the row and not the id of the object on the server.
  auto names = [&] {
    std::vector<std::string> out;
    IEnum* e = dialog->snmpInterfaces();
    for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
      out.push_back(std::to_string(o->getId()) + " " + e->entryName(o).c_str());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"3 ether1"}));
  int resets = 0;
  // The listener counts resets alone: a new device must be told as one reset, not as single rows
  // going and coming. The subscription is held in a local so that it lasts through the calls
  // below.
  ref_ptr<IBase> heard = dialog->snmpInterfaces()->subscribe([&](unsigned kind, BaseObject*) {
    if (kind == enum_change::reset)
      ++resets;
  });
  dialog->retarget(1101);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"9 ether9"}));
  // With a device chosen the router-system list must have a source behind it; what it holds is
  // tested with the mastering types.
  ASSERT_TRUE(dialog->qenInterfaces()->inner());
  dialog->retarget(BaseObject::noId);
  EXPECT_TRUE(names().empty()) << "no device, no interfaces";
  heard = nullptr;
  dialog->close();
}

// On the server: the sample's link from gw to the LAN network offers gw alone, once the map's
// elements are in; a link whose element is missing offers every device.
TEST_F(ObjectViewsTest, LinkDialogOffersTheDevicesAtItsEnds) {
  AMirror* links = p.session->getMirror<Link>();
  ASSERT_TRUE(links);
  ASSERT_TRUE(testing_transport::runUntil([links] { return links->isFresh(); }));
  // Builds a fresh dialog over a copy of link 1400 with another map element, and returns the ids
  // it offers. The checks inside are EXPECT because ASSERT cannot be used in a lambda that returns
  // a value.
  auto offered = [&](uint32_t elementId) {
    ref_ptr<BaseObject> copy = links->createObject();
    links->copyObject(copy, links->find(1400));
    static_cast<Link*>(copy.get())->netMapElementID = elementId;
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<LinkSettingsDialog> dialog = new LinkSettingsDialog(nullptr, p.session, links, objects);
    AMirror* elements = p.session->getMirror<NetworkMapElement>();
    EXPECT_TRUE(testing_transport::runUntil([elements] { return elements->isFresh(); }));
    // The mirror being fresh is not enough: the dialog must also have handled the news before its
    // choices are read.
    platform::pumpUntilIdle();
    std::vector<uint32_t> ids;
    IEnum* choices = dialog->deviceChoices();
    for (BaseObject* o = choices->next(nullptr); o; o = choices->next(o))
      ids.push_back(o->getId());
    dialog->close();
    return ids;
  };
  ASSERT_TRUE(links->find(1400));
  EXPECT_EQ(offered(1323), (std::vector<uint32_t>{1100}));
  // No element has this id, so no filter applies and the number offered equals the number of
  // devices in the mirror.
  EXPECT_EQ(offered(987654).size(), p.devices->count());
}

// "Mastering Type" switches the card under it: a simple link has no "Interface" row, an "snmp"
// link chooses among the device's SNMP interfaces, a "qendrova" link among its router-system
// interfaces; the chosen interface is what the dialog stores.
TEST_F(ObjectViewsTest, LinkMasteringTypeSwitchesTheInterfaceRow) {
  AMirror* interfaces = p.session->getMirror<SnmpInterface>();
  Config* config = p.session->getConfig();
  ASSERT_TRUE(interfaces && config);
  ASSERT_TRUE(p.peer->control(
      R"({"op": "add", "object": {"type": "Snmp Interface", "name": "ether1", "fields": {"addr": "10.0.0.1", )"
      R"("ifIndex": 3, "agentID": )" +
      std::to_string(config->agentID) + "}}}"));
  // Device 1100 gets both kinds of interfaces with ids that do not overlap, 3 from SNMP and 7 and
  // 8 from the router table, so a stored id tells which list it came from.
  ASSERT_TRUE(p.set(1100, R"({"fields": {"qendrova": true}})"));
  ASSERT_TRUE(p.peer->control(R"({"op": "router", "device": 1100, "table": "interfaces", "action": "add", )"
                              R"("rows": [{"id": 7, "name": "qen-eth"}, {"id": 8, "name": "qen-wlan"}]})"));
  ASSERT_TRUE(testing_transport::runUntil([interfaces] { return interfaces->isFresh(); }));
  AMirror* links = p.session->getMirror<Link>();
  ASSERT_TRUE(links && testing_transport::runUntil([links] { return links->isFresh(); }));
  // Looks the row up among those shown at the moment of the call. It gives null when the row is
  // hidden and also when its control is not a combo box, so callers must look again after the type
  // is switched.
  auto interfaceRow = [](ObjectWindow* dialog) -> ComboBox* {
    for (formtyping::ShownRow const& r : formtyping::shownRows(dialog->form())) {
      auto* window = dynamic_cast<Window*>(r.control);
      if (r.name == "Interface" && window)
        return dynamic_cast<ComboBox*>(window->getHandler());
    }
    return nullptr;
  };
  // Reads the texts from the native control, not from the data behind it, and so checks what a
  // user would see.
  auto entries = [](ComboBox* combo) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < combo->rowIds().size(); ++i) {
      char16_t buffer[64] = {};
      // CB_GETLBTEXT takes no buffer length, so names used in these tests must stay below 64
      // characters with the ending null.
      SendMessageW(combo->getWindow()->getHandle(), CB_GETLBTEXT, i, LPARAM(buffer));
      std::u16string text(buffer);
      // Each UTF-16 unit is narrowed to one char, which is right for plain ASCII names alone.
      out.emplace_back(text.begin(), text.end());
    }
    return out;
  };
  // For type 2 the second entry is chosen: 8, not 7, so a dialog that merely stored the first
  // entry would fail.
  struct Case {
    uint32_t type;
    std::vector<std::string> offered;
    uint32_t chosen;
  } const cases[] = {{0, {}, 0}, {1, {"ether1"}, 3}, {2, {"qen-eth", "qen-wlan"}, 8}};
  for (Case const& c : cases) {
    ref_ptr<BaseObject> copy = links->createObject();
    links->copyObject(copy, links->find(1400));
    auto* link = static_cast<Link*>(copy.get());
    link->masterDevice = 1100;
    link->masteringType = c.type;
    // Cleared so that the id found after applying must come from the choice made in the dialog,
    // not from the copied link.
    link->masterInterface = BaseObject::noId;
    ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
    ref_ptr<LinkSettingsDialog> dialog =
        show(new LinkSettingsDialog(nullptr, p.session, links, objects), "Link");
    std::vector<std::string> rows = rowNames(dialog);
    // Exactly one row may be shown. Two would mean that the cards of both interface kinds are
    // visible together.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Interface"), c.type == 0 ? 0 : 1) << c.type;
    ComboBox* combo = interfaceRow(dialog);
    if (c.type == 0) {
      EXPECT_FALSE(combo);
      dialog->close();
      continue;
    }
    ASSERT_TRUE(combo);
    // The entries come in with replies from the server, so the combo box may still be empty when
    // the dialog is shown.
    ASSERT_TRUE(testing_transport::runUntil([&] { return combo->rowIds().size() == c.offered.size(); }))
        << c.type;
    EXPECT_EQ(entries(combo), c.offered);
    // Chosen as the list's own selection is announced.
    combo->setSelectedId(c.chosen);
    // Windows sends CBN_SELENDOK when a user picks an entry, not when a program sets the
    // selection, so the notification is fired by hand.
    WindowEvent chosen(combo->getWindow(), WM_COMMAND, CBN_SELENDOK);
    getWindowEvents()->fire(combo->getWindow(), WM_COMMAND, CBN_SELENDOK, &chosen);
    platform::pumpUntilIdle();
    // Writes the form's values into the dialog's edit object, which is where the chosen id is
    // looked for next.
    ASSERT_TRUE(dialog->form()->apply(true));
    EXPECT_EQ(static_cast<Link*>(dialog->editObject())->masterInterface, c.chosen) << c.type;
    dialog->close();
  }
  // Switching the radio buttons switches the card at once.
  ref_ptr<BaseObject> copy = links->createObject();
  links->copyObject(copy, links->find(1400));
  static_cast<Link*>(copy.get())->masterDevice = 1100;
  static_cast<Link*>(copy.get())->masteringType = 0;
  ref_ptr<ObjectArray> objects = new ObjectArray(copy.get());
  ref_ptr<LinkSettingsDialog> dialog =
      show(new LinkSettingsDialog(nullptr, p.session, links, objects), "Link");
  EXPECT_FALSE(interfaceRow(dialog));
  // The new dialog's interface lists fill as their replies come in: wait for them, not a time.
  auto offers = [&](std::vector<std::string> const& expected) {
    // The combo box is looked up anew in every round because switching changes the card. No combo
    // box yet, or a list still incomplete, just means another round.
    return testing_transport::runUntil([&] {
      ComboBox* combo = interfaceRow(dialog);
      return combo && entries(combo) == expected;
    });
  };
  // The button numbers are the masteringType values: 2 for router interfaces, 1 for SNMP, 0 for
  // none. Going from 2 straight to 1 also checks that the first list does not stay behind.
  clickRadio(dialog, 2);
  EXPECT_TRUE(offers({"qen-eth", "qen-wlan"}));
  clickRadio(dialog, 1);
  EXPECT_TRUE(offers({"ether1"}));
  clickRadio(dialog, 0);
  EXPECT_FALSE(interfaceRow(dialog));
  dialog->close();
}

TEST_F(ObjectViewsTest, DialogsShowWhatTheObjectAllows) {
  // A built-in function: information rows only, its code shown and not editable.
  ref_ptr<Function> builtin = new Function;
  // The function is made here and not taken from the mirror, so the test does not depend on which
  // functions the server has.
  builtin->builtin = true;
  builtin->code = "x * 2";
  AMirror* functions = p.session->getMirror<Function>();
  ASSERT_TRUE(functions);
  ref_ptr<ObjectArray> one = new ObjectArray(builtin.get());
  ref_ptr<FunctionSettingsDialog> fn = new FunctionSettingsDialog(nullptr, p.session, functions, one);
  ASSERT_TRUE(fn->form());
  fn->form()->load();
  // Filling the form must not count as an edit, or closing an untouched dialog would look like a
  // change.
  EXPECT_FALSE(fn->form()->isChanged());
  // Applying must work although no row can be edited, and must leave the code as it was.
  EXPECT_TRUE(fn->form()->apply(true));
  EXPECT_EQ(static_cast<Function*>(fn->editObject())->code, "x * 2");
  fn->close();

  // A panel with an administrator has no "Locked" box; one without has it.
  AMirror* panels = p.session->getMirror<Panel>();
  ASSERT_TRUE(panels);
  // Counts the rows over all groups of the form for a panel with the given administrator.
  // Comparing two counts, rather than naming a number, leaves room for other rows to be added to
  // the dialog.
  auto rows = [&](char const* admin) {
    ref_ptr<Panel> panel = new Panel;
    panel->admin = admin;
    ref_ptr<ObjectArray> objects = new ObjectArray(panel.get());
    ref_ptr<PanelSettingsDialog> dialog = new PanelSettingsDialog(nullptr, p.session, panels, objects);
    size_t views = 0;
    for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups())
      views += g->views().size();
    dialog->close();
    return views;
  };
  EXPECT_EQ(rows("root") + 1, rows(""));

  // The network dialog offers no "Copy", as its list offers no "Add"; the link type dialog does.
  AMirror* networks = p.session->getMirror<Network>();
  AMirror* linkTypes = p.session->getMirror<LinkType>();
  ASSERT_TRUE(networks && linkTypes);
  ref_ptr<ObjectArray> network = new ObjectArray(networks->createObject());
  ref_ptr<NetworkSettingsDialog> nd = new NetworkSettingsDialog(nullptr, p.session, networks, network);
  EXPECT_FALSE(nd->toolbar()->getItem(ObjectWindow::CopyItem));
  // These two items show that the toolbar is filled, so the missing "Copy" is a choice for this
  // type and not an empty bar.
  EXPECT_TRUE(nd->toolbar()->getItem(ObjectWindow::NotesItem));
  EXPECT_TRUE(nd->toolbar()->getItem(ObjectWindow::RemoveItem));
  nd->close();
  ref_ptr<ObjectArray> linkType = new ObjectArray(linkTypes->createObject());
  ref_ptr<LinkTypeSettingsDialog> ld = new LinkTypeSettingsDialog(nullptr, p.session, linkTypes, linkType);
  EXPECT_TRUE(ld->toolbar()->getItem(ObjectWindow::CopyItem));
  ld->close();
}

}  // namespace objectviewstest
