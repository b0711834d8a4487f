// The table of contents against the test server: its rows, parents and icons; showing a
// collection by click, activation or drag as the contents pane behaviour says at each event;
// "Undo" and "Redo" through whole histories and single notifications, pressed against the
// server; "Settings" opening one "config" window; and the server settings dialog's pages and
// ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/field/ExpressionField.h"
#include "client/object/ObjectTable.h"
#include "client/panel/AllObjects.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/ContentsEnum.h"
#include "client/views/ImageChoiceEnum.h"
#include "client/views/Registrations.h"
#include "client/views/ServerSettingsDialog.h"
#include "client/views/TypePanel.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Config.h"
#include "gui/control/Control.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/Icon.h"
#include "gui/form/Form.h"
#include "gui/layout/TabbedPane.h"
#include "gui/table/Table.h"
#include "gui/table/TableEvents.h"
#include "gui/value/ValueControl.h"
#include "gui/view/EditView.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/Field.h"
#include "gui/view/IView.h"
#include "gui/view/MultiView.h"
#include "gui/view/ViewGroup.h"
#include "gui/window/Focus.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/WinMenu.h"
#include "support/ClientPeer.h"

namespace typepaneltest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

// Ids of two objects in the test server's sample: the configuration that the "Settings" tests open
// and change, and the device whose renames fill the undo history. The device is called "gw" until
// the first rename.
constexpr uint32_t configId = 1000;
constexpr uint32_t deviceId = 1100;

// Keeps the object id of each request in the order of arrival. The cast to ShowRequest is
// unchecked, so hook this listener up only where the events fired are ShowRequests.
class ShowRecorder final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override { shown.push_back(static_cast<ShowRequest*>(event)->object->getId()); }
  std::vector<uint32_t> shown;
};

// The state of "Undo" or "Redo": its tooltip and whether it is on.
struct ItemState {
  std::string tooltip;
  bool enabled;
  // Both parts must match: a button with the right tooltip that is wrongly greyed counts as a
  // different state.
  bool operator==(ItemState const& o) const { return tooltip == o.tooltip && enabled == o.enabled; }
};

// Lets a failed comparison print the tooltip and the on or off state in words. The undo history
// test also streams states into its own failure message.
std::ostream& operator<<(std::ostream& os, ItemState const& s) {
  return os << "{" << s.tooltip << (s.enabled ? ", on}" : ", off}");
}

class TypePanelTest : public ::testing::Test {
 protected:
  // Also called by hand for each case of the undo history test, so everything here has to stand
  // being run several times in one process, the view registration included.
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    frame_ = createTopWindow(nullptr, "contents", nullptr, 0, 0, true, Point(400, 500));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->show(true);
  }
  // The panel reference goes first, then the window is destroyed and its pending messages are
  // pumped while frame_ still holds the object. The checks on frame_ cover a SetUp that stopped
  // before the window was made. The members end up null, so SetUp can run again on the same
  // fixture.
  void TearDown() override {
    panel_ = nullptr;
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // A table of contents made by the registry, its mirrors fresh.
  TypePanel* open() {
    // Returns null when the registry made something other than a TypePanel, or when "Settings" did
    // not come on in time. That button needs a configuration on the server, so a test that removes
    // the configuration can't use this method and builds its panel itself.
    ref_ptr<ObjectList> lists = new ObjectList;
    lists->setId(1);
    lists->type = "Object List";
    ref_ptr<IPanel> made = ViewRegistry::instance()->createView(p.session, frame_, lists);
    // Set before the wait below, because enabledOf reaches the toolbar through panel_. For the
    // same reason none of the toolbar helpers may be called before a panel exists.
    panel_ = dynamic_cast<TypePanel*>(made.get());
    if (!panel_)
      return nullptr;
    frame_->setCenter(made);
    if (!runUntil([this] { return enabledOf(TypePanel::SettingsItem); }))
      return nullptr;
    return panel_;
  }
  Toolbar* bar() const { return panel_->objectTable()->toolbar(); }
  bool enabledOf(int id) const { return bar()->getItem(id) && bar()->getItem(id)->enabled; }
  // An item missing from the toolbar reads as "(none)" and off, which equals no expected state, so
  // the comparison fails with a readable text instead of following a null pointer.
  ItemState state(int id) const {
    ToolbarItem const* item = bar()->getItem(id);
    return item ? ItemState{item->tooltip.c_str(), item->enabled} : ItemState{"(none)", false};
  }
  // Takes the inner JSON object, for example {"contentsPaneBehavior": 1}, and wraps it as the
  // value of "fields". A true result means the exchange has settled; callers still wait until the
  // session's own Config object shows the new value.
  bool setConfig(std::string const& fields) {
    return p.set(configId, "{\"fields\": " + fields + "}") && p.settle();
  }
  // Does not settle, unlike setConfig: the toolbar catches up later, so callers wait with runUntil
  // for the tooltip they expect. The name goes into the JSON unescaped, so it must not contain
  // quotes or backslashes.
  bool rename(std::string const& name) { return p.set(deviceId, "{\"name\": \"" + name + "\"}"); }
  // Sends undo or redo through the session's Confirmer and waits until the server answered.
  bool press(int item) {
    // False for a greyed button, so a history step that should have been possible fails at the
    // press and not at a later comparison. True means that an answer came, not that the server
    // agreed: a refused undo also returns true.
    Toolbar* b = bar();
    if (!enabledOf(item))
      return false;
    b->click(item);
    return p.settle();
  }

  ClientPeer p;
  ref_ptr<TopWindow> frame_;
  ref_ptr<TypePanel> panel_;
};

