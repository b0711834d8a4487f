// A server panel view against the test server: the command each title-bar button and insertOnTop
// sends (read from the server's traffic), "Split Horizontaly" changing nothing until the server's
// elements arrive and then two leaves, a refused command reported, locked panels, the tree built
// again from element notifications in any order, panels inside themselves, leaf states through
// objMeta (too large ones stored empty), showOnly and openPanelWindow twice.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "client/panel/AllObjects.h"
#include "client/panel/PanelBase.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelSplit.h"
#include "client/panel/PanelView.h"
#include "client/panel/PanelWindow.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/Registrations.h"
#include "common/mirror/ObjectEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "platform/headless/Headless.h"

namespace panelserverviewtest {

using namespace paneltree;

constexpr uint32_t mainPanel = 1045;
constexpr uint32_t topLeaf = 1046;

// A panel with a saved state of a chosen size; load records what it was given.
class StatePanel final : public PanelBase {
 public:
  StatePanel(IBase* parent, std::string title) : PanelBase(parent), title_(std::move(title)) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  string getTitle() override { return title_.c_str(); }
  void save(OldMessage& message) override { message.setString("text", string(stateSize, 'x')); }
  void load(OldMessage const& message) override { loaded = message.getString("text").size(); }
  void changed() { fireStateChanged(); }

  static inline uint32_t stateSize = 10;
  int loaded = -1;

 private:
  ~StatePanel() override = default;
  std::string title_;
  int count_ = 0;
};

IPanel* makeStatePanel(Session*, IBase* parent, ObjectList* collection) {
  return new StatePanel(parent, collection->name().c_str());
}

ref_ptr<IEnum> serverTestObjects;
IEnum* serverTestAllObjects(Session*) {
  return serverTestObjects.get();
}
WindowManager* serverTestManager = nullptr;

// A session that knows the panel it logged in with, as the program's session learns it.
class LoginSession final : public Session {
 public:
  void setLoginPanel(uint32_t id) { loginPanelId_ = id; }
};
WindowManager* serverTestWindowManager(Session*) {
  return serverTestManager;
}

struct SentCommand {
  uint32_t command, element, splitType;
  bool existingFirst;
  uint32_t object;
  bool operator==(SentCommand const& o) const {
    return command == o.command && element == o.element && splitType == o.splitType &&
           existingFirst == o.existingFirst && object == o.object;
  }
};

std::ostream& operator<<(std::ostream& os, SentCommand const& c) {
  return os << "{" << c.command << ", " << c.element << ", " << c.splitType << ", " << c.existingFirst << ", "
            << c.object << "}";
}

uint32_t numberIn(std::string const& text, std::string const& field) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(field + "=(0x[0-9a-f]+|[0-9]+|true|false)")))
    return 0xdead;
  std::string v = m[1];
  if (v == "true" || v == "false")
    return v == "true";
  return uint32_t(std::stoul(v, nullptr, 0));
}

class PanelServerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    installToolkitServices();
    registerObjectTypes();
    // The panels shown inside panel elements, as the program enters them at start-up.
    registerPanelViews();
    peer_.emplace();
    ASSERT_TRUE(peer_->ready());
    peer_->connect();
    ASSERT_TRUE(peer_->runUntilState(2));
    Session* session = peer_->session;
    panels_ = session->getMirror<Panel>();
    elements_ = session->getMirror<PanelElement>();
    ASSERT_TRUE(panels_ && elements_);
    ASSERT_TRUE(testing_transport::runUntil([&] { return panels_->isFresh() && elements_->isFresh(); }));
    local_ = new ObjectEnum;
    serverTestObjects = createEnumUnion(createEnumUnion(session->rootMirror(), panels_), local_);
    setAllObjectsFactory(&serverTestAllObjects);
    ViewRegistry::instance()->add("State Test Kind", &makeStatePanel, false);
    frame_ = createTopWindow(nullptr, "panel", nullptr, 0, 0, true, Point(600, 400));
    ASSERT_TRUE(frame_);
  }
  void TearDown() override {
    view_ = nullptr;
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
    setSessionWindowManagerLookup(nullptr);
    serverTestManager = nullptr;
    ViewRegistry::instance()->remove("State Test Kind");
    setAllObjectsFactory(nullptr);
    serverTestObjects = nullptr;
    local_ = nullptr;
    panels_ = elements_ = nullptr;
    peer_.reset();
  }

  PanelView* open(uint32_t panelId = mainPanel) {
    auto* panel = panels_->findAs<Panel>(panelId);
    if (!panel)
      return nullptr;
    ref_ptr<IPanel> made = ViewRegistry::instance()->createView(peer_->session, frame_, panel);
    view_ = dynamic_cast<PanelView*>(made.get());
    if (!view_)
      return nullptr;
    view_->paneWindow()->setRect(nullptr, Rect(0, 0, 600, 400), 0);
    view_->pane()->layout();
    if (!testing_transport::runUntil([&] { return !view_->isLoading(); }))
      return nullptr;
    return view_;
  }
  bool control(std::string const& request) { return peer_->control(request); }
  bool add(std::string const& object) { return control(R"({"op": "add", "object": )" + object + "}"); }
  bool set(uint32_t id, std::string const& fields) {
    return control(R"({"op": "set", "id": )" + std::to_string(id) + R"(, "fields": {"fields": )" + fields +
                   "}}");
  }
  std::string get(uint32_t id) {
    return peer_->controlAnswer(R"({"op": "get", "id": )" + std::to_string(id) + "}");
  }
  uint32_t serverTop() {
    std::smatch m;
    std::string answer = get(mainPanel);
    return std::regex_search(answer, m, std::regex("\"topElementID\": ([0-9]+)")) ? uint32_t(std::stoul(m[1]))
                                                                                  : 0xdead;
  }
  // The panel commands the server received, in order.
  std::vector<SentCommand> sentCommands() {
    std::vector<SentCommand> out;
    for (std::string const& line : peer_->incoming()) {
      if (line.find("SYS_TO=[103, 59]") == std::string::npos || line.find("zorv::1032") == std::string::npos)
        continue;
      out.push_back({numberIn(line, "SYS_CMD"), numberIn(line, "zorv::1032"), numberIn(line, "zorv::1033"),
                     numberIn(line, "zorv::1034") == 1, numberIn(line, "zorv::1035")});
    }
    return out;
  }
  // Runs the loop until the server answered everything sent so far and the view has its changes.
  void settle() { ASSERT_TRUE(peer_->settle()); }
  std::vector<uint32_t> leafIds() {
    std::vector<uint32_t> ids;
    for (PanelLeaf* leaf : view_->leaves())
      ids.push_back(leaf->element()->getId());
    return ids;
  }
  PanelLeaf* leafOf(uint32_t elementId) {
    return dynamic_cast<PanelLeaf*>(view_->root()->findElement(elementId));
  }
  ref_ptr<ObjectList> localCollection(uint32_t id, char const* name) {
    ref_ptr<ObjectList> list = new ObjectList;
    list->setId(id);
    list->setName(name);
    list->type = "State Test Kind";
    local_->insert(list);
    return list;
  }

  std::optional<testing_session::SessionPeer> peer_;
  ref_ptr<AMirror> panels_;
  ref_ptr<AMirror> elements_;
  ref_ptr<ObjectEnum> local_;
  ref_ptr<TopWindow> frame_;
  ref_ptr<PanelView> view_;
};

