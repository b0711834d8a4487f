// The workspace view (a panel view in local mode): its three places and where their panels go,
// a companion shown twice, title-bar buttons changing the local tree, a collection inserted on top,
// and a collection dragged onto a leaf (and released outside every leaf).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/BaseContext.h"
#include "client/panel/PanelBase.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelSplit.h"
#include "client/panel/PanelView.h"
#include "client/panel/ViewRegistry.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace workspaceviewtest {

using namespace paneltree;

class PlacePanel final : public PanelBase {
 public:
  PlacePanel(IBase* parent, std::string title) : PanelBase(parent), title_(std::move(title)) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  string getTitle() override { return title_.c_str(); }
  IWindow* window() { return paneWindow(); }

 private:
  ~PlacePanel() override = default;
  std::string title_;
  int count_ = 0;
};

IPanel* makePlacePanel(Session*, IBase* parent, ObjectList* collection) {
  return new PlacePanel(parent, collection->name().c_str());
}

class WorkspaceViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    installToolkitServices();
    context_.emplace();
    frame_ = createTopWindow(nullptr, "workspace", nullptr, 0, 0, true, Point(600, 400));
    ASSERT_TRUE(frame_);
    view_ = new PanelView(nullptr, frame_);
    view_->paneWindow()->setRect(nullptr, Rect(0, 0, 600, 400), 0);
    view_->pane()->layout();
    ViewRegistry::instance()->add("Workspace Test Kind", &makePlacePanel, false);
  }
  void TearDown() override {
    ViewRegistry::instance()->remove("Workspace Test Kind");
    view_ = nullptr;
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
    context_.reset();
  }
  ref_ptr<PlacePanel> panel(char const* title) { return new PlacePanel(view_->canvas(), title); }
  ref_ptr<ObjectList> collection(uint32_t id, char const* name) {
    ref_ptr<ObjectList> list = new ObjectList;
    list->setId(id);
    list->setName(name);
    list->type = "Workspace Test Kind";
    return list;
  }
  PanelLeaf* leafShowing(IPanel* p) { return view_->root()->findPanel(p); }
  void mouse(UINT msg, WPARAM keys, int x, int y) {
    SendMessageW(view_->canvas()->getHandle(), msg, keys, MAKELPARAM(x, y));
  }

  std::optional<BaseContext> context_;
  ref_ptr<TopWindow> frame_;
  ref_ptr<PanelView> view_;
};

TEST_F(WorkspaceViewTest, ThePlacesAndWhereTheirPanelsGo) {
  EXPECT_EQ(view_->canvas()->getClientRect(), Rect(0, 0, 600, 400));
  EXPECT_FALSE(view_->isLoading());
  EXPECT_FALSE(view_->serverMode());
  EXPECT_FALSE(view_->isLocked());
  EXPECT_EQ(view_->getTitle(), "Panel");
  EXPECT_EQ(view_->getHiddenButtons(), 0x30u);
  EXPECT_EQ(view_->getPreferredSize(-1, -1), (Point{600, 400}));
  EXPECT_EQ(view_->getPreferredSize(300, -1), (Point{300, -1}));
  // Before the session fills it: only the companion's place holds a leaf, an empty one.
  ASSERT_EQ(view_->leaves().size(), 1u);
  EXPECT_EQ(view_->leaves()[0]->panel(), nullptr);

  ref_ptr<PlacePanel> contents = panel("contents");
  ref_ptr<PlacePanel> user = panel("user");
  ref_ptr<PlacePanel> map = panel("overview");
  view_->setContentsPanel(contents);
  view_->setUserPanel(user);
  view_->showCompanion(map);
  // A fifth of 600 for the left column, 70 % of 400 for the contents; no title bars.
  struct Case {
    PlacePanel* panel;
    Rect rect;
  } cases[] = {
      {contents, {0, 0, 119, 279}},
      {map, {0, 282, 119, 400}},
      {user, {122, 0, 600, 400}},
  };
  for (auto const& c : cases) {
    PanelLeaf* leaf = leafShowing(c.panel);
    ASSERT_TRUE(leaf) << c.panel->getTitle().c_str();
    EXPECT_EQ(leaf->lastRect(), c.rect) << c.panel->getTitle().c_str();
    EXPECT_EQ(c.panel->window()->getRect(), c.rect) << c.panel->getTitle().c_str();
    EXPECT_TRUE(c.panel->window()->hasVisibleStyle()) << c.panel->getTitle().c_str();
    EXPECT_EQ(leaf->shownButtons(), 0u) << "the workspace has no title bars";
  }

  // The same companion again changes nothing; another replaces it and its window goes.
  PanelLeaf* lower = leafShowing(map);
  view_->showCompanion(map);
  EXPECT_EQ(leafShowing(map), lower);
  ref_ptr<PlacePanel> chart = panel("chart");
  view_->showCompanion(chart);
  EXPECT_EQ(leafShowing(map), nullptr);
  EXPECT_EQ(map->window()->getHandle(), nullptr);
  EXPECT_EQ(leafShowing(chart)->lastRect(), Rect(0, 282, 119, 400));
  EXPECT_EQ(view_->leaves().size(), 3u);

  // A companion that closes its own window (an overview whose map went) leaves its place empty.
  PanelLeaf* place = leafShowing(chart);
  chart->window()->destroy();
  platform::pumpUntilIdle();
  EXPECT_EQ(place->panel(), nullptr);
  EXPECT_EQ(place->panelWindow(), nullptr);
  EXPECT_EQ(leafShowing(chart), nullptr);
}

