// Saved window placement: new windows centred and cascaded by name, stored placements restored
// (pulled back onto the desktop, ignored at another length), nameless windows shown but not
// recorded, the focus returned to the most recent window of the same main window, and the saved
// message checked byte for byte against an encoder written here from the stored format. Also the
// registry of IPersistent by window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/Persistent.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowManager.h"

namespace {

// WS_VISIBLE is left out, so a frame that is visible after being added was shown by the manager.
constexpr DWORD frameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

// A top-level window of a natural size that keeps one value between runs.
class Frame : public RefCountedAs<IWindowHandler>, public IPersistent {
 public:
  Frame(Point natural, Point minimum) : natural_(natural), minimum_(minimum) {}
  // The registration comes after the window because persistent state is looked up by window; a
  // frame whose creation failed stays unregistered and returns false.
  bool create(Frame* owner, std::string const& title) {
    window = createWindow(owner ? owner->window.get() : nullptr, this, "zorv_test_frame", title.c_str(),
                          frameStyle, 0);
    if (window)
      registration = createPersistentDependence(this, this);
    return window;
  }
  void* getInterface(uint32_t id) override { return id == iid::window ? window.get() : nullptr; }
  // The registration ends with the window, so a destroyed window can't lead to this frame's state.
  void onDestroy() override { registration = nullptr; }
  bool isTopLevel() const override { return true; }
  // With both hints at -1 this gives the natural size. Otherwise each axis is raised to its
  // minimum, and hints from unboundedSize up are cut to that value. A hint of 30 by 20 against a
  // minimum of 150 by 100 gives 150 by 100.
  Point getPreferredSize(int w, int h) override {
    if (w == -1 && h == -1)
      return natural_;
    auto axis = [](int hint, int least) {
      return hint >= unboundedSize ? unboundedSize : hint < least ? least : hint;
    };
    return Point{axis(w, minimum_.x), axis(h, minimum_.y)};
  }
  // The loaded value is kept apart from zoom and starts at 0, so a test can tell a load that found
  // nothing (100) from no load at all (0).
  void load(OldMessage const& message) override { loaded = message.getU32("zoom", 100); }
  void save(OldMessage& message) override { message.setU32("zoom", zoom); }

  ref_ptr<Window> window;
  ref_ptr<PersistentDependence> registration;
  uint32_t zoom = 100;
  uint32_t loaded = 0;

 private:
  Point natural_;
  Point minimum_;
};

// The compact form, written here from its description: per entry a one-byte name length, the
// name, the value's length in 7-bit groups (low first, 0x80 for "more"), the value.
std::string compactEntry(std::string const& name, std::string const& value) {
  std::string out(1, char(name.size()));
  out += name;
  std::size_t n = value.size();
  do {
    unsigned char group = n & 0x7F;
    n >>= 7;
    out += char(n ? group | 0x80 : group);
  } while (n);
  return out + value;
}

// Shifting writes the low byte first whatever the host's byte order: 150 becomes 96 00 00 00 in
// hexadecimal.
std::string le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// Copies by length, so zero bytes inside the binary data survive the change of string type.
std::string text(string const& s) {
  return std::string(s.data(), s.size());
}

class WindowManagerTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    // A window class stays registered for the process, so a later test in the same run finds it
    // there already; that error counts as success.
    ASSERT_TRUE(registerWindowClass("zorv_test_frame", 0, true, COLOR_BTNFACE + 1, nullptr, 0, 0) ||
                GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    manager_ = createWindowManager();
    caption_ = GetSystemMetrics(SM_CYCAPTION);
  }
  void TearDown() override {
    // The manager goes first and closes the windows it manages; the loop then destroys the frames
    // that were never added.
    manager_ = nullptr;
    for (auto& f : frames_)
      if (f->window)
        f->window->destroy();
    frames_.clear();
    guitest::GuiTest::TearDown();
  }
  // The returned pointer is borrowed: frames_ holds the reference until TearDown. EXPECT is used
  // because the fatal assertions can't be used in a function that returns a value.
  Frame* frame(std::string const& title = "", Frame* owner = nullptr, Point natural = Point{300, 200}) {
    frames_.push_back(new Frame(natural, Point{150, 100}));
    EXPECT_TRUE(frames_.back()->create(owner, title));
    return frames_.back();
  }
  // Loads a placement of these bytes under the name.
  void storePlacement(std::string const& name, std::string const& bytes) {
    OldMessage placements;
    placements.set(name.c_str(), string(bytes.data(), unsigned(bytes.size())));
    OldMessage state;
    state.setCompactMessage("window-placement", placements);
    manager_->load(state);
  }

