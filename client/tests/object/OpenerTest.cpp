// The opener: windows made by the factory registered for the first object's type name, from
// copies of the mirror's objects once the mirror is complete, registered under the first
// object's id so that a second request raises the open window; ids the mirror lacks skipped,
// unknown types opening nothing, and waits withdrawn when the opener goes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ObjectBench.h"
#include "base/RefCountedAs.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowManager.h"

namespace {

// A settings window that only records how it was built.
class RecordingSettings : public RefCountedAs<IWindowHandler> {
 public:
  // Succeeds when a window came back: the reference converts to bool, so the callers' checks fail
  // on null. The window is made with this object as its handler.
  bool create() {
    window = createCanvasWindow(nullptr, this, WS_OVERLAPPEDWINDOW, 0, false, true);
    return window;
  }
  // Answers for the window interface alone and gives null for other ids, also for the window's id
  // before create() has run.
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  bool isTopLevel() const override { return true; }
  Point getPreferredSize(int, int) override { return Point{200, 100}; }
  void onDestroy() override {}

  ref_ptr<Window> window;
};

// One record per factory call, holding the arguments as they arrived. The objects and the widget
// are held by reference and so outlive the call; parent, session and context are plain pointers,
// kept for comparing.
struct Built {
  std::string type;
  IWindow* parent;
  Session* session;
  IBase* context;
  ref_ptr<ObjectArray> objects;
  ref_ptr<RecordingSettings> widget;
};

// Tests drive the opener and read built_ to see what it asked the factories for. An empty built_
// means that no factory was called.
class OpenerTest : public objbench::ObjectTest {
 protected:
  void SetUp() override {
    objbench::ObjectTest::SetUp();
    windows_ = createWindowManager();
    opener_ = new Opener(session(), windows_);
    // The table is the process's: an earlier test may have entered the program's windows. Keep
    // them aside, so that "Network" has no factory here, and put them back afterwards.
    for (char const* type : {"Device", "Device Group", "Network"}) {
      // The factory is copied before the entry is overwritten with null on the next lines. A type
      // that had none is saved as an empty factory, so putting it back leaves it without one
      // again.
      SettingsWindowFactory const* found = findSettingsWindow(type);
      saved_.push_back({type, found ? *found : SettingsWindowFactory()});
      registerSettingsWindow(type, nullptr);
    }
    for (char const* type : {"Device", "Device Group"}) {
      // The factory captures the fixture itself, so it must not stay in the table after the test;
      // TearDown replaces it.
      registerSettingsWindow(type,
                             [this, type](IWindow* parent, Session* s, IBase* context, ObjectArray* objects) {
                               ref_ptr<RecordingSettings> w = new RecordingSettings;
                               EXPECT_TRUE(w->create());
                               built_.push_back({type, parent, s, context, objects, w});
                               return ref_ptr<IBase>(w.get());
                             });
    }
    owner_ = new RecordingSettings;
    ASSERT_TRUE(owner_->create());
  }
  // The table is restored first, while the fixture that the factories point to still exists. The
  // owner's window is destroyed before the reference to its handler is dropped.
  void TearDown() override {
    for (auto const& [type, factory] : saved_)
      registerSettingsWindow(type, factory);
    saved_.clear();
    opener_ = nullptr;
    windows_ = nullptr;
    built_.clear();
    owner_->window->destroy();
    owner_ = nullptr;
    objbench::ObjectTest::TearDown();
  }
  // A made-up address with no session behind it. Tests may compare it but must not dereference it.
  static Session* session() { return reinterpret_cast<Session*>(0x5e55); }
  // Keeps the order of the array, so a comparison checks the order of opening as well as which ids
  // were found.
  std::vector<uint32_t> idsOf(Built const& b) const {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < b.objects->size(); ++i)
      ids.push_back(b.objects->at(i)->getId());
    return ids;
  }

  std::vector<std::pair<string, SettingsWindowFactory>> saved_;
  ref_ptr<WindowManager> windows_;
  ref_ptr<Opener> opener_;
  ref_ptr<RecordingSettings> owner_;
  // Grows by one with each window made, so its size counts the windows opened so far in the test.
  std::vector<Built> built_;
};

TEST_F(OpenerTest, IdsOfACompleteMirrorOpenCopiesRegisteredUnderTheFirstId) {
  ref_ptr<Mirror<Device>> devices = objbench::loadingMirror<Device>();
  objbench::lastPage(devices, {objbench::named(4, "gw"), objbench::named(9, "sw"), objbench::named(2, "ap")});
  // 77 is not in the mirror, so 9 and 4 remain, and 9, the first asked for, becomes the id of
  // registration although the mirror was given 4 before it.
  opener_->openIds(devices, vector<uint32_t>{9, 77, 4}, owner_);
  ASSERT_EQ(built_.size(), 1u);
  Built const& b = built_[0];
  EXPECT_EQ(b.type, "Device");
  EXPECT_EQ(idsOf(b), (std::vector<uint32_t>{9, 4})) << "in the order asked, the missing id skipped";
  EXPECT_EQ(b.parent, owner_->window.get());
  EXPECT_EQ(b.session, session());
  EXPECT_EQ(b.context, static_cast<IBase*>(devices.get()));
  EXPECT_EQ(b.objects->at(0)->name(), "sw");
  EXPECT_NE(b.objects->at(0), devices->find(9)) << "a copy, not the mirror's object";
  b.objects->at(0)->setName("edited");
  EXPECT_EQ(devices->find(9)->name(), "sw") << "edits stay in the copy";
  EXPECT_EQ(windows_->find("Device", 9), nullptr) << "registered with data 0";
  EXPECT_TRUE(windows_->raise("Device", 9, false));
  EXPECT_FALSE(windows_->raise("Device", 4, false)) << "under the first object only";
  EXPECT_EQ(opener_->pendingCount(), 0u);
}