TEST_F(PanelServerViewTest, EachButtonSendsItsCommand) {
  ASSERT_TRUE(open());
  EXPECT_TRUE(view_->serverMode());
  EXPECT_FALSE(view_->isLocked()) << "the login panel";
  constexpr uint32_t none = 0xFFFFFFFF;
  struct Case {
    int button;
    SentCommand sent;
  } cases[] = {
      {insertLeft, {1, topLeaf, 0, false, none}},       {insertRight, {1, topLeaf, 0, true, none}},
      {insertAbove, {1, topLeaf, 1, false, none}},      {insertBelow, {1, topLeaf, 1, true, none}},
      {splitHorizontally, {1, topLeaf, 0, true, none}}, {splitVertically, {1, topLeaf, 1, true, none}},
      {closeButton, {2, topLeaf, 0, false, none}},
  };
  size_t count = 0;
  for (auto const& c : cases) {
    PanelLeaf* leaf = leafOf(topLeaf);
    ASSERT_TRUE(leaf) << c.button;
    view_->onButton(leaf, c.button);
    settle();
    std::vector<SentCommand> sent = sentCommands();
    ASSERT_EQ(sent.size(), ++count) << c.button;
    EXPECT_EQ(sent.back(), c.sent) << "button " << c.button;
  }
  // The gap sends nothing.
  view_->onButton(view_->leaves()[0], gap);
  settle();
  EXPECT_EQ(sentCommands().size(), count);

  // insertOnTop: a new top element showing the collection, then "Close" for every leaf that showed
  // it already.
  uint32_t shown = view_->leaves().back()->element()->getId();
  ASSERT_TRUE(set(shown, R"({"objID": 1045})"));
  settle();
  uint32_t root = view_->root()->element()->getId();
  ref_ptr<ObjectList> collection = new ObjectList;
  collection->setId(1045);
  view_->insertOnTop(collection);
  settle();
  std::vector<SentCommand> sent = sentCommands();
  ASSERT_EQ(sent.size(), count + 2);
  EXPECT_EQ(sent[count], (SentCommand{1, root, 1, false, 1045}));
  EXPECT_EQ(sent[count + 1], (SentCommand{2, shown, 0, false, none}));
}

TEST_F(PanelServerViewTest, SplitHorizontalyWaitsForTheServersElements) {
  ASSERT_TRUE(open());
  ASSERT_EQ(leafIds(), std::vector<uint32_t>{topLeaf});
  PanelLeaf* leaf = leafOf(topLeaf);
  // The map it names has no view here: the leaf is empty and, as the root, offers the splits only.
  EXPECT_EQ(leaf->panel(), nullptr);
  EXPECT_EQ(leaf->shownButtons(), 0x30u);
  view_->onButton(leaf, splitHorizontally);
  EXPECT_EQ(leafIds(), std::vector<uint32_t>{topLeaf}) << "nothing changes before the server answers";
  settle();
  uint32_t top = serverTop();
  ASSERT_NE(top, topLeaf);
  EXPECT_EQ(view_->root()->element()->getId(), top);
  std::vector<uint32_t> ids = leafIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], topLeaf);
  EXPECT_EQ(leafOf(ids[0])->lastRect(), Rect(0, 0, 299, 400));
  EXPECT_EQ(leafOf(ids[1])->lastRect(), Rect(302, 0, 600, 400));
  // The leaf that was split keeps its element but is a new node.
  EXPECT_EQ(leafOf(topLeaf)->shownButtons() & buttonBit(closeButton), buttonBit(closeButton));
}

TEST_F(PanelServerViewTest, ARefusedCommandIsReported) {
  ASSERT_TRUE(open());
  std::vector<std::string> refusals;
  view_->setCommandFailedCallback([&](string const& text) { refusals.push_back(text.c_str()); });
  ASSERT_TRUE(control(
      R"({"op": "error", "errno": "ERROR_NOTALLOWED", "errstr": "panel is read only", "cmd": 1, "path": [103, 59], "count": 1})"));
  view_->onButton(leafOf(topLeaf), splitVertically);
  settle();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_NE(refusals[0].find("panel is read only"), std::string::npos) << refusals[0];
  EXPECT_EQ(serverTop(), topLeaf);
  EXPECT_NE(peer_->quiet.text().find("panel command refused"), std::string::npos);

  // In a panel window the refusal shows in the window's status bar.
  ref_ptr<PanelWindow> window = new PanelWindow(peer_->session, mainPanel);
  auto* shown = dynamic_cast<PanelView*>(window->view());
  ASSERT_TRUE(shown);
  ASSERT_TRUE(testing_transport::runUntil([&] { return !shown->isLoading(); }));
  EXPECT_FALSE(window->statusBar());
  ASSERT_TRUE(control(
      R"({"op": "error", "errno": "ERROR_NOTALLOWED", "errstr": "panel is read only", "cmd": 2, "path": [103, 59], "count": 1})"));
  shown->onButton(shown->leaves()[0], closeButton);
  settle();
  EXPECT_TRUE(window->statusBar());
  EXPECT_NE(std::string(window->statusText().c_str()).find("panel is read only"), std::string::npos);
  window->frame()->getWindow()->destroy();
}