TEST_F(TypePanelTest, TitleToolbarAndColumns) {
  ASSERT_TRUE(open());
  EXPECT_EQ(std::string(panel_->getTitle().c_str()), "Contents");
  EXPECT_EQ(panel_->featureFlags(), 2048u);
  EXPECT_EQ(TypePanel::iconId, 255u);
  for (int standard = 100; standard <= 109; ++standard)
    EXPECT_FALSE(bar()->getItem(standard)) << "no standard action " << standard;
  EXPECT_EQ(std::string(bar()->getItem(503)->text.c_str()), "Settings");
  EXPECT_TRUE(bar()->getItem(502) && bar()->getItem(504)) << "the two separators";
  // Undo and Redo show their pictures, greyed while off.
  for (int id : {500, 501}) {
    ToolbarItem const* item = bar()->getItem(id);
    ASSERT_TRUE(item) << id;
    EXPECT_TRUE(item->icon && item->disabledIcon) << id;
  }
  EXPECT_EQ(panel_->table()->columns()->userCount(), 1) << "no flag or notes column";
}

TEST_F(TypePanelTest, RowsParentsAndIcons) {
  ASSERT_TRUE(open());
  IEnum* rows = panel_->table()->getObjects();
  ASSERT_TRUE(rows);
  // Every id once, then the parents and icons of the sample's kinds.
  std::vector<uint32_t> ids;
  // Passing null starts the enumeration and passing the last object continues it, until null comes
  // back.
  for (BaseObject* o = rows->next(nullptr); o; o = rows->next(o))
    ids.push_back(o->getId());
  struct Case {
    uint32_t id;
    bool shown;
    uint32_t parent;
    uint32_t icon;
  } const cases[] = {
      {15, true, 0xFFFFFFFF, 2116},  // devices
      {73, true, 0xFFFFFFFF, 2047},  // log entries
      {5, true, 0xFFFFFFFF, 2046},   // files
      {17, true, 0xFFFFFFFF, 2049},  // services
      {1045, true, 59, 2116},        // a panel under the panels
      {1040, true, 10, 2116},        // a map under the maps
      {74, false, 0, 0},             // the lists of map elements, chart lines and panel elements
      {75, false, 0, 0},             //
      {77, false, 0, 0},             //
      {34, false, 0, 0},             // link types: not listed
      {14, false, 0, 0},             // device types: not listed
  };
  for (Case const& c : cases) {
    // Exactly one occurrence counts as shown, so a row listed twice fails its case. For the kinds
    // that must not be listed, the lookup by id below also catches a duplicate.
    bool shown = std::count(ids.begin(), ids.end(), c.id) == 1;
    EXPECT_EQ(shown, c.shown) << c.id;
    BaseObject* o = rows->find(c.id);
    EXPECT_EQ(o != nullptr, c.shown) << c.id;
    if (!o)
      continue;
    EXPECT_EQ(rows->getParentId(o), c.parent) << c.id;
    // The enumeration gives the icon as the number of its handle. When the program has no image
    // under that id the expected value is 0, so the row has to report no icon as well.
    Icon* expected = programImage(c.icon);
    EXPECT_EQ(rows->getIcon(o), expected ? reinterpret_cast<uintptr_t>(expected->getHandle()) : 0u) << c.id;
  }
  // A chart hangs under the charts.
  AMirror* charts = p.session->getMirror<Chart>();
  // The mirror must be fresh before its first object is taken, otherwise it could still be empty.
  // The chart's id is not fixed here, so whichever chart comes first is looked up among the rows.
  ASSERT_TRUE(charts && runUntil([charts] { return charts->isFresh(); }));
  BaseObject* chart = charts->next(nullptr);
  ASSERT_TRUE(chart && rows->find(chart->getId()));
  EXPECT_EQ(rows->getParentId(rows->find(chart->getId())), 42u);
  // The panel tree's choices are the same enumeration.
  ref_ptr<IEnum> all = createAllObjectsEnum(p.session);
  EXPECT_TRUE(all->find(1045) && all->find(15) && !all->find(77));
}

