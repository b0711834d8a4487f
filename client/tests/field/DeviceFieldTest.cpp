// The address and object-reference fields against the test server's devices, with the device
// services and the opener recording what they are asked: the action menu per address (typed or
// stored), each action with the typed address, a dismissed menu and tool ids that equal fixed
// items, two disables, "Edit" following the choice, and "Edit List" opening the list's panel.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/BaseContext.h"
#include "client/field/AddressField.h"
#include "client/field/ObjectRefField.h"
#include "client/object/DeviceServices.h"
#include "client/object/Opener.h"
#include "client/panel/AllObjects.h"
#include "client/panel/PanelBase.h"
#include "client/panel/ViewRegistry.h"
#include "common/mirror/ObjectEnum.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Device.h"
#include "gui/control/Edit.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/view/EditView.h"
#include "gui/view/ViewLabel.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "platform/headless/Headless.h"

namespace devicefieldtest {

constexpr uint32_t gatewayId = 1100;
// The result is in network byte order, the same form the devices' addresses and the bound
// variables are compared in, and the form `inet_ntoa` turns back into text for the recorded lines.
uint32_t address(char const* text) {
  return inet_addr(text);
}

// What the services and the opener were asked, one line each.
std::vector<std::string> asked;

// The tests expect 5 at `firstToolItem` and 101 right after it, so a tool's place in the menu does
// not follow the order of this array. The null name ends the table.
MapEntry const toolEntries[] = {{101, "Ping"}, {5, "Trace"}, {0, nullptr}};

// Shared with the free functions below, which get a session but not the fixture. SetUp sets it and
// waits until it is fresh; the lookups use it without a null check.
ref_ptr<AMirror> fieldDevices;

// Walks the mirror and returns the first device that has the address among any of its addresses,
// so a device is also found by a secondary one.
ref_ptr<BaseObject> findByAddress(Session*, uint32_t wanted) {
  for (BaseObject* o = fieldDevices->next(nullptr); o; o = fieldDevices->next(o)) {
    for (uint32_t a : static_cast<Device*>(o)->addresses) {
      if (a == wanted)
        return o;
    }
  }
  return nullptr;
}

DeviceServices recordingServices() {
  DeviceServices s;
  s.findDeviceByAddress = findByAddress;
  // An address no device has gets a new device holding just that address. It is not put into the
  // mirror, so a later `findByAddress` still returns null and the menu still offers to add the
  // device.
  s.findOrMakeDevice = [](Session* session, uint32_t wanted) {
    ref_ptr<BaseObject> found = findByAddress(session, wanted);
    if (!found) {
      ref_ptr<Device> made = new Device;
      made->addresses.push_back(wanted);
      found = made.get();
    }
    return found;
  };
  s.getDeviceTools = [](Session*, BaseObject*) { return ref_ptr<IEnum>(getMapEntryEnum(toolEntries)); };
  s.runTool = [](Session*, BaseObject* device, uint32_t tool) {
    auto* d = static_cast<Device*>(device);
    in_addr a{d->addresses.empty() ? 0u : d->addresses[0]};
    asked.push_back("tool " + std::to_string(tool) + " on " + inet_ntoa(a));
  };
  s.showOnMap = [](Session*, uint32_t id) { asked.push_back("map " + std::to_string(id)); };
  // The null result means there is no wizard window to hold; the recorded line is all the tests
  // look at.
  s.openAddDeviceWizard = [](Session*, uint32_t wanted) {
    in_addr a{wanted};
    asked.push_back(std::string("wizard ") + inet_ntoa(a));
    return ref_ptr<IBase>();
  };
  return s;
}

// Replaces opening by id with a recorded line. The suffix appears only when the field passed the
// devices' mirror itself, so a wrong mirror shows up as a different line.
class RecordingOpener final : public Opener {
 public:
  using Opener::Opener;
  void openId(AMirror* mirror, uint32_t id, IBase*) override {
    asked.push_back("open " + std::to_string(id) + (mirror == fieldDevices.get() ? " of the devices" : ""));
  }
};

// A minimal panel that counts its own references. The count starts at zero and the destructor is
// private, so the object lives from the first `addRef` to the matching last `release`.
class ListPanel final : public PanelBase {
 public:
  explicit ListPanel(IBase* parent) : PanelBase(parent) {}
  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  string getTitle() override { return "routers"; }