TEST_F(PanelServerViewTest, LockedPanelsOfferNothing) {
  // Another panel with an administrator text is locked for this session; the login panel with the
  // same text is not; "locked" locks it for everyone.
  ASSERT_TRUE(add(
      R"({"type": "Panel", "id": 1700, "name": "ops", "fields": {"type": "Panel Element", "topElementID": 1701, "admin": "ops"}})"));
  ASSERT_TRUE(add(R"({"type": "Panel Element", "id": 1701, "fields": {"panelID": 1700}})"));
  settle();
  ASSERT_TRUE(open(1700));
  EXPECT_TRUE(view_->isLocked());
  EXPECT_EQ(view_->leaves()[0]->shownButtons(), 0u);
  ref_ptr<ObjectList> collection = localCollection(5300, "kept out");
  ShowRequest request(collection, 1701, nullptr);
  view_->onShowRequest(&request);
  EXPECT_EQ(view_->leaves()[0]->panel(), nullptr);
  view_->startListDrag(collection);
  EXPECT_EQ(view_->draggedCollection(), nullptr);

  view_ = nullptr;
  ASSERT_TRUE(set(mainPanel, R"({"admin": "ops"})"));
  settle();
  ASSERT_TRUE(open());
  EXPECT_TRUE(view_->isLocked()) << "a session that did not log in with it";
  view_ = nullptr;
  ref_ptr<LoginSession> mine = new LoginSession;
  int reached = -1;
  mine->connect(*peer_->info, [&](int state) { reached = state; });
  ASSERT_TRUE(testing_transport::runUntil([&] { return reached == 2; }));
  mine->setLoginPanel(mainPanel);
  auto* panel = panels_->findAs<Panel>(mainPanel);
  ref_ptr<IPanel> made = ViewRegistry::instance()->createView(mine, frame_, panel);
  view_ = dynamic_cast<PanelView*>(made.get());
  ASSERT_TRUE(view_);
  view_->paneWindow()->setRect(nullptr, Rect(0, 0, 600, 400), 0);
  ASSERT_TRUE(testing_transport::runUntil([&] { return !view_->isLoading(); }));
  EXPECT_FALSE(view_->isLocked()) << "the session that logged in with it";
  EXPECT_EQ(view_->leaves()[0]->shownButtons(), 0x30u);
  ASSERT_TRUE(set(mainPanel, R"({"locked": true})"));
  // The leaves take the lock at the layout the change posts, after the view has seen it.
  ASSERT_TRUE(testing_transport::runUntil([&] {
    return view_->isLocked() && !view_->leaves().empty() && view_->leaves()[0]->shownButtons() == 0u;
  }));
  EXPECT_EQ(view_->leaves()[0]->shownButtons(), 0u);
  view_ = nullptr;
  made = nullptr;
  frame_->getWindow()->destroy();
  platform::pumpUntilIdle();
  mine->disconnect();
}