TEST_F(TypePanelTest, IconsByElementType) {
  struct Case {
    char const* type;
    uint32_t icon;
  } const cases[] = {{"Log Entry", 2047}, {"File", 2046}, {"Service", 2049}, {"Device", 2116}, {"", 2116}};
  // An empty type gets the same icon as "Device", 2116.
  for (Case const& c : cases)
    EXPECT_EQ(contentsIconId(c.type), c.icon) << c.type;
}

TEST_F(TypePanelTest, ClickActivationAndDragFollowTheBehaviourAtEachEvent) {
  ASSERT_TRUE(open());
  // The collection opens through the open hook; the show hook (the leaf holding the contents
  // panel) is never asked to replace the contents.
  ref_ptr<ShowRecorder> open = new ShowRecorder;
  ref_ptr<ShowRecorder> show = new ShowRecorder;
  ref_ptr<ShowRecorder> drag = new ShowRecorder;
  panel_->setOpenHook(open);
  panel_->setShowHook(show);
  panel_->setDragHook(drag);
  BaseObject* devices = panel_->table()->getObjects()->find(15);
  ASSERT_TRUE(devices);
  // Fetched once and read again in each case, so the wait below relies on the session updating
  // this same object when the server's change arrives.
  Config* config = p.session->getConfig();
  struct Case {
    uint32_t behaviour;
    // Behaviour 0 opens on a click and the other values tried open on activation, including 7,
    // which stands for a value out of the ordinary. The closing return to 0 shows that the panel
    // reads the setting at the event and does not keep the one it started with.
    size_t byClick, byActivation;
  } const cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 1}, {7, 0, 1}, {0, 1, 0}};
  for (Case const& c : cases) {
    ASSERT_TRUE(setConfig("{\"contentsPaneBehavior\": " + std::to_string(c.behaviour) + "}"));
    ASSERT_TRUE(runUntil([&] { return config->contentsPaneBehavior == c.behaviour; }));
    open->shown.clear();
    drag->shown.clear();
    TableEvent event(devices, 0, 0);
    panel_->table()->clickEvent()->fire(&event);
    EXPECT_EQ(open->shown.size(), c.byClick) << "click, behaviour " << c.behaviour;
    panel_->table()->activateEvent()->fire(&event);
    // The recorder is not cleared between click and activation, so the count is cumulative.
    // Behaviour 0 gives 1 and then still 1, behaviour 1 gives 0 and then 1; a panel that reacted
    // to both events would reach 2.
    EXPECT_EQ(open->shown.size(), c.byClick + c.byActivation) << "activation, behaviour " << c.behaviour;
    panel_->table()->dragEvent()->fire(&event);
    EXPECT_EQ(drag->shown, std::vector<uint32_t>{15}) << "drag, behaviour " << c.behaviour;
    EXPECT_TRUE(show->shown.empty());
  }
}

TEST_F(TypePanelTest, OpenSeparatelyOpensTheRowInAPanelWindow) {
  ASSERT_TRUE(open());
  struct Case {
    uint32_t row;  // noId: over no row
    bool offered;
  } const cases[] = {{1045, true}, {BaseObject::noId, false}};
  for (Case const& c : cases) {
    BaseObject* row = c.row == BaseObject::noId ? nullptr : panel_->table()->getObjects()->find(c.row);
    ref_ptr<Menu> menu = createPopupMenu();
    TableMenuEvent event(menu, row, 0);
    panel_->table()->contextMenuEvent()->fire(&event);
    std::vector<int> ids;
    // The menu holds command numbers, not the item ids the panel added, so each one is translated
    // back before it is compared.
    for (int i = 0; i < GetMenuItemCount(menu->getHandle()); ++i)
      ids.push_back(int(itemIdOfCommand(GetMenuItemID(menu->getHandle(), i))));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), TypePanel::OpenSeparatelyItem), c.offered ? 1 : 0) << c.row;
  }
  // Chosen over the panel's row: its window opens, once.
  BaseObject* row = panel_->table()->getObjects()->find(1045);
  ref_ptr<Menu> menu = createPopupMenu();
  TableMenuEvent event(menu, row, 0);
  // The command event below carries the item but no row. The panel has to remember the row from
  // this event, so the context menu event must be fired first.
  panel_->table()->contextMenuEvent()->fire(&event);
  MenuEvent choice(TypePanel::OpenSeparatelyItem, 0, 0);
  panel_->table()->menuCommandEvent()->fire(&choice);
  ASSERT_TRUE(runUntil([this] { return p.manager->raise("panel", 1045, false); }));
}

