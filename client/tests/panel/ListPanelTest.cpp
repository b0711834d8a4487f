// The list panel against the test server: toolbar items, keys and row menu items by feature bits,
// enabling by selection, which key presses act, "Paste" by the clipboard's type and its question,
// copy and paste, the move order of a row drop, and opening rows; for each, the exact commands
// the server logs.
#include <gtest/gtest.h>

#include "client/object/FindSettings.h"
#include "client/panel/ViewRegistry.h"

#include <string>
#include <vector>

#include "client/device/DeviceListViews.h"
#include "client/object/ObjectTable.h"
#include "client/panel/ListPanel.h"
#include "client/views/CreateView.h"
#include "client/views/TabbedObjectView.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/WinMenu.h"
#include "platform/headless/Headless.h"
#include "support/ClientPeer.h"

namespace listpaneltest {

using clientpeer::ClientPeer;
using clientpeer::Edit;
using testing_transport::runUntil;
using namespace listactions;
namespace hl = platform::headless;

// A list of the collection with a "Name" column and the given features; the windows it would
// open are recorded instead.
class TestList final : public ListPanel {
 public:
  TestList(IBase* parent, Session* session, AMirror* collection, uint32_t features)
      : ListPanel(parent, session, collection, nullptr), features_(features) {
    // The column and the actions are added in this body, not in the base constructor, because
    // features_ is set by now and virtual calls such as featureFlags() reach this class's
    // override.
    addColumn(createTextColumn(&BaseObject::nameMember), "Name", 120, true, false);
    addStandardActions();
  }
  uint32_t featureFlags() override { return features_; }
  string getTitle() override { return "Test List"; }
  // Records the ids and the first object, then returns null so that no window opens. The array
  // must hold at least one object, because at(0) is read without a check.
  IBase* createWindow(ObjectArray* objects) override {
    std::vector<uint32_t> ids;
    for (ref_ptr<BaseObject> const& o : *objects)
      ids.push_back(o->getId());
    opened.push_back(ids);
    // Holding a reference lets a test compare the object's identity with the mirror's, which the
    // ids alone can't show.
    openedObjects.push_back(objects->at(0));
    return nullptr;
  }
  std::vector<std::vector<uint32_t>> opened;
  std::vector<ref_ptr<BaseObject>> openedObjects;