TEST_F(PanelServerViewTest, TheTreeFollowsElementsInAnyOrder) {
  ASSERT_TRUE(open());
  struct Step {
    char const* what;
    std::string request;
  };
  auto element = [](uint32_t id, std::string const& fields) {
    return R"({"op": "add", "object": {"type": "Panel Element", "id": )" + std::to_string(id) +
           R"(, "fields": {"panelID": 1045)" + fields + "}}}";
  };
  auto top = [](uint32_t id) {
    return R"({"op": "set", "id": 1045, "fields": {"fields": {"topElementID": )" + std::to_string(id) + "}}}";
  };
  uint32_t base = 1800;
  // Each order builds a split of the top leaf and a new leaf, and makes it the top.
  std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
  for (auto const& order : orders) {
    uint32_t split = base, leaf = base + 1;
    std::string steps[] = {
        element(leaf, ""),
        element(split,
                R"(, "split": true, "splitType": 1, "firstID": 1046, "secondID": )" + std::to_string(leaf)),
        top(split),
    };
    for (int i : order)
      ASSERT_TRUE(control(steps[i]));
    settle();
    EXPECT_EQ(view_->root()->element()->getId(), split) << order[0] << order[1] << order[2];
    EXPECT_EQ(leafIds(), (std::vector<uint32_t>{topLeaf, leaf})) << order[0] << order[1] << order[2];
    EXPECT_EQ(leafOf(leaf)->lastRect(), Rect(0, 202, 600, 400)) << order[0] << order[1] << order[2];
    // Back to the single leaf for the next order.
    ASSERT_TRUE(control(top(topLeaf)));
    settle();
    EXPECT_EQ(leafIds(), std::vector<uint32_t>{topLeaf});
    base += 2;
  }
  // An element naming a parent that is not in the tree changes nothing.
  ASSERT_TRUE(control(element(1900, R"(, "split": true, "firstID": 4242, "secondID": 4243)")));
  ASSERT_TRUE(set(1900, R"({"firstID": 1046})"));
  settle();
  EXPECT_EQ(leafIds(), std::vector<uint32_t>{topLeaf});
  // A split naming itself below shows an empty leaf there instead of nesting without end.
  ASSERT_TRUE(control(element(1901, R"(, "split": true, "firstID": 1046, "secondID": 1901)")));
  ASSERT_TRUE(control(top(1901)));
  settle();
  EXPECT_EQ(leafIds(), (std::vector<uint32_t>{topLeaf, BaseObject::noId}));
  // A top element that does not exist: one empty leaf.
  ASSERT_TRUE(control(top(4444)));
  settle();
  ASSERT_EQ(view_->leaves().size(), 1u);
  EXPECT_EQ(view_->leaves()[0]->panel(), nullptr);
}

TEST_F(PanelServerViewTest, APanelIsNeverShownInsideItself) {
  // Panel 1600 shows the main panel in its only leaf; the main panel's leaf then shows 1600.
  ASSERT_TRUE(add(
      R"({"type": "Panel", "id": 1600, "name": "inner", "fields": {"type": "Panel Element", "topElementID": 1601}})"));
  ASSERT_TRUE(add(R"({"type": "Panel Element", "id": 1601, "fields": {"panelID": 1600, "objID": 1045}})"));
  settle();
  ASSERT_TRUE(open());
  ASSERT_TRUE(set(topLeaf, R"({"objID": 1600})"));
  settle();
  PanelLeaf* leaf = leafOf(topLeaf);
  auto* inner = dynamic_cast<PanelView*>(leaf->panel());
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->panel()->getId(), 1600u);
  ASSERT_TRUE(testing_transport::runUntil([&] { return !inner->isLoading(); }));
  ASSERT_EQ(inner->leaves().size(), 1u);
  EXPECT_EQ(inner->leaves()[0]->element()->objID, 1045u);
  EXPECT_EQ(inner->leaves()[0]->panel(), nullptr);
  // Shown in its own element directly: empty too.
  ASSERT_TRUE(set(topLeaf, R"({"objID": 1045})"));
  settle();
  EXPECT_EQ(leafOf(topLeaf)->element()->objID, 1045u);
  EXPECT_EQ(leafOf(topLeaf)->panel(), nullptr);
}

TEST_F(PanelServerViewTest, LeafStatesTravelInTheirElements) {
  ref_ptr<ObjectList> collection = localCollection(5400, "stateful");
  ASSERT_TRUE(set(topLeaf, R"({"objID": 5400})"));
  settle();
  ASSERT_TRUE(open());
  auto* panel = dynamic_cast<StatePanel*>(leafOf(topLeaf)->panel());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->loaded, -1) << "no state stored yet";
  StatePanel::stateSize = 300;
  std::string const history = peer_->controlAnswer(R"({"op": "list", "list": 2})");
  panel->changed();
  settle();
  EXPECT_NE(get(topLeaf).find("\"objMeta\": \""), std::string::npos);
  EXPECT_EQ(get(topLeaf).find("\"objMeta\": \"\""), std::string::npos) << "the state is stored";
  // The element goes out as a command with the command flag set; what the server makes of a
  // view's state is its own: this one names no new action to undo.
  std::vector<uint32_t> flags;
  for (std::string const& line : peer_->incoming()) {
    if (line.find("SYS_TO=[103, 77]") != std::string::npos && line.find("CMD_SETOBJ") != std::string::npos)
      flags.push_back(numberIn(line, "zorv::1002"));
  }
  EXPECT_EQ(flags, std::vector<uint32_t>{1});
  EXPECT_EQ(peer_->controlAnswer(R"({"op": "list", "list": 2})"), history);
  // A view opened now loads it.
  view_ = nullptr;
  ASSERT_TRUE(open());
  panel = dynamic_cast<StatePanel*>(leafOf(topLeaf)->panel());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->loaded, 300);
  // Too large a state is stored empty, and the element still goes out.
  StatePanel::stateSize = 9000;
  panel->changed();
  settle();
  EXPECT_NE(get(topLeaf).find("\"objMeta\": \"\""), std::string::npos) << get(topLeaf);
  EXPECT_NE(peer_->quiet.text().find("does not fit 8192 bytes"), std::string::npos);
  StatePanel::stateSize = 10;
}