TEST_F(TypePanelTest, UndoAndRedoFollowTheHistory) {
  // Steps: "e" renames a device through the control channel, "u" and "r" press the buttons.
  // After each sequence the buttons as the notifications left them, and as a new panel works
  // them out from the whole history. The server starts with nothing to undo.
  struct Case {
    char const* steps;
    // An action is named after the device's name before the rename: "gw" to "n1" gives "Change
    // Device gw", then "n1" to "n2" gives "Change Device n1". In "eeue" the undo brings back "n1"
    // and the next rename makes it "n3", so the new action is again "Change Device n1" and the
    // undone one can no longer be redone.
    ItemState undo, redo;
  } const cases[] = {
      {"", {"Nothing to undo", false}, {"Nothing to redo", false}},
      {"e", {"Undo: Change Device gw", true}, {"Nothing to redo", false}},
      {"ee", {"Undo: Change Device n1", true}, {"Nothing to redo", false}},
      {"eeu", {"Undo: Change Device gw", true}, {"Redo: Change Device n1", true}},
      {"eeuu", {"Nothing to undo", false}, {"Redo: Change Device gw", true}},
      {"eeuur", {"Undo: Change Device gw", true}, {"Redo: Change Device n1", true}},
      {"eeuurr", {"Undo: Change Device n1", true}, {"Nothing to redo", false}},
      {"eeue", {"Undo: Change Device n1", true}, {"Nothing to redo", false}},
  };
  for (Case const& c : cases) {
    // A new server per case, with an empty history.
    TearDown();
    // The peer is rebuilt in place because it is a member of the fixture. TearDown must come
    // first, as the panel and the window use the old session; SetUp then starts the new server.
    // GoogleTest's own TearDown later cleans up after the last case.
    p.~ClientPeer();
    new (&p) ClientPeer;
    SetUp();
    ASSERT_TRUE(open()) << c.steps;
    int renamed = 0;
    for (char const* s = c.steps; *s; ++s) {
      if (*s == 'e') {
        // The rename's notification arrives some time after the call, so the step waits until
        // "Undo" differs from before and "Redo" is off. This needs each rename to change the
        // tooltip, otherwise the wait runs out; the counter never repeats a name, which keeps
        // every rename a real change.
        ItemState const before = state(500);
        ASSERT_TRUE(rename("n" + std::to_string(++renamed)));
        ASSERT_TRUE(runUntil([&] { return !(state(500) == before) && !state(501).enabled; })) << c.steps;
      } else {
        // The server announces the history's change before it answers.
        ASSERT_TRUE(press(*s == 'u' ? 500 : 501)) << c.steps;
      }
    }
    ASSERT_TRUE(runUntil([&] { return state(500) == c.undo && state(501) == c.redo; }))
        << c.steps << ": " << state(500) << " " << state(501);
    // A panel made now works the same state out of the history.
    ref_ptr<TypePanel> first = panel_;
    ASSERT_TRUE(open());
    EXPECT_EQ(state(500), c.undo) << c.steps << " fresh";
    EXPECT_EQ(state(501), c.redo) << c.steps << " fresh";
    // A reset of the history (a reconnect's reload) works it out the same way.
    panel_->onHistoryChanged(3, nullptr);
    EXPECT_EQ(state(500), c.undo) << c.steps << " reset";
    EXPECT_EQ(state(501), c.redo) << c.steps << " reset";
  }
}