 private:
  uint32_t features_;
};

// One device with a name of its own, so the question's count, type and name can all be checked,
// and the pasted device can be found by that name afterwards.
constexpr char deviceExport[] =
    "<?xml version=\"1.0\" ?>\r\n<zorv version=\"6.43\">\r\n <Device>\r\n  <sys-name>pasted-1</sys-name>\r\n"
    " </Device>\r\n</zorv>\r\n";
// The same format with another type inside, so a refused paste shows that the type is compared and
// not merely that the text is an export.
constexpr char typeExport[] =
    "<?xml version=\"1.0\" ?>\r\n<zorv version=\"6.43\">\r\n <DeviceType>\r\n  <sys-name>t</sys-name>\r\n"
    " </DeviceType>\r\n</zorv>\r\n";

class ListPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    frame_ = createTopWindow(nullptr, "lists", nullptr, 0, 0, true, Point(600, 400));
    ASSERT_TRUE(frame_);
    // The window gets a real place and size and is shown, because select() clicks rows at screen
    // positions computed from the table's window.
    frame_->getWindow()->setRect(nullptr, Rect(50, 50, 650, 450), 0);
    frame_->getWindow()->show(true);
  }
  void TearDown() override {
    // The test's reference to the panel goes before its window is destroyed. The messages left by
    // the destruction are then pumped while frame_ still holds the frame.
    panel_ = nullptr;
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Puts a new panel in the frame's centre in place of the last one; a null collection means the
  // peer's devices. Layout, reload and pumping come in this order so that the rows exist before a
  // test selects or clicks them. The returned pointer is good only while panel_ or the frame holds
  // the panel.
  TestList* make(uint32_t features, AMirror* collection = nullptr) {
    panel_ = new TestList(frame_, p.session, collection ? collection : p.devices, features);
    frame_->setCenter(panel_);
    frame_->getWindow()->layout();
    panel_->table()->reload();
    platform::pumpUntilIdle();
    return panel_;
  }
  Toolbar* bar() { return panel_->objectTable()->toolbar(); }
  // An item that is not on the toolbar is recognised by its empty rectangle.
  bool present(int item) { return !bar()->itemRect(item).isEmpty(); }
  // The panel's row menu for the row, as item ids.
  std::vector<int> rowMenuOf(uint32_t id) {
    ref_ptr<Menu> menu = createPopupMenu();
    // Passing noId gives the event a null row, which stands for a right click on the empty part of
    // the table. The event is fired directly, so no popup has to be shown or closed.
    TableMenuEvent event(menu, id == BaseObject::noId ? nullptr : p.devices->find(id), 0);
    panel_->table()->contextMenuEvent()->fire(&event);
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu->getHandle()); ++i)
      ids.push_back(int(itemIdOfCommand(GetMenuItemID(menu->getHandle(), i))));
    return ids;
  }
  // The first id is selected directly and the rest are added by Ctrl+click, so the rows are
  // selected in the order given, which tests of removal, drops and Settings rely on. An empty list
  // passes noId to clear the selection.
  void select(std::vector<uint32_t> const& ids) {
    Table* t = panel_->table();
    t->selectId(ids.empty() ? BaseObject::noId : ids[0]);
    for (size_t i = 1; i < ids.size(); ++i) {
      // Ctrl+click adds a row to the selection, as a user does.
      TableRow* row = t->findRow(ids[i]);
      // A failed assertion here leaves only this helper; the calling test goes on with the rows
      // selected so far.
      ASSERT_TRUE(row);
      Rect client = t->getWindow()->getClientRect();
      (void)client;
      // Aims 7 pixels below the top of the row: for display index 2 that is 17 + 2 * rowHeight +
      // 7.
      int y = 17 + row->displayIndex * Table::rowHeight + 7;
      Point at = t->getWindow()->clientToScreen(Point{30, y});
      // Ctrl must be down before the button is pressed and stay down until it is released, or the
      // click would be a plain one that replaces the selection.
      hl::keyDown(VK_CONTROL);
      hl::moveMouse(at.x, at.y);
      hl::mouseButton(0, true);
      hl::mouseButton(0, false);
      hl::keyUp(VK_CONTROL);
      platform::pumpUntilIdle();
    }
    platform::pumpUntilIdle();
  }
  // A key pressed in the table, with Ctrl held when asked.
  void key(int virtualKey, bool ctrl) {
    // The key goes to the window with the focus, so the table must have it first.
    panel_->table()->getWindow()->setFocus();
    if (ctrl)
      hl::keyDown(VK_CONTROL);
    hl::pressKey(virtualKey);
    if (ctrl)
      hl::keyUp(VK_CONTROL);
    platform::pumpUntilIdle();
  }
  // Settles, pumps and settles again, so that commands sent only while the pumped messages run are
  // in the log too. Tests call p.mark() before an action to keep earlier edits out of the
  // comparison.
  std::vector<Edit> sent() {
    EXPECT_TRUE(p.settle());
    platform::pumpUntilIdle();
    EXPECT_TRUE(p.settle());
    return p.edits();
  }

  // Declared first and so destroyed last: the frame and panel references are gone before the peer
  // with its session and mirrors.
  ClientPeer p;
  ref_ptr<TopWindow> frame_;
  ref_ptr<TestList> panel_;
};