 private:
  ~ListPanel() override = default;
  int count_ = 0;
};

// Returns the panel with a count of zero; whoever receives it has to take the first reference.
IPanel* makeListPanel(Session*, IBase* parent, ObjectList*) {
  return new ListPanel(parent);
}

// Held here because the factory is a plain function and can't capture a test's local.
// `ObjectReferences` fills it and TearDown empties it.
ref_ptr<IEnum> fieldCollections;
IEnum* fieldAllObjects(Session*) {
  return fieldCollections;
}

class DeviceFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    installToolkitServices();
    registerObjectTypes();
    // The list is global and outlives a test, so lines of the previous one would otherwise be
    // compared here.
    asked.clear();
    peer_.emplace();
    ASSERT_TRUE(peer_->ready());
    peer_->connect();
    ASSERT_TRUE(peer_->runUntilState(2));
    fieldDevices = peer_->session->getMirror<Device>();
    ASSERT_TRUE(fieldDevices);
    // `findByAddress` reads the mirror directly; before the devices have arrived, each address
    // would look unknown.
    ASSERT_TRUE(testing_transport::runUntil([] { return fieldDevices->isFresh(); }));
    // The setter hands back the services in force before, which TearDown installs again.
    before_ = setDeviceServices(recordingServices());
    windows_ = new WindowManager;
    peer_->session->setWindowManager(windows_);
    opener_ = new RecordingOpener(peer_->session, windows_);
    frame_ = createTopWindow(nullptr, "fields", nullptr, 0, 0, true, Point(400, 200));
    ASSERT_TRUE(frame_);
  }
  // gtest runs this even when an ASSERT ended SetUp early, hence the checks on the peer, the
  // windows and the frame.
  void TearDown() override {
    // `EachActionTakesTheTypedAddress` opens a menu and never cancels it itself, so one may still
    // be waiting here.
    if (popupPending())
      cancelPendingPopup(pendingPopupRequest());
    if (windows_)
      windows_->closeAll();
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    // Handles what closing and destroying queued while the frame and the opener are still
    // referenced.
    platform::pumpUntilIdle();
    frame_ = nullptr;
    opener_ = nullptr;
    // The session lets go of the window manager before the fixture drops its own reference.
    if (peer_ && peer_->session)
      peer_->session->setWindowManager(nullptr);
    windows_ = nullptr;
    setDeviceServices(before_);
    setAllObjectsFactory(nullptr);
    fieldCollections = nullptr;
    ViewRegistry::instance()->remove("Field Test Kind");
    // The mirror comes from the peer's session, so this reference goes before the peer does.
    fieldDevices = nullptr;
    peer_.reset();
  }

  // The field's label and widget in the frame, loaded.
  template <class F>
  void build(F* field) {
    // The ASSERTs leave only this helper, not the calling test. Loading comes last because it
    // fills the widget from the bound variable.
    ref_ptr<IBase> label = field->createLabel(frame_);
    ASSERT_TRUE(label);
    labels_.push_back(label);
    ASSERT_TRUE(field->createWidget(frame_, label));
    field->load();
  }
  // Changes the edit's text only; the bound variable keeps its value until `store()`.
  void type(AddressField* field, char const* text) {
    static_cast<EditView*>(field->inner())->getEdit()->setText(text);
  }
  // The item ids of the menu waiting to pop up, with each submenu's item count after its id.
  std::vector<unsigned> menuItems() {
    std::vector<unsigned> items;
    IMenu* menu = pendingPopupMenu();
    if (!menu)
      return items;
    HMENU h = menu->getHandle();
    for (int i = 0; i < GetMenuItemCount(h); ++i) {
      // `GetMenuItemID` gives no usable id for an item that opens a submenu, so `toolsItem` is
      // written in its place, followed by the count. Two tools thus read as `toolsItem`, 2.
      if (HMENU sub = GetSubMenu(h, i)) {
        items.push_back(AddressField::toolsItem);
        items.push_back(unsigned(GetMenuItemCount(sub)));
      } else {
        items.push_back(itemIdOfCommand(GetMenuItemID(h, i)));
      }
    }
    return items;
  }
  // Calls the handler with a made-up toolbar event; the menu then waits as the pending popup,
  // where `menuItems` reads it.
  void openActions(AddressField* field) {
    ToolbarEvent pressed(field->toolbar(), 1, Point{10, 10});
    field->showActions(&pressed);
  }
  // Hands the field the chosen item directly, without the menu; item 0 stands for a dismissed one.
  void choose(AddressField* field, unsigned item) {
    MenuEvent chosen(item, 0, 0);
    field->onAction(&chosen);
  }

  std::optional<testing_session::SessionPeer> peer_;
  DeviceServices before_;
  ref_ptr<WindowManager> windows_;
  ref_ptr<RecordingOpener> opener_;
  ref_ptr<TopWindow> frame_;
  std::vector<ref_ptr<IBase>> labels_;
};