TEST_F(TypePanelTest, SingleNotificationsAndStatusesWithoutMeaning) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(rename("n1") && rename("n2") && rename("n3"));
  ASSERT_TRUE(runUntil([&] { return state(500).tooltip == "Undo: Change Device n2"; }));
  // The mirror's actions: the renames of "gw", "n1" and "n2"; each case sets one action's status and
  // tells the panel, as the mirror would.
  AMirror* history = panel_->historyMirror();
  // The mirror hands out the actions oldest first; the name check on the third confirms that y is
  // the newest. The casts are unchecked and rely on this mirror holding nothing but HistoryAction
  // objects.
  auto* first = static_cast<HistoryAction*>(history->next(nullptr));
  auto* x = static_cast<HistoryAction*>(history->next(first));
  auto* y = static_cast<HistoryAction*>(history->next(x));
  ASSERT_TRUE(y && std::string(y->name().c_str()) == "Change Device n2");
  // Never put into the mirror: the panel learns of it through the notification alone.
  ref_ptr<HistoryAction> fresh = new HistoryAction;
  fresh->setName("fresh");
  struct Case {
    // Kinds 0, 1 and 2 are added, changed and removed. Status 1 on y moves "Undo" back to its
    // predecessor x, "Change Device n1", and offers y for "Redo"; status 0 on x makes x the one to
    // undo and its successor y the one to redo. An unknown status, a removal and an action added
    // as undone leave both buttons alone.
    unsigned kind;
    HistoryAction* action;
    uint32_t status;
    ItemState undo, redo;
  } const cases[] = {
      {1, y, 1, {"Undo: Change Device n1", true}, {"Redo: Change Device n2", true}},      // undone
      {1, x, 1, {"Undo: Change Device gw", true}, {"Redo: Change Device n1", true}},      // undone
      {1, x, 0, {"Undo: Change Device n1", true}, {"Redo: Change Device n2", true}},      // redone
      {1, y, 0, {"Undo: Change Device n2", true}, {"Nothing to redo", false}},            // redone, last
      {1, y, 5, {"Undo: Change Device n2", true}, {"Nothing to redo", false}},            // no meaning
      {2, x, 0, {"Undo: Change Device n2", true}, {"Nothing to redo", false}},            // removed
      {0, fresh.get(), 1, {"Undo: Change Device n2", true}, {"Nothing to redo", false}},  // added undone
      {0, fresh.get(), 0, {"Undo: fresh", true}, {"Nothing to redo", false}},             // added
  };
  for (Case const& c : cases) {
    uint32_t kept = c.action->status;
    c.action->status = c.status;
    panel_->onHistoryChanged(c.kind, c.action);
    EXPECT_EQ(state(500), c.undo) << c.kind << " " << c.action->name().c_str() << " " << c.status;
    EXPECT_EQ(state(501), c.redo) << c.kind << " " << c.action->name().c_str() << " " << c.status;
    // A status of 1 stays on the action, any other is put back to what it was. So x and y still
    // read 1 after the cases that redo them, and what the buttons show there has to come from the
    // notified action and its place in the history. The cases therefore depend on their order.
    if (c.status != 1)
      c.action->status = kept;
  }
  y->status = x->status = 0;
}

TEST_F(TypePanelTest, RefusedUndoKeepsTheButtons) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(rename("n1"));
  ASSERT_TRUE(runUntil([&] { return state(500).tooltip == "Undo: Change Device gw"; }));
  ItemState undo = state(500), redo = state(501);
  // Tells the test server to answer with an error. The press still succeeds, since it only waits
  // for an answer; the refusal shows in the error box, the unchanged buttons and the device still
  // being called "n1".
  ASSERT_TRUE(p.peer->control(
      "{\"op\": \"error\", \"errno\": \"ERROR_FAILED\", \"errstr\": \"refused\", \"path\": [103, 1]}"));
  ASSERT_TRUE(press(500));
  ASSERT_TRUE(runUntil([&] { return !ClientPeer::dialogs().empty(); })) << "the error box";
  EXPECT_EQ(state(500), undo);
  EXPECT_EQ(state(501), redo);
  EXPECT_EQ(p.field(deviceId, "name"), "n1");
}

TEST_F(TypePanelTest, SettingsOpensOneConfigWindow) {
  ASSERT_TRUE(open());
  bar()->click(TypePanel::SettingsItem);
  platform::pumpUntilIdle();
  // The cast is unchecked and the assertion below catches only a missing window, so this relies on
  // the "config" window being a ServerSettingsDialog.
  auto* dialog = static_cast<ServerSettingsDialog*>(static_cast<IBase*>(p.manager->find("config", configId)));
  ASSERT_TRUE(dialog);
  bar()->click(TypePanel::SettingsItem);
  platform::pumpUntilIdle();
  // Both sides are compared as IBase pointers, so that they refer to the same base part of the
  // object. The second click has to find the open window instead of making another.
  EXPECT_EQ(static_cast<IBase*>(p.manager->find("config", configId)), static_cast<IBase*>(dialog));
  // No removal, copy or notes; the embedded lists are the registered (unlisted) views.
  for (int item : {ObjectWindow::RemoveItem, ObjectWindow::CopyItem, ObjectWindow::NotesItem})
    EXPECT_FALSE(dialog->toolbar()->getItem(item)) << item;
  EXPECT_FALSE(ViewRegistry::instance()->isListed("Snmp Profile"));
  EXPECT_TRUE(dialog->profiles());
  EXPECT_TRUE(dialog->blackLists() && dialog->blackLists()->find(0xFFFFFFFF)) << "the empty entry";
}