TEST_F(ListPanelTest, FeatureBitsGiveButtonsKeysAndRowMenuItems) {
  struct Case {
    uint32_t features;
    std::vector<int> buttons;
    std::vector<int> rowMenu;  // on a row that is enabled
    std::vector<int> emptyMenu;
  } const cases[] = {
      {defaultFeatures, {100, 101, 102, 103, 107, 109}, {109, 100, 108, 101}, {100}},
      {CanEnable | CanRemove, {101, 104, 105, 106}, {101, 106}, {}},
      {CanOpen | HasNotes | NoCopyPaste | CanAdd | CanRemove,
       {100, 101, 107, 109},
       {109, 100, 108, 101},
       {100}},
  };
  for (Case const& c : cases) {
    make(c.features);
    // Goes through all nine ids, not just the wanted ones, so a button that should be missing
    // fails the test as well.
    for (int id : {100, 101, 102, 103, 104, 105, 106, 107, 109}) {
      bool wanted = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
      EXPECT_EQ(present(id), wanted) << "features " << c.features << " item " << id;
    }
    EXPECT_EQ(rowMenuOf(1106), c.rowMenu) << c.features;
    EXPECT_EQ(rowMenuOf(BaseObject::noId), c.emptyMenu) << c.features;
    // The flag column comes first unless left out; "Name" is the derived panel's.
    EXPECT_EQ(panel_->objectTable()->columns()->find(2)->name(), string("Flag"));
  }
  // A disabled row offers "Enable".
  make(CanEnable);
  // The change is made on the server and reaches the panel through the mirror. The wait below is
  // needed because the row menu is given the mirror's object.
  ASSERT_TRUE(p.set(1106, "{\"fields\": {\"probeEnabled\": false}}"));
  ASSERT_TRUE(runUntil([&] { return !p.devices->find(1106)->isEnabled(); }));
  EXPECT_EQ(rowMenuOf(1106), (std::vector<int>{105}));
}

TEST_F(ListPanelTest, ActionsFollowTheSelectionAndSendWhatIsSelected) {
  make(defaultFeatures | CanEnable);
  p.mark();
  // Nothing selected: Remove, Copy, Enable, Disable and Notes are off; Add stays on.
  for (int id : {101, 102, 105, 106, 109})
    bar()->click(id);
  EXPECT_TRUE(sent().empty());
  select({1106, 1104});
  bar()->click(106);
  // Disabling logs 1104 before 1106, although 1106 was selected first, while the removal below
  // logs them in selection order. The expected lists therefore differ in order on purpose.
  EXPECT_EQ(sent(), (std::vector<Edit>{{"SETOBJ", 1104, -1, true}, {"SETOBJ", 1106, -1, true}}));
  // Asks the server for the field, so the edit is known to have taken effect and not just to have
  // been logged.
  EXPECT_EQ(p.field(1106, "probeEnabled"), "false");
  p.mark();
  bar()->click(101);
  EXPECT_EQ(sent(), (std::vector<Edit>{{"REMOVEOBJ", 1106, -1, true}, {"REMOVEOBJ", 1104, -1, true}}));
  EXPECT_FALSE(p.exists(1104));
  EXPECT_FALSE(p.exists(1106));
}

TEST_F(ListPanelTest, AFindFollowsWithTheSelectionsActions) {
  // A find that matches a row enables what needs a selection; one that matches nothing empties
  // the selection, and Remove, Copy and Notes go off with it.
  make(defaultFeatures);
  // An item that is missing from the toolbar counts as not enabled.
  auto enabled = [&](int item) {
    ToolbarItem const* it = bar()->getItem(item);
    return it && it->enabled;
  };
  ref_ptr<FindSettings> settings = new FindSettings;
  // The first find is repeated at the end, so the actions are also seen to come back on after a
  // find that emptied the selection.
  struct Case {
    char const* what;
    bool on;
  } const cases[] = {{"srv-1", true}, {"no such row anywhere", false}, {"srv-1", true}};
  for (Case const& c : cases) {
    settings->what = c.what;
    FindEvent event(settings);
    panel_->objectTable()->findNext(&event);
    platform::pumpUntilIdle();
    vector<uint32_t> selected;
    panel_->table()->getSelectedIds(selected);
    EXPECT_EQ(!selected.empty(), c.on) << c.what;
    // Paste (103) is left out because it follows the clipboard's type and not the selection.
    for (int item : {101, 102, 109})
      EXPECT_EQ(enabled(item), c.on) << c.what << " item " << item;
  }
}