TEST_F(DeviceFieldTest, TheActionMenuFollowsTheTypedAddress) {
  using A = AddressField;
  struct Case {
    char const* stored;
    char const* typed;
    std::vector<unsigned> items;
  } cases[] = {
      {"10.0.0.1", nullptr, {A::toolsItem, 2, A::deviceSettingsItem, A::showOnMapItem}},
      {"10.9.9.9", nullptr, {A::toolsItem, 2, A::addDeviceItem}},
      // Typed, not stored: the menu is about what the user typed.
      {"10.0.0.1", "10.9.9.9", {A::toolsItem, 2, A::addDeviceItem}},
      {"10.9.9.9", "10.0.1.11", {A::toolsItem, 2, A::deviceSettingsItem, A::showOnMapItem}},
  };
  for (auto const& c : cases) {
    uint32_t variable = address(c.stored);
    ref_ptr<AddressField> field = createAddressField("Address", &variable, peer_->session, true);
    build(field.get());
    if (c.typed)
      type(field, c.typed);
    openActions(field);
    EXPECT_EQ(menuItems(), c.items) << c.stored << " typed " << (c.typed ? c.typed : "nothing");
    EXPECT_EQ(variable, address(c.stored)) << "the menu stores nothing into the variable";
    // Cancelled before the next round, so that `menuItems` reads the next field's menu and not
    // this one.
    cancelPendingPopup(pendingPopupRequest());
  }
}

TEST_F(DeviceFieldTest, EachActionTakesTheTypedAddress) {
  uint32_t variable = address("10.0.0.1");
  ref_ptr<AddressField> field = createAddressField("Address", &variable, peer_->session, true);
  build(field.get());
  openActions(field);
  struct Case {
    char const* typed;
    unsigned item;
    std::vector<std::string> asked;
  } cases[] = {
      {nullptr, AddressField::deviceSettingsItem, {"open 1100 of the devices"}},
      {nullptr, AddressField::showOnMapItem, {"map 1100"}},
      {"10.9.9.9", AddressField::addDeviceItem, {"wizard 10.9.9.9"}},
      // The tools in their list's order; the second's id is 101, the settings item's: it runs as a
      // tool.
      {"10.0.0.1", AddressField::firstToolItem, {"tool 5 on 10.0.0.1"}},
      {"10.9.9.9", AddressField::firstToolItem + 1, {"tool 101 on 10.9.9.9"}},
      {nullptr, AddressField::firstToolItem + 2, {}},
      // Dismissed: nothing at all.
      {nullptr, 0, {}},
      // A device action for an address no device has does nothing.
      {"10.9.9.9", AddressField::deviceSettingsItem, {}},
      {"10.9.9.9", AddressField::showOnMapItem, {}},
  };
  for (auto const& c : cases) {
    asked.clear();
    if (c.typed)
      type(field, c.typed);
    choose(field, c.item);
    EXPECT_EQ(asked, c.asked) << c.item << " typed " << (c.typed ? c.typed : "nothing");
  }
  EXPECT_EQ(variable, address("10.0.0.1")) << "stored by the form only";
  field->store();
  EXPECT_EQ(variable, address("10.9.9.9"));
}