TEST_F(TypePanelTest, TheSettingsWindowOpensInsideTheScreenAndScrollsToTheFocus) {
  ASSERT_TRUE(open());
  bar()->click(TypePanel::SettingsItem);
  platform::pumpUntilIdle();
  auto* dialog = static_cast<ServerSettingsDialog*>(static_cast<IBase*>(p.manager->find("config", configId)));
  ASSERT_TRUE(dialog);
  IWindow* frame = dialog->topWindow()->getWindow();
  RECT corner{0, 0, 1, 1};
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is filled in first. The work area leaves out the
  // taskbar, so a window reaching behind it fails the checks below.
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&corner, MONITOR_DEFAULTTONEAREST), &monitor));
  RECT const& screen = monitor.rcWork;
  Rect r = frame->getRect();
  EXPECT_GE(r.left, screen.left);
  EXPECT_GE(r.top, screen.top);
  EXPECT_LE(r.right, screen.right) << r.width();
  EXPECT_LE(r.bottom, screen.bottom) << r.height();
  // Big enough to show its controls: the toolbar's buttons and some rows.
  EXPECT_GE(r.height(), 300);
  EXPECT_GE(r.width(), frame->getPreferredSize(0, 0).x);
  // Every row of every page is reached with Tab, and scrolled into the window when it is.
  Rect client(frame->clientToScreen(Point{}), frame->getClientRect().size());
  TabbedPane* tabs = dialog->form()->getTabbedPane();
  ASSERT_TRUE(tabs);
  int outside = 0, stops = 0;
  for (int page = 0; page < tabs->getTabCount(); ++page) {
    dialog->form()->selectPage(page);
    platform::pumpUntilIdle();
    // Eighty presses bound the walk through one page, so stops beyond the eightieth would go
    // unchecked. Messages are pumped after each move so that the scrolling is done before the
    // control's position is read.
    for (int press = 0; press < 80; ++press) {
      moveFocus(frame, true, true);
      platform::pumpUntilIdle();
      RECT at{};
      GetWindowRect(GetFocus(), &at);
      ++stops;
      // Only the vertical position counts, and the control must fit entirely. The first one out of
      // sight ends its page, so a page adds at most one failure.
      if (at.bottom > client.bottom || at.top < client.top) {
        ++outside;
        ADD_FAILURE() << "page " << page << ": focus at " << at.top << ".." << at.bottom << " outside "
                      << client.top << ".." << client.bottom;
        break;
      }
    }
  }
  // Without this, a form with no pages would pass without a single control having been looked at.
  EXPECT_GT(stops, 0);
  EXPECT_EQ(outside, 0) << "the focus went out of sight";
}

TEST_F(TypePanelTest, WithoutAConfigurationSettingsDoesNothing) {
  AMirror* configs = p.session->getMirror<Config>();
  // A mirror that is not loaded yet is empty too, so without this wait the check for the removal
  // could pass before the configuration had ever arrived.
  ASSERT_TRUE(configs && runUntil([configs] { return configs->isFresh(); }));
  ASSERT_TRUE(p.peer->control("{\"op\": \"remove\", \"id\": 1000}"));
  ASSERT_TRUE(runUntil([configs] { return configs->next(nullptr) == nullptr; }));
  ref_ptr<ObjectList> lists = new ObjectList;
  lists->type = "Object List";
  ref_ptr<IPanel> made = ViewRegistry::instance()->createView(p.session, frame_, lists);
  panel_ = dynamic_cast<TypePanel*>(made.get());
  ASSERT_TRUE(panel_);
  // The tooltip is empty until the panel has worked out the history; even with nothing to undo it
  // then reads "Nothing to undo". "Settings" can't serve as the signal here because it has to stay
  // off.
  ASSERT_TRUE(runUntil([this] { return !state(500).tooltip.empty(); })) << "the mirrors are fresh";
  EXPECT_FALSE(enabledOf(TypePanel::SettingsItem));
  // Called directly, since the button is off: the handler itself has to cope with there being no
  // configuration.
  panel_->onSettings();
  platform::pumpUntilIdle();
  EXPECT_FALSE(p.manager->find("config", 1000));
}