TEST_F(OpenerTest, ASecondRequestRaisesTheOpenWindow) {
  ref_ptr<Mirror<Device>> devices = objbench::loadingMirror<Device>();
  objbench::lastPage(devices, {objbench::named(4, "gw"), objbench::named(9, "sw")});
  // The cases build on each other and must run in this order: windowsAfter is the running total.
  // {4, 9} adds nothing because 4 is already open, which leaves 9 without a window until the last
  // case makes the total 2.
  struct Case {
    char const* what;
    vector<uint32_t> ids;
    size_t windowsAfter;
  } cases[] = {
      {"first request opens", {4}, 1},
      {"the same object again raises it", {4}, 1},
      {"a list whose first is open raises that one only", {4, 9}, 1},
      {"the second alone opens its own", {9}, 2},
  };
  for (Case const& c : cases) {
    opener_->openIds(devices, c.ids, owner_);
    EXPECT_EQ(built_.size(), c.windowsAfter) << c.what;
  }
  HWND first = built_[0].widget->window->getHandle();
  settle();
  EXPECT_EQ(GetForegroundWindow(), built_[1].widget->window->getHandle());
  // Device 4 was opened first and now lies behind the window of 9, so a change of the foreground
  // window can only come from raising it.
  opener_->openId(devices, 4, nullptr);
  settle();
  EXPECT_EQ(GetForegroundWindow(), first) << "raising brings it to the front";
  EXPECT_EQ(built_.size(), 2u);
}

TEST_F(OpenerTest, ALoadingMirrorOpensOnlyWhenFreshAndSkipsIdsGoneMeanwhile) {
  ref_ptr<Mirror<Device>> devices = objbench::loadingMirror<Device>();
  // The false leaves the list unfinished, so even id 2, which this page already holds, has to
  // wait.
  devices->onGetall(mirror_records::objects({objbench::named(1, "a"), objbench::named(2, "b")}, false, 10));
  opener_->openIds(devices, vector<uint32_t>{2, 3}, owner_);
  EXPECT_TRUE(built_.empty()) << "waits for the whole list";
  EXPECT_EQ(opener_->pendingCount(), 1u);
  devices->onNotify(mirror_records::objects({mirror_records::dead(2)}, true));
  // A removal during the read makes the mirror read again: pages until it is complete.
  for (int pass = 0; pass < 5 && !devices->isFresh(); ++pass) {
    EXPECT_TRUE(built_.empty());
    objbench::lastPage(devices, {objbench::named(1, "a"), objbench::named(3, "c")});
  }
  ASSERT_EQ(built_.size(), 1u);
  // Ids are looked up when the mirror is complete, not when asked for: 2 was there at the request
  // and has gone, 3 was not and has arrived.
  EXPECT_EQ(idsOf(built_[0]), (std::vector<uint32_t>{3}));
  EXPECT_EQ(opener_->pendingCount(), 0u);
}

TEST_F(OpenerTest, NothingFoundOrAnUnknownTypeOpensNothing) {
  ref_ptr<Mirror<Device>> devices = objbench::loadingMirror<Device>();
  objbench::lastPage(devices, {objbench::named(4, "gw")});
  objbench::LogCapture log;
  opener_->openIds(devices, vector<uint32_t>{5, 6}, owner_);
  std::string said = log.text();
  EXPECT_NE(said.find("OPENER: no such objs in mirror"), std::string::npos) << said;
  opener_->openIds(devices, vector<uint32_t>{}, owner_);
  ref_ptr<Mirror<Network>> networks = objbench::loadingMirror<Network>();
  objbench::lastPage(networks, {objbench::named(3, "lan")});
  // Object 3 does exist here, so only the missing factory can keep the window from opening.
  opener_->openIds(networks, vector<uint32_t>{3}, owner_);
  EXPECT_TRUE(built_.empty()) << "no factory for \"Network\"";
  EXPECT_EQ(opener_->pendingCount(), 0u);
}

TEST_F(OpenerTest, AnObjectOpensAsItIsAndWithoutAParentTheTopWindowOwns) {
  // A new group has no id yet, so its window is registered under noId, as the raise at the end
  // shows.
  ref_ptr<DeviceGroup> group = new DeviceGroup;
  opener_->openObject(nullptr, group, nullptr);
  ASSERT_EQ(built_.size(), 1u);
  EXPECT_EQ(built_[0].type, "Device Group");
  EXPECT_EQ(built_[0].objects->at(0), group.get()) << "no copy";
  EXPECT_EQ(built_[0].parent, getTopWindow());
  EXPECT_TRUE(windows_->raise("Device Group", BaseObject::noId, false));
}

TEST_F(OpenerTest, ReleasingTheOpenerWithdrawsItsWaits) {
  ref_ptr<Mirror<Device>> devices = objbench::loadingMirror<Device>();
  opener_->openId(devices, 1, owner_);
  EXPECT_EQ(opener_->pendingCount(), 1u);
  opener_ = nullptr;
  // Completing the list would have opened device 1 had the wait outlived the opener.
  objbench::lastPage(devices, {objbench::named(1, "a")});
  EXPECT_TRUE(built_.empty());
}

}  // namespace