  ref_ptr<WindowManager> manager_;
  std::vector<ref_ptr<Frame>> frames_;
  int caption_ = 0;
};

// The first 300 by 200 frame lands at (1024-300)/2 = 362 and (768-200)/2 = 284. Each further
// window of the name moves right and down by one caption height, so the third is two steps away.
TEST_F(WindowManagerTest, NewWindowsOfOneNameAreCentredThenCascaded) {
  std::vector<Frame*> made;
  for (uint32_t id = 1; id <= 3; ++id) {
    made.push_back(frame());
    manager_->add(made.back(), "panel", id, nullptr);
  }
  Rect first = made[0]->window->getRect();
  EXPECT_EQ(first, Rect(362, 284, 662, 484)) << "centred in the 1024x768 desktop";
  EXPECT_EQ(made[1]->window->getRect(), Rect(362 + caption_, 284 + caption_, 662 + caption_, 484 + caption_));
  EXPECT_EQ(made[2]->window->getRect().topLeft(), (Point{362 + 2 * caption_, 284 + 2 * caption_}));
  EXPECT_TRUE(made[2]->window->isVisible());
  EXPECT_TRUE(manager_->raise("panel", 2, false));
  EXPECT_FALSE(manager_->raise("panel", 4, false)) << "raise without show only answers whether it exists";
}

// Each case loads one stored placement and opens a window under its name. Off the desktop, a 300
// by 200 rectangle keeps its size and is pushed back until its right and bottom edges sit at 1024
// and 768, which gives (724,568).
TEST_F(WindowManagerTest, StoredPlacementsAreRestoredOnTheDesktopAndOtherLengthsIgnored) {
  auto placement = [](Rect r) {
    WINDOWPLACEMENT p{};
    p.length = 44;
    p.showCmd = SW_SHOWNORMAL;
    p.rcNormalPosition = RECT{r.left, r.top, r.right, r.bottom};
    return text(encodePlacement(p));
  };
  struct Case {
    const char* what;
    std::string bytes;
    Rect want;
  } cases[] = {
      {"restored where it was", placement(Rect(50, 60, 450, 360)), Rect(50, 60, 450, 360)},
      {"pulled back from off the desktop", placement(Rect(2000, 1500, 2300, 1700)),
       Rect(724, 568, 1024, 768)},
      {"grown to its smallest size", placement(Rect(10, 10, 40, 30)), Rect(10, 10, 160, 110)},
      {"43 bytes: centred", placement(Rect(50, 60, 450, 360)).substr(0, 43), Rect(362, 284, 662, 484)},
      {"45 bytes: centred", placement(Rect(50, 60, 450, 360)) + "x", Rect(362, 284, 662, 484)},
  };
  for (Case const& c : cases) {
    // The name is reused, so each load has to replace whatever the manager kept from the case
    // before.
    storePlacement("report", c.bytes);
    Frame* f = frame();
    manager_->add(f, "report", 1, nullptr);
    EXPECT_EQ(f->window->getRect(), c.want) << c.what;
    f->window->destroy();
  }
}

// Both windows are added with an empty name, so the title has to serve. Three spaces trim to
// nothing and leave no record, while the other title is stored without its outer spaces.
TEST_F(WindowManagerTest, ABlankTitleIsShownButNeitherRestoredNorRecorded) {
  Frame* blank = frame("   ");
  Frame* titled = frame("  Report ");
  manager_->add(blank, "", 1, nullptr);
  manager_->add(titled, "", 2, nullptr);
  EXPECT_TRUE(blank->window->isVisible());
  blank->window->destroy();
  titled->window->destroy();
  OldMessage saved;
  manager_->save(saved);
  OldMessage placements = saved.getCompactMessage("window-placement");
  EXPECT_EQ(placements.size(), 1u);
  EXPECT_TRUE(placements.find("Report")) << "the trimmed title names a window without a name";
}