TEST_F(TypePanelTest, SettingsDialogPagesAndRanges) {
  AMirror* configs = p.session->getMirror<Config>();
  ASSERT_TRUE(configs && runUntil([configs] { return configs->isFresh(); }));
  // The dialog edits a copy, so the values tried below don't alter the mirror's own configuration.
  ref_ptr<BaseObject> copy = configs->createObject();
  configs->copyObject(copy, configs->next(nullptr));
  ref_ptr<ObjectArray> objects = new ObjectArray(copy);
  ref_ptr<IBase> made = createServerSettingsDialog(p.session, configs, objects);
  auto* dialog = dynamic_cast<ServerSettingsDialog*>(made.get());
  ASSERT_TRUE(dialog);
  Form* f = dialog->form();
  ASSERT_TRUE(f && f->getTabbedPane());
  std::vector<std::string> pages;
  for (TabbedPane::MenuEntry const& tab : f->getTabbedPane()->tabMenuEntries())
    pages.push_back(tab.text.c_str());
  EXPECT_EQ(pages, (std::vector<std::string>{"SNMP", "Polling", "Agents", "Syslog", "Map", "Chart", "Report",
                                             "Discover", "Qendrova", "Misc"}));
  // Ranges, typed or set as the user would, then the form asked to take them.
  auto field = [f](char const* name) -> IView* {
    for (ref_ptr<ViewGroup> const& g : f->viewGroups()) {
      for (ref_ptr<IView> const& v : g->views()) {
        auto* edit = dynamic_cast<EditView*>(v.get());
        auto* other = dynamic_cast<Field*>(v.get());
        if ((edit && edit->getName() == name) || (other && other->getName() == name))
          return v.get();
      }
    }
    return nullptr;
  };
  // A typed number outside its range is corrected to the nearest end; a slider field's value
  // outside it is refused.
  auto* config = static_cast<Config*>(dialog->editObject());
  struct Case {
    char const* name;
    uint32_t value;
    bool accepted;
    // Null for a refused value, where nothing is compared afterwards. For a network size of 33 the
    // form accepts and stores 32, and for 0 it stores 1; an interval of 59 is not corrected to 60
    // but makes the form refuse.
    uint32_t Config::*member;
    uint32_t stored;
  } const cases[] = {
      {"Biggest Network Size Allow Hop To", 1, true, &Config::discoverHopNetworkSizeLimit, 1},
      {"Biggest Network Size Allow Hop To", 32, true, &Config::discoverHopNetworkSizeLimit, 32},
      {"Biggest Network Size Allow Hop To", 0, true, &Config::discoverHopNetworkSizeLimit, 1},
      {"Biggest Network Size Allow Hop To", 33, true, &Config::discoverHopNetworkSizeLimit, 32},
      {"Port", 65536, true, &Config::syslogPort, 65535},
      {"Mac Mapping Refresh Interval", 60, true, &Config::macMappingRefreshInterval, 60},
      {"Mac Mapping Refresh Interval", 59, false, nullptr, 0},
      {"Undo Queue Size", 0, true, &Config::undoQueueSize, 0},
      {"Undo Queue Size", 1000, true, &Config::undoQueueSize, 1000},
      {"Undo Queue Size", 1001, false, nullptr, 0},
      {"Probe Down Count", 0, false, nullptr, 0},
  };
  for (Case const& c : cases) {
    IView* view = field(c.name);
    ASSERT_TRUE(view) << c.name;
    // Reads the fields from the object again, so that a value refused in the case before, such as
    // the interval 59, does not stay in its field and make this case's apply fail too.
    f->load();
    if (auto* edit = dynamic_cast<EditView*>(view)) {
      ASSERT_TRUE(edit->getEdit()) << c.name;
      edit->getEdit()->setText(std::to_string(c.value).c_str());
    } else {
      auto* other = static_cast<Field*>(view);
      ASSERT_TRUE(other->getControl()) << c.name;
      other->getControl()->setValue(&c.value);
    }
    platform::pumpUntilIdle();
    EXPECT_EQ(f->apply(true), c.accepted) << c.name << " " << c.value;
    if (c.member) {
      EXPECT_EQ(config->*c.member, c.stored) << c.name << " " << c.value;
    }
  }
  dialog->close();
}

TEST_F(TypePanelTest, HistoryActionsAreMarkedUndoableOrRedoable) {
  struct Case {
    uint32_t status;
    char const* mark;  // letter and text, or null for none
  } const cases[] = {{0, "U undoable"}, {1, "R redoable"}, {2, nullptr}, {0xFFFFFFFF, nullptr}};
  std::vector<FlagLetter*> first;
  for (Case const& c : cases) {
    ref_ptr<HistoryAction> action = new HistoryAction;
    action->status = c.status;
    std::vector<FlagLetter*> marks;
    vector<FlagLetter*> got;
    action->getFlagMarks(got);
    for (FlagLetter* m : got)
      marks.push_back(m);
    if (!c.mark) {
      EXPECT_TRUE(marks.empty()) << c.status;
      continue;
    }
    ASSERT_EQ(marks.size(), 1u) << c.status;
    // Joins letter and text into one string to compare, for example "U undoable".
    EXPECT_EQ(std::string(1, marks[0]->letter()) + " " + marks[0]->text().c_str(), c.mark);
    EXPECT_EQ(marks[0]->color(), 0u);
    // Made once and shared: the table's flag cells compare marks by identity.
    vector<FlagLetter*> again;
    ref_ptr<HistoryAction> other = new HistoryAction;
    other->status = c.status;
    other->getFlagMarks(again);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], marks[0]);
  }
  // The mirror of the session's history makes the marked class.
  AMirror* history = p.session->getMirror<HistoryAction>();
  ASSERT_TRUE(history && runUntil([history] { return history->isFresh(); }));
  // Made by the mirror and asked through BaseObject, so this fails if the mirror creates a plain
  // object that doesn't override the marks.
  ref_ptr<BaseObject> made = history->createObject();
  vector<FlagLetter*> marks;
  made->getFlagMarks(marks);
  ASSERT_EQ(marks.size(), 1u) << "a new action has status 0";
  EXPECT_EQ(marks[0]->letter(), 'U');
}

