// The view registry (factories by exact type name, listed marks that only remove clears, the
// standard listed names, what is added to the instance) and the panel base (its pane's window as
// interface 1, its saved-state registration, its five hooks held and released).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/BaseContext.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/panel/PanelBase.h"
#include "client/panel/ViewRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

// A named namespace: the test program compiles its files in batches.
namespace viewregistrytest {

// A panel without a window that says which factory made it and for what parent.
class NamedPanel final : public RefCountedAs<IPanel> {
 public:
  // The parent is kept as a plain pointer without a reference, so whoever creates the panel must
  // keep the parent alive for as long as parent() is used.
  NamedPanel(std::string title, IBase* parent) : title_(std::move(title)), parent_(parent) {}
  string getTitle() override { return title_.c_str(); }
  IBase* parent() const { return parent_; }

 private:
  std::string title_;
  IBase* parent_;
};

// The session and the collection are ignored, so tests may pass a null session. The new panel is
// returned as a bare pointer, and viewTitle's ref_ptr takes it over.
IPanel* makeFirstView(Session*, IBase* parent, ObjectList*) {
  return new NamedPanel("first", parent);
}
IPanel* makeSecondView(Session*, IBase* parent, ObjectList*) {
  return new NamedPanel("second", parent);
}
// Puts the collection's type into the title, which shows that the registry handed its own argument
// on to the factory. The collection must not be null here, unlike in the two factories above.
IPanel* makeStaticView(Session*, IBase* parent, ObjectList* collection) {
  return new NamedPanel("static " + std::string(collection->type.c_str()), parent);
}

ref_ptr<ObjectList> collectionOf(char const* typeName) {
  ref_ptr<ObjectList> list = new ObjectList;
  list->type = typeName;
  return list;
}

// What createView answered: the panel's title, or "null".
std::string viewTitle(ViewRegistry* registry, ObjectList* collection, IBase* parent = nullptr) {
  // The ref_ptr drops the panel on return, so the title is copied into a std::string first.
  ref_ptr<IPanel> panel = registry->createView(nullptr, parent, collection);
  return panel ? std::string(panel->getTitle().c_str()) : "null";
}

TEST(ViewRegistryTest, CreateViewMatchesTheElementTypeExactly) {
  ref_ptr<ViewRegistry> registry = new ViewRegistry;
  registry->add("Device", &makeFirstView, true);
  // "Device" is a prefix of "Device Type", so with both registered a lookup by prefix could pick
  // the wrong factory. The table also tries a different case, a trailing space, a missing space
  // and an unregistered longer name.
  registry->add("Device Type", &makeSecondView, false);
  struct Case {
    char const* type;
    std::string expected;
  } const cases[] = {
      {"Device", "first"},      {"Device Type", "second"}, {"device", "null"},
      {"Device ", "null"},      {"DeviceType", "null"},    {"", "null"},
      {"Device Group", "null"},
  };
  for (Case const& c : cases) {
    ref_ptr<ObjectList> list = collectionOf(c.type);
    EXPECT_EQ(viewTitle(registry, list), c.expected) << "type \"" << c.type << "\"";
  }
  // A null collection has no type to look up, and the answer must be a null panel.
  EXPECT_EQ(viewTitle(registry, nullptr), "null");

  // The factory gets the caller's parent.
  ref_ptr<ObjectList> list = collectionOf("Device");
  // An ObjectList serves as the parent because only its address is compared.
  ref_ptr<ObjectList> parent = new ObjectList;
  ref_ptr<IPanel> panel = registry->createView(nullptr, parent, list);
  ASSERT_TRUE(panel);
  // The downcast holds because "Device" was registered with makeFirstView, which builds a
  // NamedPanel.
  EXPECT_EQ(static_cast<NamedPanel*>(panel.get())->parent(), parent.get());
}

TEST(ViewRegistryTest, RegistrationsReplaceFactoriesAndKeepListedMarksUntilRemoved) {
  ref_ptr<ViewRegistry> registry = new ViewRegistry;
  ref_ptr<ObjectList> tools = collectionOf("Tool");
  // The steps share one registry, so their order matters: each row gives the state after its own
  // action and the ones before it. For example, "Tool" is listed in the third row, and re-adding
  // it with false in the fourth changes the view to "first" but leaves it listed. The last row
  // shows that the mark does not depend on a factory: with a null one the name is listed, yet no
  // panel is made.
  struct Step {
    std::function<void()> act;
    bool listed;
    std::string view;
  } const steps[] = {
      {[] {}, false, "null"},
      {[&] { registry->add("Tool", &makeFirstView, false); }, false, "first"},
      {[&] { registry->add("Tool", &makeSecondView, true); }, true, "second"},
      // A later registration without the mark keeps the earlier mark.
      {[&] { registry->add("Tool", &makeFirstView, false); }, true, "first"},
      {[&] { registry->remove("Tool"); }, false, "null"},
      // Removing again, or an unknown name, changes nothing.
      {[&] { registry->remove("Tool"); }, false, "null"},
      {[&] { registry->add("Tool", nullptr, true); }, true, "null"},
  };
  int n = 0;
  for (Step const& step : steps) {
    step.act();
    EXPECT_EQ(registry->isListed("Tool"), step.listed) << "step " << n;
    EXPECT_EQ(viewTitle(registry, tools), step.view) << "step " << n;
    ++n;
  }
  // "Tool" itself is still listed after the last step, so these two show that isListed also
  // matches the whole name and its case.
  EXPECT_FALSE(registry->isListed("Tools"));
  EXPECT_FALSE(registry->isListed("tool"));
}

TEST(ViewRegistryTest, TheInstanceHoldsTheStandardListedNamesAndWhatIsAddedToIt) {
  ViewRegistry* registry = ViewRegistry::instance();
  // Both calls must return the same object, since names added through one pointer are looked up
  // through another.
  ASSERT_EQ(registry, ViewRegistry::instance());
  struct Case {
    char const* type;
    bool listed;
  } const cases[] = {
      {"Panel Element", true},
      {"Data Source", false},
      {"Chart Line", true},
      {"Chart", true},
      {"Network", true},
      {"Link", true},
      {"Link Type", false},
      {"Service", true},
      {"Notification", true},
      {"Log Entry", true},
      {"Mib Node", true},
      {"Mib Module", false},
      {"File", true},
      {"Network Map Element", true},
      {"Function", true},
      {"Panel", true},
      {"Probe", true},
      {"Device", true},
      {"Device Group", false},
      {"Device Type", false},
      {"Object List", true},
      {"Tool", true},
      {"History Action", true},
      {"Snmp Profile", false},
      {"Syslog Rule", false},
      {"Snmp Trap Rule", false},
      {"Network Map", true},
      {"Note", false},
      {"Server Configuration", false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(registry->isListed(c.type), c.listed) << c.type;

  // What a start-up function adds to the instance is found there; the test takes its name out
  // again so that no later test meets it.
  registry->add("Registry Test Kind", &makeStaticView, true);
  // EXPECT rather than ASSERT matters between add and remove: a failed check lets the test go on
  // to the clean-up in the shared instance.
  EXPECT_TRUE(registry->isListed("Registry Test Kind"));
  ref_ptr<ObjectList> list = collectionOf("Registry Test Kind");
  EXPECT_EQ(viewTitle(registry, list), "static Registry Test Kind");
  registry->remove("Registry Test Kind");
  EXPECT_FALSE(registry->isListed("Registry Test Kind"));
}

// A counted panel over the base, with the hooks' firing opened to the test.
class TestPanel final : public PanelBase {
 public:
  // The count starts at zero, so the first ref_ptr brings it to one and the last release deletes
  // the panel.
  explicit TestPanel(IBase* parent) : PanelBase(parent) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  // The numbers must stay in step with setHook below, or a test would set one hook and fire
  // another. The request is unused for 2, the state hook.
  void fireHook(int which, ShowRequest* request) {
    switch (which) {
      case 0:
        fireDrag(request);
        break;
      case 1:
        fireOpen(request);
        break;
      case 2:
        fireStateChanged();
        break;
      case 3:
        fireShow(request);
        break;
      default:
        fireCompanion(request);
    }
  }
  // Runs on across tests in the same process, so a test compares it with a value read beforehand,
  // not with zero.
  static inline int destroyed = 0;

 private:
  ~TestPanel() override { ++destroyed; }
  int count_ = 0;
};

class HookCounter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent* event) override {
    ++calls;
    last = event;
  }
  int calls = 0;
  // Holds no reference and is only compared, never followed: the request it points to lives on the
  // test's stack.
  IEvent* last = nullptr;
};

// Through the interface, as a container sets them.
void setHook(IPanel* panel, int which, EventListener* hook) {
  switch (which) {
    case 0:
      panel->setDragHook(hook);
      break;
    case 1:
      panel->setOpenHook(hook);
      break;
    case 2:
      panel->setStateHook(hook);
      break;
    case 3:
      panel->setShowHook(hook);
      break;
    default:
      panel->setCompanionHook(hook);
  }
}

class PanelBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    installToolkitServices();
    context_.emplace();
    frame_ = createTopWindow(nullptr, "panels", nullptr, 0, 0, true, Point(400, 300));
    // A failed assertion here skips the test body, but TearDown still runs, which is why it checks
    // frame_ before using it.
    ASSERT_TRUE(frame_);
  }
  void TearDown() override {
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    // Handles what the destroyed window left in the queue while the context and the frame
    // reference still exist; both are dropped only afterwards.
    platform::pumpUntilIdle();
    frame_ = nullptr;
    context_.reset();
  }

  // Optional so that SetUp can build it after the platform and toolkit are installed, and TearDown
  // can end it after the frame is let go.
  std::optional<BaseContext> context_;
  ref_ptr<TopWindow> frame_;
};