TEST_F(WorkspaceViewTest, ButtonsChangeTheLocalTree) {
  ref_ptr<PlacePanel> user = panel("user");
  view_->setUserPanel(user);
  PanelLeaf* leaf = leafShowing(user);
  ASSERT_TRUE(leaf);
  // "Split Horizontaly": the leaf stays first, a new empty leaf beside it.
  view_->onButton(leaf, splitHorizontally);
  PanelSplit* split = view_->root()->parentOf(leaf);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first(), leaf);
  auto* added = dynamic_cast<PanelLeaf*>(split->second());
  ASSERT_TRUE(added);
  EXPECT_EQ(added->panel(), nullptr);
  EXPECT_EQ(split->element()->splitType, 0u);
  EXPECT_EQ(leaf->lastRect(), Rect(122, 0, 360, 400));
  // "Insert Above": a new leaf above the user's panel.
  view_->onButton(leaf, insertAbove);
  PanelSplit* above = view_->root()->parentOf(leaf);
  EXPECT_EQ(above->second(), leaf);
  EXPECT_EQ(above->element()->splitType, 1u);
  EXPECT_EQ(view_->root()->parentOf(above), split);
  // "Close" on the new leaf above: the user's leaf takes its parent's place.
  view_->onButton(static_cast<PanelLeaf*>(above->first()), closeButton);
  EXPECT_EQ(view_->root()->parentOf(leaf), split);
  EXPECT_EQ(split->first(), leaf);
}

TEST_F(WorkspaceViewTest, ACollectionInsertedOnTop) {
  ref_ptr<PanelNode> before = view_->root();
  ref_ptr<ObjectList> devices = collection(5100, "devices");
  view_->insertOnTop(devices);
  auto* top = dynamic_cast<PanelSplit*>(view_->root());
  ASSERT_TRUE(top);
  EXPECT_EQ(top->second(), before.get());
  EXPECT_EQ(top->element()->splitType, 1u);
  auto* leaf = dynamic_cast<PanelLeaf*>(top->first());
  ASSERT_TRUE(leaf && leaf->panel());
  EXPECT_EQ(leaf->panel()->getTitle(), "devices");
  EXPECT_EQ(leaf->lastRect(), Rect(0, 0, 600, 199));
  // A collection no view shows inserts nothing.
  ref_ptr<ObjectList> foreign = new ObjectList;
  foreign->type = "No Such Kind";
  view_->insertOnTop(foreign);
  EXPECT_EQ(view_->root(), top);
}

TEST_F(WorkspaceViewTest, DraggingACollectionOntoALeaf) {
  ref_ptr<PlacePanel> user = panel("user");
  view_->setUserPanel(user);
  ref_ptr<ObjectList> services = collection(5200, "services");
  view_->startListDrag(services);
  EXPECT_TRUE(view_->canvas()->hasCapture());
  mouse(WM_MOUSEMOVE, 0, 300, 200);
  PanelLeaf* target = view_->dropTarget();
  ASSERT_EQ(target, leafShowing(user));
  EXPECT_EQ(target->previewText(), "services");
  mouse(WM_MOUSEMOVE, 0, 300, 210);
  EXPECT_EQ(view_->dropTarget(), target);
  mouse(WM_LBUTTONUP, 0, 300, 210);
  EXPECT_FALSE(view_->canvas()->hasCapture());
  EXPECT_EQ(view_->dropTarget(), nullptr);
  EXPECT_EQ(view_->draggedCollection(), nullptr);
  EXPECT_EQ(target->previewText(), "");
  ASSERT_TRUE(target->panel());
  EXPECT_EQ(target->panel()->getTitle(), "services");
  EXPECT_EQ(target->element()->objID, 5200u);

  // Released outside every leaf (on the divider): only the cursor and the capture change.
  IPanel* shown = target->panel();
  view_->startListDrag(services);
  mouse(WM_MOUSEMOVE, 0, 120, 100);
  EXPECT_EQ(view_->dropTarget(), nullptr);
  mouse(WM_LBUTTONUP, 0, 120, 100);
  EXPECT_FALSE(view_->canvas()->hasCapture());
  EXPECT_EQ(target->panel(), shown);
  EXPECT_EQ(view_->draggedCollection(), nullptr);
}

}  // namespace workspaceviewtest