TEST_F(TypePanelTest, SettingsDialogExpressionsShapesAgentsAndLineColors) {
  AMirror* configs = p.session->getMirror<Config>();
  ASSERT_TRUE(configs && runUntil([configs] { return configs->isFresh(); }));
  ref_ptr<BaseObject> copy = configs->createObject();
  configs->copyObject(copy, configs->next(nullptr));
  ref_ptr<ObjectArray> objects = new ObjectArray(copy);
  ref_ptr<IBase> made = createServerSettingsDialog(p.session, configs, objects);
  auto* dialog = dynamic_cast<ServerSettingsDialog*>(made.get());
  ASSERT_TRUE(dialog);
  Form* f = dialog->form();
  ASSERT_TRUE(f && f->getTabbedPane());
  f->load();
  platform::pumpUntilIdle();
  std::vector<uint32_t> shapeIds;
  IEnum* shapes = getShapeChoices();
  for (BaseObject* o = shapes->next(nullptr); o; o = shapes->next(o))
    shapeIds.push_back(o->getId());
  ASSERT_FALSE(shapeIds.empty());
  int shapeCombos = 0, agentCombos = 0, expressions = 0;
  MultiView* lineColors = nullptr;
  for (ref_ptr<ViewGroup> const& g : f->viewGroups()) {
    for (ref_ptr<IView> const& v : g->views()) {
      if (dynamic_cast<ExpressionField*>(v.get()))
        ++expressions;
      // With several such views the last one found would win, so this relies on the form having a
      // single MultiView.
      if (auto* multi = dynamic_cast<MultiView*>(v.get()))
        lineColors = multi;
      auto* combo = dynamic_cast<EnumComboView*>(v.get());
      if (!combo || !combo->getCombo())
        continue;
      std::vector<uint32_t> ids(combo->getCombo()->rowIds().begin(), combo->getCombo()->rowIds().end());
      // The rows must match the map shapes in number and order, not just contain them.
      if (ids == shapeIds)
        ++shapeCombos;
      // The agents: "server" (0) first, shown for the sample's agentID 0, and no "default" (-1).
      if (!ids.empty() && ids.front() == 0 && combo->getCombo()->getText() == "server") {
        ++agentCombos;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0xFFFFFFFFu), 0);
      }
    }
  }
  EXPECT_EQ(shapeCombos, 4) << "devices, networks, submaps and statics choose from the map shapes";
  EXPECT_EQ(agentCombos, 1);
  EXPECT_EQ(expressions, 8) << "the labels and tooltips of devices, networks, submaps and links";
  ASSERT_TRUE(lineColors) << "\"Line Colors\"";
  // One to ten colours.
  auto* config = static_cast<Config*>(dialog->editObject());
  struct Case {
    uint32_t count;
    bool valid;
  } const cases[] = {{0, false}, {1, true}, {4, true}, {10, true}, {11, false}};
  for (Case const& c : cases) {
    config->chartLineColors.clear();
    // Gives each place its own colour, from 0x010101 for the first to 0x0A0A0A for the tenth, so a
    // lost or swapped entry shows up in the comparison below.
    for (uint32_t i = 0; i < c.count; ++i)
      config->chartLineColors.push_back(0x010101u * (i + 1));
    lineColors->load();
    EXPECT_EQ(lineColors->isValid(), c.valid) << c.count;
    if (!c.valid)
      continue;
    // Emptied before storing, so the colours compared afterwards can only have come from the view
    // and not from the values it was loaded with.
    config->chartLineColors.clear();
    lineColors->store();
    ASSERT_EQ(config->chartLineColors.size(), c.count);
    for (uint32_t i = 0; i < c.count; ++i)
      EXPECT_EQ(config->chartLineColors[i], 0x010101u * (i + 1));
  }
  dialog->close();
}

}  // namespace typepaneltest