// Disables nest. The first one greys the widget but leaves the field enabled, the second disables
// the field too; each enable takes back one step, so after the first of them the widget is still
// off.
TEST_F(DeviceFieldTest, OneDisableKeepsTheFieldValidated) {
  uint32_t variable = address("10.0.0.1");
  ref_ptr<AddressField> field = createAddressField("Address", &variable, peer_->session, true);
  build(field.get());
  IWindow* edit = static_cast<EditView*>(field->inner())->getEdit()->getWindow();
  struct Step {
    bool disable;
    bool fieldEnabled, widgetEnabled;
  } steps[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, true, true}};
  for (auto const& s : steps) {
    if (s.disable)
      field->disable();
    else
      field->enable();
    EXPECT_EQ(field->isEnabled(), s.fieldEnabled);
    EXPECT_EQ(edit->isEnabled(), s.widgetEnabled);
  }
  type(field, "10.0.0.x");
  EXPECT_FALSE(field->isValid());
  string title, text;
  field->describeError(title, text, false);
  EXPECT_EQ(title, "Error in Address");
  // Zero is no address for a field that must not be zero.
  type(field, "0.0.0.0");
  EXPECT_FALSE(field->isValid());
  // The info field accepts the zero that the editable field has just refused.
  uint32_t zero = 0;
  ref_ptr<AddressField> info = createAddressInfoField("Shown", &zero, peer_->session);
  build(info.get());
  EXPECT_TRUE(info->isValid());
  EXPECT_FALSE(info->isChanged());
}

TEST_F(DeviceFieldTest, ObjectReferences) {
  // The id 7700 ties three things together: this list of choices, the `ObjectList` of the same id
  // among the collections, and the panel looked up at the end.
  ref_ptr<ObjectEnum> routers = new ObjectEnum;
  routers->setId(7700);
  // The list gets copies, so the mirror's own objects are not inserted into a second container.
  // Both ids must exist on the test server, as the result of `find` is dereferenced unchecked.
  for (uint32_t id : {1100u, 1101u}) {
    ref_ptr<Device> copy = new Device;
    *copy = *static_cast<Device*>(fieldDevices->find(id));
    routers->insert(copy);
  }
  ref_ptr<ObjectEnum> collections = new ObjectEnum;
  ref_ptr<ObjectList> list = new ObjectList;
  list->setId(7700);
  list->setName("routers");
  list->type = "Field Test Kind";
  collections->insert(list);
  fieldCollections = collections.get();
  setAllObjectsFactory(&fieldAllObjects);
  // The kind equals the list's `type`, which is how "Edit List" gets to `makeListPanel`.
  ViewRegistry::instance()->add("Field Test Kind", &makeListPanel, false);

  // 4242 is no device's id: its "Edit" click must record nothing, while 1100 and 1105 each record
  // one opening.
  struct Case {
    uint32_t id;
    bool editEnabled;
  } cases[] = {{1100, true}, {1105, true}, {4242, false}};
  for (auto const& c : cases) {
    uint32_t variable = c.id;
    ref_ptr<ObjectRefField> field =
        createObjectRefField("Device", &variable, peer_->session, fieldDevices, fieldDevices);
    build(field.get());
    EXPECT_TRUE(field->getInterface(IChoiceView::id)) << c.id;
    asked.clear();
    field->toolbar()->click(ObjectRefField::editItem);
    std::vector<std::string> expected;
    if (c.editEnabled)
      expected.push_back("open " + std::to_string(c.id) + " of the devices");
    EXPECT_EQ(asked, expected) << c.id;
  }
  uint32_t variable = 1100;
  ref_ptr<ObjectRefField> shown =
      createObjectRefInfoField("Router", &variable, peer_->session, routers, fieldDevices);
  build(shown.get());
  // The info variant shows the reference without offering a choice, unlike the fields in the loop
  // above.
  EXPECT_FALSE(shown->getInterface(IChoiceView::id));
  // "Edit List" opens the panel of the objects' list, once.
  shown->toolbar()->click(ObjectRefField::editListItem);
  EXPECT_TRUE(windows_->find("panel", 7700));
  // Kept as a bare pointer to compare identity: the second click must find the same panel, not
  // make another.
  void* first = windows_->find("panel", 7700);
  shown->toolbar()->click(ObjectRefField::editListItem);
  EXPECT_EQ(windows_->find("panel", 7700), first);
}

}  // namespace devicefieldtest