TEST_F(PanelBaseTest, ThePanesWindowAnswersInterfaceOneAndCarriesTheSavedState) {
  ref_ptr<TestPanel> panel = new TestPanel(frame_);
  auto* window = static_cast<IWindow*>(panel->getInterface(iid::window));
  ASSERT_TRUE(window);
  EXPECT_EQ(window, panel->paneWindow());
  // The window is an object of its own, not the panel under another interface; the casts to void*
  // allow comparing the bare addresses.
  EXPECT_NE(static_cast<void*>(window), static_cast<void*>(panel.get()));
  EXPECT_EQ(window->getParent(), static_cast<IWindow*>(frame_->getWindow()));
  EXPECT_EQ(getPersistent(panel.get()), static_cast<IPersistent*>(panel.get()));
  EXPECT_EQ(panel->getTitle(), "(unknown)");
  EXPECT_EQ(panel->getHiddenButtons(), 0x30u);
  EXPECT_EQ(panel->createCompanion(window), nullptr);

  // A reference of the test's own keeps the window object valid for the lookup after the panel is
  // gone.
  ref_ptr<Window> paneWindow = panel->pane()->getWindow();
  int before = TestPanel::destroyed;
  // This was the only reference, so the panel is destroyed at once.
  panel = nullptr;
  EXPECT_EQ(TestPanel::destroyed, before + 1);
  // The registration went with the panel; the window itself stays with the frame.
  EXPECT_EQ(getPersistent(paneWindow.get()), nullptr);
}