TEST_F(PanelServerViewTest, APanelTellingItShowsItsOwnObjectStays) {
  // A map window tells its container once its map is loaded that the map is shown; a new view of
  // the same object in its place would tell it again, for ever.
  ref_ptr<ObjectList> collection = localCollection(5500, "shown");
  ASSERT_TRUE(set(topLeaf, R"({"objID": 5500})"));
  settle();
  ASSERT_TRUE(open());
  IPanel* shown = leafOf(topLeaf)->panel();
  ASSERT_TRUE(shown);
  ShowRequest notice(collection, BaseObject::noId, shown);
  view_->onShowRequest(&notice);
  EXPECT_EQ(leafOf(topLeaf)->panel(), shown);
  // Another object asked for by the same panel replaces it, as before.
  ref_ptr<ObjectList> other = localCollection(5501, "other");
  ShowRequest request(other, BaseObject::noId, shown);
  view_->onShowRequest(&request);
  EXPECT_NE(leafOf(topLeaf)->panel(), shown);
  EXPECT_EQ(leafOf(topLeaf)->element()->objID, 5501u);
}

TEST_F(PanelServerViewTest, ShowOnlyClosesTheOtherLeaves) {
  ASSERT_TRUE(open());
  view_->onButton(leafOf(topLeaf), splitVertically);
  settle();
  view_->onButton(leafOf(topLeaf), splitHorizontally);
  settle();
  std::vector<uint32_t> ids = leafIds();
  ASSERT_EQ(ids.size(), 3u);
  size_t before = sentCommands().size();
  ref_ptr<ObjectList> collection = localCollection(5500, "only");
  view_->showOnly(collection);
  settle();
  std::vector<SentCommand> sent = sentCommands();
  ASSERT_EQ(sent.size(), before + 2);
  EXPECT_EQ(sent[before], (SentCommand{2, ids[0], 0, false, 0xFFFFFFFF}));
  EXPECT_EQ(sent[before + 1], (SentCommand{2, ids[1], 0, false, 0xFFFFFFFF}));
  ASSERT_EQ(leafIds(), std::vector<uint32_t>{ids[2]});
  EXPECT_EQ(view_->root()->element()->objID, 5500u);
  // The root shows it already: nothing is sent.
  view_->showOnly(collection);
  settle();
  EXPECT_EQ(sentCommands().size(), before + 2);
}

TEST_F(PanelServerViewTest, OpenPanelWindowTwiceRaisesTheSameWindow) {
  ref_ptr<WindowManager> manager = new WindowManager;
  serverTestManager = manager;
  setSessionWindowManagerLookup(&serverTestWindowManager);
  IPanel* first = openPanelWindow(peer_->session, mainPanel);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getTitle(), "Main panel");
  EXPECT_EQ(manager->find("panel", mainPanel), first);
  IWindow* frame = getParentWindow(first);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->getText(), "Main panel");
  EXPECT_EQ(openPanelWindow(peer_->session, mainPanel), first);
  EXPECT_EQ(openPanelWindow(peer_->session, 4242), nullptr);
  // Renamed on the server: the title follows; removed: the window closes.
  ASSERT_TRUE(control(R"({"op": "set", "id": 1045, "fields": {"name": "Renamed"}})"));
  settle();
  EXPECT_EQ(frame->getText(), "Renamed");
  manager->closeAll();
  platform::pumpUntilIdle();
  EXPECT_EQ(manager->find("panel", mainPanel), nullptr);
}

}  // namespace panelserverviewtest