TEST_F(ListPanelTest, TheListViewsNameTheirLists) {
  // The title heads the panel, names the exported CSV file and heads the print: a list view
  // names what it lists, never "(unknown)", whatever name the server gave the list.
  ViewRegistry::instance()->add("Device", &createView<DeviceView>, true);
  struct Case {
    char const* type;
    char const* name;
    char const* title;
  } const cases[] = {
      {"Device", "Device", "Devices"},
      {"Device", "", "Devices"},
  };
  for (Case const& c : cases) {
    // The list is made by hand, so its name can be left empty in the second case. Both cases
    // expect "Devices", which shows that the title does not come from the server's name.
    ref_ptr<ObjectList> collection = new ObjectList;
    collection->setId(77);
    collection->setName(c.name);
    collection->type = c.type;
    ref_ptr<IPanel> view = ViewRegistry::instance()->createView(p.session, frame_, collection);
    ASSERT_TRUE(view) << c.type;
    EXPECT_EQ(std::string(view->getTitle().c_str()), c.title) << c.type << " " << c.name;
    // The device view's first tab is the device list.
    auto* tabs = dynamic_cast<TabbedObjectView*>(view.get());
    // Takes the first tab of a tabbed view, or the view itself if it has no tabs. Any other kind
    // of view gives null, which the assertion below reports.
    auto* list = dynamic_cast<ListPanel*>(tabs ? tabs->child(0) : view.get());
    ASSERT_TRUE(list) << c.type;
    EXPECT_EQ(std::string(list->objectTable()->title().c_str()), c.title) << c.type << " " << c.name;
  }
  // The registry is shared by the whole process, so the entry is taken out again and does not
  // carry over into other tests.
  ViewRegistry::instance()->remove("Device");
}

TEST_F(ListPanelTest, LettersActOnlyWithCtrlAndDeleteAlwaysAsks) {
  make(defaultFeatures | CanEnable);
  select({1107});
  p.mark();
  // Each of these letters except A is bound together with Ctrl, so the plain press must neither
  // send a command, open a question nor open a window, as the three checks below verify.
  for (int letter : {'R', 'D', 'E', 'C', 'V', 'A'})
    key(letter, false);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(p.dialogs().empty());
  EXPECT_TRUE(panel_->opened.empty());

  // Delete asks even though the server does not ask for removals; No removes nothing.
  key(VK_DELETE, false);
  ASSERT_EQ(p.dialogs().size(), 1u);
  EXPECT_EQ(std::string(p.dialogs()[0]->caption.c_str()), "Confirm Device Remove");
  // Answer 0 is "No": the device stays and so does the selection, which lets Ctrl+D below act on
  // the same row.
  p.dialogs()[0]->answer(0);
  EXPECT_TRUE(sent().empty());

  key('D', true);
  EXPECT_EQ(sent(), (std::vector<Edit>{{"SETOBJ", 1107, -1, false}}));
  p.mark();
  // Ctrl+R sends the removal at once, with no question to answer, unlike Delete above.
  key('R', true);
  EXPECT_EQ(sent(), (std::vector<Edit>{{"REMOVEOBJ", 1107, -1, false}}));
  // Insert adds: a new object's window.
  key(VK_INSERT, false);
  ASSERT_EQ(panel_->opened.size(), 1u);
  // The object handed to the window has no id yet, which is how a new object is told from the
  // settings of an existing one.
  EXPECT_EQ(panel_->opened[0], (std::vector<uint32_t>{BaseObject::noId}));
}