TEST_F(WindowManagerTest, ClosingTheMostRecentOfThreeFocusesTheOneBeforeIt) {
  Frame* main = frame("main");
  Frame* b = frame("b", main);
  Frame* c = frame("c", main);
  Frame* other = frame("other");
  manager_->add(main, "main", 0, nullptr);
  manager_->add(other, "other", 0, nullptr);
  manager_->add(b, "b", 0, nullptr);
  // The address of frames_ is only a recognisable pointer for find to hand back; lookup needs both
  // the name and the id to match.
  manager_->add(c, "c", 7, &frames_);
  EXPECT_EQ(manager_->find("c", 7), &frames_);
  EXPECT_EQ(manager_->find("c", 8), nullptr);
  // Focusing them in this order makes c the most recent, then b, then other, then main.
  for (Frame* f : {main, other, b, c})
    f->window->setFocus();
  c->window->destroy();
  EXPECT_EQ(GetFocus(), b->window->getHandle()) << "not the main window, not another main window";
  // The window other had the focus later than main, but it belongs to a different main window and
  // is passed over.
  b->window->destroy();
  EXPECT_EQ(GetFocus(), main->window->getHandle());
}

TEST_F(WindowManagerTest, TheSavedMessageIsTheStoredFormByteForByteAndLoadsBack) {
  Frame* f = frame();
  manager_->add(f, "panel", 1, nullptr);
  // Placed after add, since adding would centre the frame and overwrite this rectangle.
  f->window->setRect(nullptr, Rect(20, 30, 420, 330), 0);
  f->zoom = 150;
  // Flags, show command and the minimised and maximised points are taken from the platform, and
  // must be read while the window exists; only the normal rectangle is fixed by the test.
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  ASSERT_TRUE(GetWindowPlacement(f->window->getHandle(), &now));
  f->window->destroy();

  // Eleven 32-bit values make the 44 bytes: length, flags, show command, two points of two values
  // each and a rectangle of four.
  std::string placementBytes = le32(44) + le32(now.flags) + le32(now.showCmd) +
                               le32(uint32_t(now.ptMinPosition.x)) + le32(uint32_t(now.ptMinPosition.y)) +
                               le32(uint32_t(now.ptMaxPosition.x)) + le32(uint32_t(now.ptMaxPosition.y)) +
                               le32(20) + le32(30) + le32(420) + le32(330);
  std::string state = compactEntry("zoom", le32(150));
  std::string want = compactEntry("window-placement", compactEntry("panel", placementBytes)) +
                     compactEntry("window-settings", compactEntry("panel", state));
  OldMessage saved;
  manager_->save(saved);
  EXPECT_EQ(text(saved.flattenCompact()), want);

  // The next run: a new manager loads it, restores the window and its state, and saves the same.
  ref_ptr<WindowManager> next = createWindowManager();
  next->load(saved);
  Frame* again = frame();
  next->add(again, "panel", 1, nullptr);
  EXPECT_EQ(again->window->getRect(), Rect(20, 30, 420, 330));
  EXPECT_EQ(again->loaded, 150u);
  OldMessage resaved;
  next->save(resaved);
  // This frame's own zoom is still 100, as load writes only to loaded, so the 150 expected here
  // has to come from the message that was loaded.
  EXPECT_EQ(text(resaved.flattenCompact()), want);
  next = nullptr;
  EXPECT_FALSE(again->window->getHandle()) << "releasing the manager closes its windows";
}

TEST_F(WindowManagerTest, PersistentStateIsFoundThroughTheWindow) {
  Frame* f = frame("x");
  EXPECT_EQ(getPersistent(f), static_cast<IPersistent*>(f));
  f->registration = nullptr;
  EXPECT_EQ(getPersistent(f), nullptr);
  // Once the old registration is gone, the same window may be registered again.
  f->registration = createPersistentDependence(f, f);
}

using WindowManagerDeathTest = WindowManagerTest;

TEST_F(WindowManagerDeathTest, RegisteringAWindowTwiceIsABrokenInvariant) {
  // In this style the child process runs the test again from its start, so it builds its own frame
  // before reaching the statement that must die.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Frame* f = frame("x");
  // The registration made by create is still held by the frame, so this second one for the same
  // window must end the process. The empty pattern accepts any error output.
  EXPECT_DEATH({ ref_ptr<PersistentDependence> twice = createPersistentDependence(f, f); }, "");
}

}  // namespace
