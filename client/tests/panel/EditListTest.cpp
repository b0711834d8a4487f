// A checked-list field's "Edit List" in a connected GUI session against the test server: the
// press opens the panel of the list in a window of the session's window manager (a second press
// raises the same one, a target that names no list opens nothing), and the checked list follows
// the devices the server removes, adds and renames while the window is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MainTesting.h"
#include "client/panel/IPanel.h"
#include "client/session/GuiSession.h"
#include "client/views/Registrations.h"
#include "common/types/Device.h"
#include "gui/control/Toolbar.h"
#include "gui/value/CheckedList.h"
#include "gui/view/CheckedListField.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/TestPeer.h"

namespace editlisttest {

class EditListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<testing_transport::TestPeer>(std::vector<std::string>{"--password", "secret"});
    ASSERT_TRUE(peer_->ready());
    // The device list's panel is the object views' device view.
    registerClientViews();
    parent_ = new testing_main::PlainWidget;
    window_ = createCanvasWindow(nullptr, parent_, WS_POPUP, 0, false, true);
    ASSERT_TRUE(window_);
    session_ = new GuiSession(window_);
    ref_ptr<ServerInfo> info = testing_main::plainTestServer(peer_->port());
    session_->connect(*info, [this](int state) { connected_ = connected_ || state == 2; });
    ASSERT_TRUE(testing_transport::runUntil([this] { return connected_; }));
    devices_ = session_->getMirror<Device>();
    ASSERT_TRUE(devices_);
    ASSERT_EQ(devices_->path().size(), 2u);
    deviceList_ = devices_->path()[1];
    frame_ = createTopWindow(nullptr, "fields", nullptr, 0, 0, true, Point(400, 300));
    ASSERT_TRUE(frame_);
  }
  void TearDown() override {
    field_ = nullptr;
    label_ = nullptr;
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    frame_ = nullptr;
    devices_ = nullptr;
    if (session_)
      session_->disconnect();
    session_ = nullptr;
    if (window_)
      window_->destroy();
  }

  // A field over the session's devices with device 1100 checked, built in the frame, loaded and
  // shown.
  void build(int target) {
    field_ = createCheckedListField("Devices", &checked_, devices_, 10, session_, target);
    label_ = field_->createLabel(frame_);
    ASSERT_TRUE(label_);
    IBase* widget = field_->createWidget(frame_, label_);
    ASSERT_TRUE(widget);
    field_->load();
    // Shown, so that the table loads its rows when it paints.
    frame_->setCenter(widget);
    frame_->getWindow()->setRect(nullptr, Rect(0, 0, 400, 300), 0);
    frame_->getWindow()->show(true);
  }
  CheckedList* list() const { return static_cast<CheckedList*>(field_->getControl()); }
  // The ids the checked list's table shows, in ascending order.
  std::vector<uint32_t> shownIds() const {
    vector<uint32_t> shown = list()->getTable()->displayedIds();
    std::vector<uint32_t> ids(shown.begin(), shown.end());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The ids the device mirror holds, in ascending order.
  std::vector<uint32_t> mirrorIds() const {
    std::vector<uint32_t> ids;
    for (BaseObject* o = devices_->next(nullptr); o; o = devices_->next(o))
      ids.push_back(o->getId());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::string shownName(uint32_t id) const {
    BaseObject* o = list()->getTable()->getObjects()->find(id);
    return o ? o->name().c_str() : "(none)";
  }
  bool control(std::string const& request) {
    return peer_->control(request).find("\"ok\": true") != std::string::npos;
  }
  void pressEditList() { field_->getToolbar()->click(CheckedListField::editListId); }

  testing_main::MainWorld world_;
  std::unique_ptr<testing_transport::TestPeer> peer_;
  ref_ptr<testing_main::PlainWidget> parent_;
  ref_ptr<Window> window_;
  ref_ptr<GuiSession> session_;
  bool connected_ = false;
  ref_ptr<AMirror> devices_;
  uint32_t deviceList_ = 0;
  ref_ptr<TopWindow> frame_;
  vector<uint32_t> checked_{1100};
  ref_ptr<CheckedListField> field_;
  ref_ptr<IBase> label_;
};

TEST_F(EditListTest, ThePressOpensTheListsPanelOnce) {
  struct Case {
    char const* what;
    bool knownList;
    bool opens;
  } cases[] = {
      {"the device list", true, true},
      {"an id that names no list", false, false},
  };
  WindowManager* windows = session_->guiWindowManager();
  ASSERT_TRUE(windows);
  for (auto const& c : cases) {
    uint32_t target = c.knownList ? deviceList_ : 424242u;
    build(int(target));
    ASSERT_FALSE(HasFatalFailure()) << c.what;
    ASSERT_TRUE(field_->getToolbar()) << c.what;
    pressEditList();
    auto* view = static_cast<IPanel*>(windows->find("panel", target));
    EXPECT_EQ(view != nullptr, c.opens) << c.what;
    if (!view)
      continue;
    auto* shown = static_cast<IWindow*>(view->getInterface(iid::window));
    ASSERT_TRUE(shown) << c.what;
    EXPECT_TRUE(shown->isVisible()) << c.what;
    // A second press raises the window already open.
    pressEditList();
    EXPECT_EQ(windows->find("panel", target), static_cast<void*>(view)) << c.what;
  }
}

TEST_F(EditListTest, TheCheckedListFollowsTheEditsOfTheOpenList) {
  build(int(deviceList_));
  ASSERT_FALSE(HasFatalFailure());
  pressEditList();
  ASSERT_TRUE(session_->guiWindowManager()->find("panel", deviceList_));
  ASSERT_TRUE(testing_transport::runUntil([this] { return shownIds() == mirrorIds(); }));
  EXPECT_EQ(shownIds().size(), 20u);

  struct Step {
    char const* edit;
    uint32_t id;
    bool present;
    char const* name;
  } steps[] = {
      {R"({"op": "remove", "id": 1104})", 1104, false, nullptr},
      {R"({"op": "add", "object": {"type": "Device", "id": 1190, "name": "lab-1"}})", 1190, true, "lab-1"},
      {R"({"op": "set", "id": 1101, "fields": {"name": "core-renamed"}})", 1101, true, "core-renamed"},
      {R"({"op": "remove", "id": 1100})", 1100, false, nullptr},
  };
  for (auto const& s : steps) {
    ASSERT_TRUE(control(s.edit)) << s.edit;
    bool followed = testing_transport::runUntil([&] {
      std::vector<uint32_t> ids = shownIds();
      bool present = std::find(ids.begin(), ids.end(), s.id) != ids.end();
      return present == s.present && (!s.name || shownName(s.id) == s.name);
    });
    EXPECT_TRUE(followed) << s.edit;
    EXPECT_EQ(shownIds(), mirrorIds()) << s.edit;
  }
  // The checked entry that went stays in the value: only the user unchecks.
  field_->store();
  EXPECT_EQ(std::vector<uint32_t>(checked_.begin(), checked_.end()), (std::vector<uint32_t>{1100}));
}

}  // namespace editlisttest