TEST_F(ListPanelTest, PasteFollowsTheClipboardsTypeAndAsksFirst) {
  make(defaultFeatures);
  Clipboard* clipboard = getClipboard();
  struct Step {
    char const* text;
    bool asks;
  } const steps[] = {{typeExport, false}, {"just text", false}, {deviceExport, true}};
  p.mark();
  for (Step const& step : steps) {
    // Clears the dialogs recorded so far, so each step's count starts from zero.
    toolkit_fakes::reset();
    clipboard->setText(step.text);
    // The panel learns of the new clipboard text through messages, so they must be handled before
    // the paste is tried.
    platform::pumpUntilIdle();
    bar()->click(PasteCommand);
    // Both the button and the key try to paste, yet the last step expects one dialog and not two:
    // while the first question is open, the second press adds none.
    key('V', true);
    EXPECT_EQ(p.dialogs().size(), step.asks ? 1u : 0u) << step.text;
  }
  ASSERT_EQ(p.dialogs().size(), 1u);
  EXPECT_EQ(std::string(p.dialogs()[0]->text.c_str()), "Add 1 Device to the server: pasted-1?");
  EXPECT_TRUE(sent().empty());
  p.dialogs()[0]->answer(0);
  EXPECT_TRUE(sent().empty());

  key('V', true);
  // Answered dialogs stay in the list, so the new question is the second entry, at index 1.
  ASSERT_EQ(p.dialogs().size(), 2u);
  p.dialogs()[1]->answer(1);
  std::vector<Edit> edits = sent();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].cmd, "PASTE");
  bool found = false;
  ASSERT_TRUE(runUntil([&] {
    // The test doesn't know the id the new device gets, so it looks for the name in the mirror
    // until the addition arrives.
    for (BaseObject* o = p.devices->next(nullptr); o; o = p.devices->next(o))
      found = found || o->name() == "pasted-1";
    return found;
  }));
}

TEST_F(ListPanelTest, AQuestionOpenWhenThePanelGoesActsOnNothing) {
  make(defaultFeatures);
  select({1108});
  p.mark();
  key(VK_DELETE, false);
  ASSERT_EQ(p.dialogs().size(), 1u);
  // This reference keeps the dialog alive, so it can still be answered after the panel has gone.
  ref_ptr<toolkit_fakes::FakeDialog> question = p.dialogs()[0];
  // Both the frame's hold on the panel and the test's own must go, or the panel would live on and
  // its question with it.
  frame_->setCenter(nullptr);
  panel_ = nullptr;
  EXPECT_FALSE(question->open);
  // Answer 1 is "Yes". Coming after the panel has gone, it must not remove 1108, which the log and
  // the server's own objects both confirm.
  question->answer(1);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(p.exists(1108));
}

TEST_F(ListPanelTest, CopyThenPasteAddsOneCopyAndRemovesNothing) {
  make(defaultFeatures);
  select({1106});
  p.mark();
  key('C', true);
  // Waits until no command is pending, so the server has answered the copy before its log is
  // compared.
  ASSERT_TRUE(runUntil([&] { return p.session->confirmer()->pendingCount() == 0; }));
  EXPECT_EQ(sent(), (std::vector<Edit>{{"COPY", 1106, -1, true}}));
  EXPECT_TRUE(p.exists(1106));
  // Paste asks only when the clipboard's type fits the list, so Ctrl+V pressed before the watcher
  // reports "Device" would open no question.
  ASSERT_TRUE(runUntil([&] { return getClipboardTypeWatcher()->getTypeName() == "Device"; }));
  p.mark();
  key('V', true);
  ASSERT_EQ(p.dialogs().size(), 1u);
  EXPECT_EQ(std::string(p.dialogs()[0]->text.c_str()), "Add 1 Device to the server: srv-3?");
  p.dialogs()[0]->answer(1);
  std::vector<Edit> edits = sent();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].cmd, "PASTE");
  int named = 0;
  ASSERT_TRUE(runUntil([&] {
    // The condition is run again and again, so the count starts over each time; otherwise a single
    // "srv-3" seen in two passes would add up to 2.
    named = 0;
    for (BaseObject* o = p.devices->next(nullptr); o; o = p.devices->next(o))
      named += o->name() == "srv-3";
    // Exactly two are wanted, the original and its copy. One would mean that the paste added
    // nothing or that the copy cost the original.
    return named == 2;
  }));
}