TEST_F(PanelBaseTest, EachHookIsHeldUntilReplacedOrThePanelGoes) {
  // Each round takes a fresh panel, so no hook from an earlier round can answer.
  for (int which = 0; which < 5; ++which) {
    ref_ptr<TestPanel> panel = new TestPanel(frame_);
    ref_ptr<HookCounter> first = new HookCounter;
    ref_ptr<HookCounter> second = new HookCounter;
    {
      ref_ptr<ObjectList> object = new ObjectList;
      // The request holds a reference to the panel while it lives, so it sits in an inner block:
      // otherwise clearing the panel at the end of the round would not destroy it.
      ShowRequest request(object, 7, panel);

      panel->fireHook(which, &request);  // no hook: nothing happens
      setHook(panel, which, first);
      // One reference is the test's own, the other the panel's.
      EXPECT_EQ(first->refCount(), 2) << "hook " << which;
      panel->fireHook(which, &request);
      EXPECT_EQ(first->calls, 1) << "hook " << which;
      // The state hook carries no event; the others the request.
      EXPECT_EQ(first->last, which == 2 ? nullptr : static_cast<IEvent*>(&request)) << "hook " << which;

      setHook(panel, which, second);
      EXPECT_EQ(first->refCount(), 1) << "hook " << which;
      panel->fireHook(which, &request);
      EXPECT_EQ(first->calls, 1) << "hook " << which;
      EXPECT_EQ(second->calls, 1) << "hook " << which;
      // The other hooks are not this one.
      for (int other = 0; other < 5; ++other) {
        // Fires the four remaining kinds, for which nothing is set; a hook stored in the wrong
        // place would raise the second counter above 1.
        if (other != which)
          panel->fireHook(other, &request);
      }
      EXPECT_EQ(second->calls, 1) << "hook " << which;
    }
    // Puts a hook back so that the panel holds one when it is destroyed: first goes from 1 to 2
    // here and must be back at 1 once the panel is gone.
    setHook(panel, which, first);
    EXPECT_EQ(second->refCount(), 1) << "hook " << which;
    panel = nullptr;
    EXPECT_EQ(first->refCount(), 1) << "hook " << which;
  }
}

TEST(ShowRequestTest, HoldsTheObjectAndThePanelWhileItLives) {
  ref_ptr<ObjectList> object = new ObjectList;
  ref_ptr<NamedPanel> panel = new NamedPanel("p", nullptr);
  {
    ShowRequest request(object, 12, panel);
    // The test's reference plus the request's make 2; the count falls back to 1 when the block
    // ends.
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_EQ(panel->refCount(), 2);
    EXPECT_EQ(request.elementId, 12u);
  }
  EXPECT_EQ(object->refCount(), 1);
  EXPECT_EQ(panel->refCount(), 1);
  // A request may also carry no object, with noId as its element, and name just the panel.
  ShowRequest companion(nullptr, BaseObject::noId, panel);
  EXPECT_FALSE(companion.object);
}

}  // namespace viewregistrytest