TEST_F(ListPanelTest, ADropMovesTheSelectionInItsOrderToTheMark) {
  AMirror* types = p.session->getListMirror<DeviceType>(14, true);
  // The order is read by walking the mirror, so the mirror must be complete first.
  ASSERT_TRUE(types && runUntil([&] { return types->isFresh(); }));
  auto order = [&] {
    std::vector<uint32_t> ids;
    for (BaseObject* o = types->next(nullptr); o; o = types->next(o))
      ids.push_back(o->getId());
    return ids;
  };
  ASSERT_EQ(order(), (std::vector<uint32_t>{1010, 1011, 1012, 1013}));
  make(ManualOrder | CanMove | CanRemove, types);
  select({1012, 1013});
  p.mark();
  // The mark above the first row: the row above it is none.
  TableEvent drop(types->find(1012), 0, -1);
  panel_->table()->rowDropEvent()->fire(&drop);
  // From 1010, 1011, 1012, 1013 the first move gives 1013, 1010, 1011, 1012, and the second puts
  // 1012 before 1013. The other way round, 1012 would be placed before a 1013 still at the end.
  EXPECT_EQ(sent(), (std::vector<Edit>{{"MOVEOBJ", 1013, 1010, true}, {"MOVEOBJ", 1012, 1013, true}}));
  ASSERT_TRUE(runUntil([&] { return order() == std::vector<uint32_t>{1012, 1013, 1010, 1011}; }));

  // The mark after 1010: the rows go before 1011, the row below it.
  panel_->table()->reload();
  select({1013});
  p.mark();
  // The event names the row above the mark, but the command needs the row to go before. After 1010
  // comes 1011 in the order now shown, so 1011 is what gets sent.
  TableEvent after(types->find(1013), 0, 1010);
  panel_->table()->rowDropEvent()->fire(&after);
  EXPECT_EQ(sent(), (std::vector<Edit>{{"MOVEOBJ", 1013, 1011, false}}));
  ASSERT_TRUE(runUntil([&] { return order() == std::vector<uint32_t>{1012, 1010, 1013, 1011}; }));
}

TEST_F(ListPanelTest, SettingsOpensCopiesOfTheSelectedRows) {
  make(defaultFeatures);
  select({1105, 1104});
  MenuEvent settings(SettingsCommand, 0, 1105);
  panel_->table()->menuCommandEvent()->fire(&settings);
  ASSERT_EQ(panel_->opened.size(), 1u);
  // One window gets both objects, in the order they were selected and not by id.
  EXPECT_EQ(panel_->opened[0], (std::vector<uint32_t>{1105, 1104}));
  // Copies, never the mirror's own objects.
  EXPECT_NE(panel_->openedObjects[0].get(), p.devices->find(1105));

  // With CanOpen alone, the same event opens just the first selected row, 1105. make() builds a
  // new panel, so its record of opened windows starts empty.
  make(CanOpen);
  select({1105, 1104});
  panel_->table()->menuCommandEvent()->fire(&settings);
  ASSERT_EQ(panel_->opened.size(), 1u);
  EXPECT_EQ(panel_->opened[0], (std::vector<uint32_t>{1105}));
  // 1109 is not part of the selection: activating a row opens that row, whatever is selected.
  TableEvent activate(p.devices->find(1109), 0, -1);
  panel_->table()->activateEvent()->fire(&activate);
  ASSERT_EQ(panel_->opened.size(), 2u);
  EXPECT_EQ(panel_->opened[1], (std::vector<uint32_t>{1109}));
}

}  // namespace listpaneltest
