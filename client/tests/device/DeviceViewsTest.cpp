// The device mirror's class, the device settings windows and the device lists against the test
// server: the write-only password, the pages per selection and flags, the nested session of the
// device's own server (a second test server on a loopback address of its own, port 8291), the
// toolbar commands, the upgrades and the tree by first parent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/device/ClientDevice.h"
#include "client/device/DeviceColumns.h"
#include "client/device/DeviceCommands.h"
#include "client/device/DeviceGroupTypeDialogs.h"
#include "client/device/DeviceListViews.h"
#include "client/device/DeviceSettingsDialog.h"
#include "client/device/ServicesDown.h"
#include "client/object/ObjectTable.h"
#include "client/panel/ViewRegistry.h"
#include "client/session/GuiSession.h"
#include "client/tests/views/FormRowTyping.h"
#include "client/views/Registrations.h"
#include "client/views/StatusMarks.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "drawing/tests/ChartDrawTesting.h"
#include "gui/chart/DrawerPanes.h"
#include "gui/control/AddressEdit.h"
#include "gui/control/Label.h"
#include "gui/control/Menu.h"
#include "gui/form/Form.h"
#include "gui/table/Table.h"
#include "gui/table/TableRow.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditView.h"
#include "gui/view/MultiView.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/Window.h"
#include "platform/NameLookup.h"
#include "platform/WinMenu.h"
#include "support/ClientPeer.h"

namespace devicetest {

using clientpeer::ClientPeer;

// The ids of the sample network's first devices.
constexpr uint32_t gw = 1100;
constexpr uint32_t coreSwitch = 1101;
constexpr uint32_t ap1 = 1102;

// Fixture for the tests below: `p` runs the sample network's test server and the client session on
// it, and `frame_` is a shown top window for the tests that need a parent for their views. Tests
// change the server's objects with set(), wait with runUntil until the change has come back to the
// mirror, and check requests with received(). Settings dialogs are opened on copies(), never on
// the mirror's own objects.
class DeviceViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Devices in the mirror are created as ClientDevice here, which is what lets a test cast a
    // found object to that class.
    ASSERT_TRUE(p.start<ClientDevice>());
    // The registry must know the client's views before a test asks it to create one by collection
    // type.
    registerClientViews();
    frame_ = createTopWindow(nullptr, "devices", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->setRect(nullptr, Rect(20, 20, 720, 520), 0);
    frame_->getWindow()->show(true);
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so the window may never have been
    // made.
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    // Messages that the destruction left in the queue are handled while `frame_` still holds its
    // reference.
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Builds the object array a settings dialog is opened with: a new object for `noId`, a copy of
  // the mirror's object for another id. So {gw, ap1} gives two copies and {noId} one new device.
  // An empty list gives a null array, because the array is made from its first object.
  ref_ptr<ObjectArray> copies(std::vector<uint32_t> const& ids) {
    ref_ptr<ObjectArray> objects;
    for (uint32_t id : ids) {
      ref_ptr<BaseObject> copy =
          id == BaseObject::noId ? ref_ptr<BaseObject>(p.devices->createObject()) : p.copyOf(id);
      if (!objects)
        objects = new ObjectArray(copy.get());
      else
        objects->append(copy);
    }
    return objects;
  }
  // Waits until the mirror has its content, so that a caller may walk it at once. A null mirror or
  // a timeout is recorded as a failure but does not stop the test; the pointer is handed back
  // either way.
  AMirror* fresh(AMirror* mirror) {
    EXPECT_TRUE(mirror);
    if (mirror) {
      EXPECT_TRUE(testing_transport::runUntil([mirror] { return mirror->isFresh(); }));
    }
    return mirror;
  }
  // Sets fields of the server's object.
  bool set(uint32_t id, std::string const& fields) { return p.set(id, "{\"fields\": " + fields + "}"); }
  // The requests the server received since the mark whose text holds the needle.
  std::vector<std::string> received(std::string const& needle, size_t from = 0) {
    std::vector<std::string> out;
    std::vector<std::string> all = p.peer->incoming();
    // `from` is an index into the whole log of incoming lines. A test takes the log's size before
    // an action and passes it here to leave out the earlier requests.
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].find(needle) != std::string::npos)
        out.push_back(all[i]);
    }
    return out;
  }
  // Page titles in order, with " (off)" added to a page that is there but not available, so one
  // comparison checks the titles, their order and their state.
  static std::vector<std::string> titles(DeviceSettingsDialog* d) {
    std::vector<std::string> out;
    for (auto const& page : d->pages())
      out.push_back(std::string(page.title.c_str()) + (page.available ? "" : " (off)"));
    return out;
  }

  ClientPeer p;
  ref_ptr<TopWindow> frame_;
};

TEST_F(DeviceViewsTest, ClientDeviceKeepsThePasswordWriteOnly) {
  // The mirror's objects are the client's devices, and read the placeholder.
  auto* device = dynamic_cast<ClientDevice*>(p.devices->find(gw));
  // The cast fails if the mirror made plain devices, and the rest of the test would then mean
  // nothing.
  ASSERT_TRUE(device);
  EXPECT_EQ(device->passwordCopy, ClientDevice::passwordPlaceholder);
  EXPECT_EQ(device->getIcon(), 0u);

  // What the user left in the password field against what goes out. The untouched placeholder
  // sends the stored password, a typed text replaces it, and an empty field is a real value: it
  // sends an empty password and not the stored one.
  struct Case {
    char const* typed;
    char const* sent;
  } const cases[] = {{ClientDevice::passwordPlaceholder, "stored-pw"}, {"typed-pw", "typed-pw"}, {"", ""}};
  for (Case const& c : cases) {
    ClientDevice d;
    d.pwd = string("stored-pw");
    d.passwordCopy = string(c.typed);
    ob::message msg;
    d.writeFields(msg, 5);
    // The field id comes from the class descriptor, so the password is read from the raw message
    // without going through the code under test.
    uint32_t pwdId = Device::descriptor->find("pwd")->codec->fieldId();
    EXPECT_EQ(std::string(msg.get<ob::String>(pwdId).c_str()), c.sent) << c.typed;
    EXPECT_EQ(d.passwordCopy, ClientDevice::passwordPlaceholder) << "the field reads the placeholder again";
    ClientDevice back;
    // A text left in the field before reading must not survive, or it would be sent as a typed
    // password the next time the object is written.
    back.passwordCopy = string("left over");
    back.readFields(msg, 7);
    EXPECT_EQ(back.passwordCopy, ClientDevice::passwordPlaceholder);
  }

  // Status marks first, by status.
  struct Mark {
    uint32_t status;
    StatusMark mark;
  } const marks[] = {{0, StatusMark::Unknown}, {1, StatusMark::Up},           {2, StatusMark::PartiallyDown},
                     {3, StatusMark::Down},    {4, StatusMark::Acknowledged}, {77, StatusMark::Unknown}};
  // Status 77 stands for a number outside the known ones: it shows the Unknown mark, as 0 does.
  for (Mark const& m : marks) {
    ClientDevice d;
    d.status = m.status;
    vector<FlagLetter*> letters;
    d.getFlagMarks(letters);
    // Fatal, because the next line reads the first element. Other letters may follow the status
    // mark; just the first one is checked.
    ASSERT_FALSE(letters.empty());
    EXPECT_EQ(letters[0], statusFlag(m.mark)) << m.status;
  }
}

// The dialog applied with the placeholder keeps the stored password; a typed one goes once.
TEST_F(DeviceViewsTest, DialogSendsATypedPasswordOnce) {
  ASSERT_TRUE(set(gw, "{\"pwd\": \"stored-pw\"}"));
  // The dialog's copy is taken from the mirror, so the mirror must already hold the stored
  // password. A copy taken earlier would carry the old one and write that back.
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<Device*>(p.devices->find(gw))->pwd == "stored-pw"; }));
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({gw}));
  auto* edit = static_cast<Device*>(dialog->editObject());
  EXPECT_EQ(edit->passwordCopy, ClientDevice::passwordPlaceholder);
  // Another field is changed to give the apply something to send while the password field stays
  // untouched.
  edit->customField2 = string("touched");
  // The object was changed directly and not through the views, so the form has to load it again
  // before it is applied.
  dialog->form()->load();
  EXPECT_EQ(std::string(dialog->form()->errorText().c_str()), "");
  dialog->onApply();
  // Once this field has reached the server the write is done, so the password can be compared
  // right after it without a wait of its own.
  ASSERT_TRUE(testing_transport::runUntil([&] { return p.field(gw, "customField2") == "touched"; }));
  EXPECT_EQ(p.field(gw, "pwd"), "stored-pw");

  edit->passwordCopy = string("typed-pw");
  dialog->form()->load();
  dialog->onApply();
  ASSERT_TRUE(testing_transport::runUntil([&] { return p.field(gw, "pwd") == "typed-pw"; }));
  // The server's change comes back: the field reads the placeholder again.
  EXPECT_TRUE(
      testing_transport::runUntil([&] { return edit->passwordCopy == ClientDevice::passwordPlaceholder; }));
  // Looks through everything the client sent in this test, not just the last apply: the
  // placeholder must not appear in a single line.
  for (std::string const& line : p.peer->incoming())
    EXPECT_EQ(line.find(ClientDevice::passwordPlaceholder), std::string::npos) << line;
  dialog->close();
}

TEST_F(DeviceViewsTest, PagesFollowTheSelectionAndTheFlags) {
  // One existing device gets all nine pages. The two marked "(off)" are present but wait for the
  // device's flag.
  std::vector<std::string> const all = {"General",        "Polling",    "Services", "Outages", "Snmp",
                                        "Qendrova (off)", "Zorv (off)", "History",  "Tools"};
  // Several devices, or one that does not exist yet, get just the two pages that make sense
  // without a single stored device.
  struct Case {
    std::vector<uint32_t> ids;
    std::vector<std::string> pages;
  } const cases[] = {
      {{gw}, all}, {{gw, coreSwitch}, {"General", "Polling"}}, {{BaseObject::noId}, {"General", "Polling"}}};
  for (Case const& c : cases) {
    ref_ptr<DeviceSettingsDialog> dialog =
        new DeviceSettingsDialog(nullptr, p.session, p.devices, copies(c.ids));
    EXPECT_EQ(titles(dialog), c.pages) << c.ids.size();
    // Nine pages occur here for the single existing device alone, so the page count tells which
    // case is expected to have a history.
    EXPECT_EQ(dialog->historyUnits() != nullptr, c.pages.size() == 9) << "the history follows the services";
    if (c.ids.size() == 2) {
      // Flags of several devices enable nothing.
      auto* edit = static_cast<Device*>(dialog->objects()->at(0));
      edit->qendrova = true;
      // Tells the dialog about the edit made directly on its object, so that it works out its
      // pages again.
      dialog->objectChanged(edit);
      EXPECT_EQ(titles(dialog), c.pages);
    }
    dialog->close();
  }
  // A new device logs in as this session's user.
  ref_ptr<DeviceSettingsDialog> fresh =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({BaseObject::noId}));
  // The user name is filled in when the dialog opens on a new object, without any input.
  EXPECT_EQ(static_cast<Device*>(fresh->editObject())->user, p.session->serverInfo().userName);
  fresh->close();

  // A server change of the flag enables the page.
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({gw}));
  // The dialog is already open when the flag changes, so this goes from the server through the
  // mirror into the dialog's pages. Switching it back shows that the page is also taken away
  // again.
  ASSERT_TRUE(set(gw, "{\"qendrova\": true}"));
  ASSERT_TRUE(
      testing_transport::runUntil([&] { return dialog->pages()[DeviceSettingsDialog::Qendrova].available; }));
  ASSERT_TRUE(set(gw, "{\"qendrova\": false}"));
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return !dialog->pages()[DeviceSettingsDialog::Qendrova].available; }));
  dialog->close();
}

TEST_F(DeviceViewsTest, NestedEntryFollowsTheDevice) {
  struct Case {
    bool secure;
    std::vector<uint32_t> addresses;
    uint32_t mode;
    char const* address;
  } const cases[] = {{true, {0x0100000A}, ServerInfo::modeTls, "10.0.0.1"},
                     {false, {0x0200000A, 0x0300000A}, ServerInfo::modePlain, "10.0.0.2"},
                     {true, {}, ServerInfo::modeTls, "0.0.0.0"}};
  for (Case const& c : cases) {
    ClientDevice d;
    d.secureMode = c.secure;
    for (uint32_t a : c.addresses)
      d.addresses.push_back(a);
    d.user = string("operator");
    d.pwd = string("pw");
    ref_ptr<ServerInfo> entry = DeviceSettingsDialog::nestedEntry(&d);
    EXPECT_EQ(entry->mode, c.mode);
    EXPECT_EQ(std::string(entry->address.c_str()), c.address);
    // The port is the same for TLS and plain entries.
    EXPECT_EQ(entry->port, 8291u);
    EXPECT_EQ(entry->userName, "operator");
    EXPECT_EQ(entry->password, "pw");
    EXPECT_TRUE(entry->rememberPassword);
    EXPECT_TRUE(entry->comment.empty());
  }
}

// "Zorv Server" set on the server: one TLS login at the device's own server; status changes do not
// connect again; a plain device asks first.
TEST_F(DeviceViewsTest, NestedSessionLogsInAtTheDevicesServer) {
  // A loopback address of this process's own, so that parallel tests do not meet on port 8291.
  unsigned n = unsigned(getpid());
  std::string host = "127." + std::to_string(20 + n % 200) + "." + std::to_string((n / 200) % 250) + "." +
                     std::to_string(2 + (n / 50000) % 250);
  testing_transport::TestPeer device({"--host", host, "--port", "8291", "--tls", "--password", "device-pw"});
  ASSERT_TRUE(device.ready());
  // The password stored for the device is the one its own server expects, so the nested login can
  // succeed without a question.
  ASSERT_TRUE(set(coreSwitch, "{\"addresses\": [\"" + host + "\"], \"pwd\": \"device-pw\"}"));
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<Device*>(p.devices->find(coreSwitch))->pwd == "device-pw"; }));
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({coreSwitch}));
  // Opening the dialog does not connect while the device's flag is off.
  EXPECT_EQ(dialog->nestedConnects(), 0u);
  ASSERT_TRUE(set(coreSwitch, "{\"zorvServer\": true}"));
  // Counts the logins as the device's server saw them. This checks the dialog's own counter from
  // the other side: a connect that is counted but never arrives, or one that arrives uncounted,
  // shows up.
  auto logins = [&] {
    std::string traffic = device.control("{\"op\": \"traffic\"}");
    size_t count = 0;
    for (size_t at = traffic.find("logged in as"); at != std::string::npos;
         at = traffic.find("logged in as", at + 1))
      ++count;
    return count;
  };
  ASSERT_TRUE(testing_transport::runUntil([&] { return logins() == 1; }));
  EXPECT_TRUE(dialog->pages()[DeviceSettingsDialog::Zorv].available);
  EXPECT_EQ(dialog->nestedConnects(), 1u);
  // The device's server shows in the "Zorv" page once its workspace is up.
  EXPECT_TRUE(testing_transport::runUntil(
      [&] { return dialog->nestedSession()->state() == SessionState::Connected; }));
  // Lets the work queued by the new connection finish before the server is asked about it.
  platform::pumpUntilIdle();
  std::string connections = device.control("{\"op\": \"connections\"}");
  EXPECT_NE(connections.find("\"logged_in\": true"), std::string::npos);
  // A status change is no reason to connect again.
  ASSERT_TRUE(set(coreSwitch, "{\"status\": 3}"));
  // The count below proves something only after the status change has reached the client's mirror.
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<Device*>(p.devices->find(coreSwitch))->status == 3; }));
  EXPECT_EQ(dialog->nestedConnects(), 1u);
  // Plain: the user is asked before anything goes out.
  ClientPeer::dialogs().clear();
  // Changing from TLS to plain makes a different entry, which would need a new connection. This
  // time a question has to come first.
  ASSERT_TRUE(set(coreSwitch, "{\"secureMode\": false}"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return !ClientPeer::dialogs().empty(); }));
  EXPECT_EQ(dialog->nestedConnects(), 1u);
  EXPECT_FALSE(dialog->plainConfirmed());
  // The flag goes off while the question is still unanswered; the page must become unavailable all
  // the same.
  ASSERT_TRUE(set(coreSwitch, "{\"zorvServer\": false}"));
  ASSERT_TRUE(
      testing_transport::runUntil([&] { return !dialog->pages()[DeviceSettingsDialog::Zorv].available; }));
  dialog->close();
  dialog = nullptr;
  platform::pumpUntilIdle();
  // Counted after the dialog is gone and the queue is empty: the unanswered plain login never
  // reached the device's server.
  EXPECT_EQ(logins(), 1u);
}

// "Yes" to a plain login holds for the address and user it was given for: the server moving the
// device elsewhere (or to another user) asks again before the password travels in the clear.
TEST_F(DeviceViewsTest, APlainLoginAnswerHoldsForItsAddressAndUser) {
  // Looks the device up anew at each use, so the test does not rely on a pointer into the mirror
  // staying good across updates.
  auto device = [&] { return static_cast<Device*>(p.devices->find(coreSwitch)); };
  ASSERT_TRUE(set(coreSwitch, R"({"addresses": ["127.254.254.1"], "secureMode": false, "user": "op"})"));
  // The dialog must start from the plain entry for "op"; otherwise a late change of address or
  // user could raise a question the counts below do not expect.
  ASSERT_TRUE(testing_transport::runUntil([&] { return !device()->secureMode && device()->user == "op"; }));
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({coreSwitch}));
  ClientPeer::dialogs().clear();
  ASSERT_TRUE(set(coreSwitch, R"({"zorvServer": true})"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return ClientPeer::dialogs().size() == 1; }));
  // The question is open and nothing has been sent so far.
  EXPECT_EQ(dialog->nestedConnects(), 0u);
  // Answer 1 is "Yes". The connect is counted within this call, so the next line needs no wait. No
  // server is started at this address: the test counts attempts, not logins.
  ClientPeer::dialogs()[0]->answer(1);
  EXPECT_EQ(dialog->nestedConnects(), 1u);
  EXPECT_TRUE(dialog->plainConfirmed());

  // Steps run in order on one open dialog, each on top of the changes before it. `asks` says
  // whether the change makes a new entry.
  struct Step {
    char const* what;
    char const* fields;
    bool asks;
  } const steps[] = {
      {"a status change", R"({"status": 3})", false},
      {"another address", R"({"addresses": ["127.254.254.2"]})", true},
      {"another user", R"({"user": "root"})", true},
      {"the status again", R"({"status": 1})", false},
  };
  // One question and one connect come from the first "Yes". Over the four steps the questions go
  // 1, 2, 3, 3 and the connects follow them to the same numbers.
  size_t questions = 1;
  uint32_t connects = 1;
  for (Step const& step : steps) {
    ASSERT_TRUE(set(coreSwitch, step.fields));
    // A step that asks nothing gives no event to wait for. Settling and emptying the queue gives
    // an unwanted question time to appear before the count is checked.
    ASSERT_TRUE(p.settle());
    platform::pumpUntilIdle();
    // `asks` adds 1 or 0.
    questions += step.asks;
    ASSERT_EQ(ClientPeer::dialogs().size(), questions) << step.what;
    // Compared before the answer, while `connects` still has the value of the step before.
    EXPECT_EQ(dialog->nestedConnects(), connects) << step.what << ": nothing goes out before the answer";
    if (step.asks) {
      // "Yes" to the new entry connects to it.
      ClientPeer::dialogs().back()->answer(1);
      EXPECT_EQ(dialog->nestedConnects(), ++connects) << step.what;
    }
  }
  dialog->close();
}

// "Use Notifications" enables the list under it, which carries no second "Notifications" caption;
// "Addresses" edits each address in an address field that resolves a typed host name.
TEST_F(DeviceViewsTest, PollingNotificationsAndAddressNames) {
  // Runs with the box unchecked and then checked, and flips it in both rounds, so the list is seen
  // to follow in both directions.
  for (bool use : {false, true}) {
    ref_ptr<ObjectArray> objects = copies({gw});
    // Set on the copy before the dialog exists, so that the first state comes from the opening and
    // not from a later change.
    static_cast<Device*>(objects->at(0))->notifyUse = use;
    ref_ptr<DeviceSettingsDialog> dialog = new DeviceSettingsDialog(nullptr, p.session, p.devices, objects);
    p.manager->add(static_cast<IBase*>(dialog.get()), "Device", gw, nullptr);
    platform::pumpUntilIdle();
    CheckedListField* list = nullptr;
    // Takes the first checked list among the form's views; later ones are passed over.
    for (IView* v : formtyping::allViews(dialog->form())) {
      if (!list)
        list = dynamic_cast<CheckedListField*>(v);
    }
    ASSERT_TRUE(list);
    EXPECT_EQ(list->isEnabled(), use);
    // The row is found by the list's window, which is that of its pane if it has one and of its
    // control otherwise.
    FormRow const* row = formtyping::rowHolding(
        dialog->topWindow()->getWindow(),
        windowOf(list->getPane() ? static_cast<IBase*>(list->getPane()) : list->getControl()));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->extra) << "no caption right of the list";
    // The user's check follows at once.
    static_cast<Device*>(dialog->editObject())->notifyUse = !use;
    dialog->form()->load();
    EXPECT_EQ(list->isEnabled(), !use);

    // The address part does not depend on the notification flag, so one of the two rounds is
    // enough.
    if (use) {
      MultiView* addresses = nullptr;
      for (IView* v : formtyping::allViews(dialog->form())) {
        auto* multi = dynamic_cast<MultiView*>(v);
        // The addresses are recognised by the view of their first element. An empty multi view is
        // skipped first, because it has no element 0 to look at.
        if (multi && !multi->elements().empty() &&
            dynamic_cast<AddressEditView*>(multi->elements()[0].view.get()))
          addresses = multi;
      }
      ASSERT_TRUE(addresses) << "the addresses are address fields";
      auto* element = static_cast<AddressEditView*>(addresses->elements()[0].view.get());
      auto* edit = dynamic_cast<AddressEdit*>(element->getEdit());
      ASSERT_TRUE(edit);
      edit->setText("localhost");
      // The lookup runs in the background: it is started here, waited for on the next line, and
      // its result reaches the field through the message loop, which runUntil keeps going.
      edit->lookupAddress();
      platform::waitForNameLookups();
      ASSERT_TRUE(testing_transport::runUntil([&] { return edit->getText() == "127.0.0.1"; }));
      ASSERT_TRUE(dialog->form()->apply(true));
      auto const& stored = static_cast<Device*>(dialog->editObject())->addresses;
      ASSERT_FALSE(stored.empty());
      EXPECT_EQ(stored[0], 0x0100007Fu);
    }
    dialog->close();
    platform::pumpUntilIdle();
  }
}

// A device nobody set polls with the server's defaults (0): its interval, timeout and down count
// all show "default", and the dialog stores them back unchanged.
TEST_F(DeviceViewsTest, PollingDefaultsShowAsDefault) {
  ref_ptr<ObjectArray> objects = copies({gw});
  auto* device = static_cast<Device*>(objects->at(0));
  // Zero means "use the server's default"; it is set here so that the test does not depend on the
  // sample device's values.
  device->probeInterval = device->probeTimeout = device->probeDownCount = 0;
  ref_ptr<DeviceSettingsDialog> dialog = new DeviceSettingsDialog(nullptr, p.session, p.devices, objects);
  platform::pumpUntilIdle();
  // Keyed by field name, so the order of the views does not matter, while a field that is missing,
  // or one too many, makes the comparison fail.
  std::map<std::string, std::string> shown;
  for (IView* v : formtyping::allViews(dialog->form())) {
    // Two casts pick the fields wanted: the field must be of the track and combo kind, and its
    // control must be the composite that holds the combo. Other views give null and are passed
    // over.
    auto* field = dynamic_cast<TrackSelectComboField*>(v);
    auto* composite = field ? dynamic_cast<TrackSelectWithCombo*>(field->getControl()) : nullptr;
    if (composite)
      shown[field->getName().c_str()] =
          static_cast<ComboView*>(composite->comboView())->getCombo()->getText().c_str();
  }
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"Probe Interval", "default"},
                                                       {"Probe Timeout", "default"},
                                                       {"Probe Down Count", "default"}}));
  // Applying writes the shown values back into the object, so the text "default" has to turn into
  // 0 again.
  ASSERT_TRUE(dialog->form()->apply(true));
  auto* stored = static_cast<Device*>(dialog->editObject());
  EXPECT_EQ(std::vector<uint32_t>({stored->probeInterval, stored->probeTimeout, stored->probeDownCount}),
            std::vector<uint32_t>({0, 0, 0}));
  dialog->close();
  platform::pumpUntilIdle();
}

// A "No" to the plain login holds for the entry it answered: further updates of the device ask
// nothing; a changed entry asks again.
TEST_F(DeviceViewsTest, DeclinedPlainLoginIsNotAskedAgainForTheSameEntry) {
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({gw}));
  ClientPeer::dialogs().clear();
  // The three fields go in one change, so the first question already belongs to the complete entry
  // with user "one".
  ASSERT_TRUE(set(gw, "{\"secureMode\": false, \"zorvServer\": true, \"user\": \"one\"}"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return !ClientPeer::dialogs().empty(); }));
  ASSERT_EQ(ClientPeer::dialogs().size(), 1u);
  // Answer 0 is "No".
  ClientPeer::dialogs()[0]->answer(0);
  platform::pumpUntilIdle();
  // Each status differs from the one before it, so the wait inside the loop really waits for that
  // update.
  for (uint32_t status : {3u, 1u, 2u}) {
    ASSERT_TRUE(set(gw, "{\"status\": " + std::to_string(status) + "}"));
    ASSERT_TRUE(testing_transport::runUntil(
        [&] { return static_cast<Device*>(p.devices->find(gw))->status == status; }));
    platform::pumpUntilIdle();
    EXPECT_EQ(ClientPeer::dialogs().size(), 1u) << "asked again on status " << status;
  }
  // Declining must not have opened a connection at any point.
  EXPECT_EQ(dialog->nestedConnects(), 0u);
  ASSERT_TRUE(set(gw, "{\"user\": \"two\"}"));
  EXPECT_TRUE(testing_transport::runUntil([&] { return ClientPeer::dialogs().size() == 2u; }))
      << "another user is another entry";
  // Answered as well, so that no question is left open when the dialog closes.
  ClientPeer::dialogs().back()->answer(0);
  platform::pumpUntilIdle();
  EXPECT_EQ(dialog->nestedConnects(), 0u);
  dialog->close();
}

TEST_F(DeviceViewsTest, ToolbarCommandsReachTheServer) {
  // A known password gives the check at the end of the test a text to search for.
  ASSERT_TRUE(set(gw, "{\"pwd\": \"stored-pw\"}"));
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({gw, ap1}));
  // Requests made by opening the dialog lie before this mark and are not counted.
  size_t from = p.peer->incoming().size();
  // Toolbar items and the command numbers the server must receive for them.
  struct Case {
    int item;
    uint32_t command;
  } const cases[] = {{DeviceSettingsDialog::reprobeItem, 3},
                     {DeviceSettingsDialog::ackItem, 4},
                     {DeviceSettingsDialog::unackItem, 5},
                     {DeviceSettingsDialog::rebootItem, 9},
                     {DeviceSettingsDialog::reconnectItem, 10}};
  for (Case const& c : cases) {
    dialog->toolbar()->click(c.item);
    ASSERT_TRUE(p.settle());
    // The closing semicolon keeps numbers apart: "SYS_CMD=3" without it would also match
    // "SYS_CMD=30".
    std::string needle = "SYS_CMD=" + std::to_string(c.command) + ";";
    EXPECT_EQ(received(needle, from).size(), 2u) << c.command << ": one per device";
  }
  for (std::string const& line : received("SYS_CMD=", from))
    EXPECT_EQ(line.find("stored-pw"), std::string::npos) << "commands never carry the password: " << line;
  // An invalid form runs no tool.
  dialog->editObject()->setName(string());
  // The empty name, once loaded into the form, makes it invalid, and runChosenTool then returns
  // false.
  dialog->form()->load();
  EXPECT_FALSE(dialog->runChosenTool(1));
  dialog->close();
}

TEST_F(DeviceViewsTest, GroupAndTypeDialogs) {
  AMirror* groups = fresh(p.session->getMirror<DeviceGroup>());
  // One device gets the flag, so the group dialog's list of offered devices must hold exactly that
  // one.
  ASSERT_TRUE(set(ap1, "{\"qendrova\": true}"));
  ASSERT_TRUE(
      testing_transport::runUntil([&] { return static_cast<Device*>(p.devices->find(ap1))->qendrova; }));
  ref_ptr<DeviceGroupSettingsDialog> group =
      new DeviceGroupSettingsDialog(nullptr, p.session, groups, new ObjectArray(groups->createObject()));
  std::vector<uint32_t> offered;
  // next(nullptr) gives the first object, next(o) the one after it, and null ends the walk. The
  // other lists in these tests are walked the same way.
  for (BaseObject* o = group->offered()->next(nullptr); o; o = group->offered()->next(o))
    offered.push_back(o->getId());
  EXPECT_EQ(offered, std::vector<uint32_t>{ap1});
  group->close();

  AMirror* types = fresh(p.session->getMirror<DeviceType>());
  int toolsPages = 0;
  // Puts in a tools page maker that counts its calls and makes no page. The former makers come
  // back as the result and are restored at the end, because this maker refers to a local variable
  // that is gone after the test.
  DevicePageMakers before =
      setDevicePageMakers({nullptr, nullptr, [&](Session*, IBase*, uint32_t) -> ref_ptr<IPanel> {
                             ++toolsPages;
                             return nullptr;
                           }});
  ref_ptr<DeviceTypeSettingsDialog> fresh =
      new DeviceTypeSettingsDialog(nullptr, p.session, types, new ObjectArray(types->createObject()));
  EXPECT_EQ(toolsPages, 0) << "a new type has no tools";
  fresh->close();
  ref_ptr<BaseObject> copy = types->createObject();
  // Fills the new object from the first stored type, so that the dialog sees an existing type
  // instead of a new one.
  types->copyObject(copy, types->next(nullptr));
  ref_ptr<DeviceTypeSettingsDialog> existing =
      new DeviceTypeSettingsDialog(nullptr, p.session, types, new ObjectArray(copy.get()));
  EXPECT_EQ(toolsPages, 1);
  existing->close();
  (void)setDevicePageMakers(before);
}

TEST_F(DeviceViewsTest, UpgradesGoOutPerSelectionAndGroup) {
  AMirror* versions = fresh(p.session->getMirror<Version>());
  AMirror* groups = fresh(p.session->getMirror<DeviceGroup>());
  // Fatal here and for the groups below, since the ids are read from the first object.
  ASSERT_TRUE(versions->next(nullptr));
  uint32_t version = versions->next(nullptr)->getId();
  ASSERT_TRUE(groups->next(nullptr));
  uint32_t group = groups->next(nullptr)->getId();
  // The group's list holds an id that is no device (987654) and one device twice, to see what
  // becomes of both.
  ASSERT_TRUE(set(group, "{\"deviceIDs\": [1100, 987654, 1101, 1100]}"));
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<DeviceGroup*>(groups->find(group))->deviceIDs.size() == 4; }));
  // Requests go out from the last id to the first: {gw, coreSwitch, ap1} gives 1102, 1101, 1100.
  // An unknown version sends nothing. The group's 1100, 987654, 1101, 1100 is also taken from the
  // end, leaves out the unknown device and sends 1100 twice; the unknown group 55555 adds nothing.
  struct Case {
    std::function<void()> run;
    std::vector<std::string> ids;
  } const cases[] = {
      {[&] {
         upgradeDevices(p.session, {gw, coreSwitch, ap1}, version, false);
       },
       {"1102", "1101", "1100"}},
      {[&] { upgradeDevices(p.session, {gw}, 987654, false); }, {}},
      {[&] {
         upgradeGroups(p.session, {group, 55555}, version, true);
       },
       {"1100", "1101", "1100"}},
  };
  for (Case const& c : cases) {
    size_t from = p.peer->incoming().size();
    c.run();
    ASSERT_TRUE(p.settle());
    std::vector<std::string> ids;
    for (std::string const& line : received("SYS_TO=[103, 15]", from)) {
      EXPECT_NE(line.find("SYS_CMD=8;"), std::string::npos) << line;
      EXPECT_NE(line.find("'sample Version'"), std::string::npos) << line;
      size_t at = line.find("STD_ID=");
      // The id starts after the seven characters of "STD_ID=" and has four digits in this test:
      // "STD_ID=1102" gives "1102".
      ids.push_back(line.substr(at + 7, 4));
    }
    EXPECT_EQ(ids, c.ids);
  }
}

// "Services Down" names the probes of the device's services that are down.
TEST_F(DeviceViewsTest, ServicesDownNamesTheProbes) {
  // Both mirrors must be filled: the text starts from the device's services and takes the names
  // from their probes.
  AMirror* services = fresh(p.session->getMirror<Service>());
  fresh(p.session->getMirror<Probe>());
  std::vector<uint32_t> mine;
  for (BaseObject* o = services->next(nullptr); o; o = services->next(o)) {
    if (static_cast<Service*>(o)->deviceID == gw)
      mine.push_back(o->getId());
  }
  ASSERT_FALSE(mine.empty());
  // With no service down the text is empty, which also shows that the sample data does not spoil
  // the next step.
  EXPECT_EQ(std::string(servicesDownText(p.session, gw).c_str()), "");
  ASSERT_TRUE(set(mine[0], "{\"status\": 2}"));
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<Service*>(services->find(mine[0]))->status == 2; }));
  // Goes from the service to its probe by id, so the expected name comes from the data and is not
  // written into the test.
  auto* probe = p.session->getMirror<Probe>()->find(static_cast<Service*>(services->find(mine[0]))->probeID);
  ASSERT_TRUE(probe);
  EXPECT_EQ(servicesDownText(p.session, gw), probe->name());
  // Another device's answer is untouched by the failed service.
  EXPECT_EQ(std::string(servicesDownText(p.session, coreSwitch).c_str()), "");
}

// Counts the events it hears and ignores what they say. It is reference counted so that the test
// can hold it while it is also registered as a listener.
class ChangeCounter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

// The "Services Down" answers come from an index that walks the services once and then follows
// each change: a service going down or up, moving to another device, leaving, a probe renamed.
TEST_F(DeviceViewsTest, ServicesDownIndexFollowsChangesWithoutWalking) {
  // Local lists stand in for the server's mirrors, so the test decides exactly when a change is
  // fired.
  ref_ptr<LocalEnum<Probe>> probes = new LocalEnum<Probe>;
  ref_ptr<LocalEnum<Service>> services = new LocalEnum<Service>;
  for (auto [id, name] : {std::pair<uint32_t, char const*>{1, "ping"}, {2, "http"}}) {
    ref_ptr<Probe> probe = new Probe;
    probe->setId(id);
    *static_cast<string*>(BaseObject::nameMember(probe)) = name;
    ASSERT_TRUE(probes->add(probe));
  }
  // Device 100 has "ping" down (status 2) and "http" up (status 1); device 200 has "http" down.
  struct Row {
    uint32_t id, device, probe, status;
  } const rows[] = {{10, 100, 1, 2}, {11, 100, 2, 1}, {12, 200, 2, 2}};
  for (Row const& r : rows) {
    ref_ptr<Service> service = new Service;
    service->setId(r.id);
    service->deviceID = r.device;
    service->probeID = r.probe;
    service->status = r.status;
    ASSERT_TRUE(services->add(service));
  }
  ref_ptr<ServicesDownIndex> index = new ServicesDownIndex(services, probes);
  ref_ptr<ChangeCounter> heard = new ChangeCounter;
  index->changeEvent()->addListener(heard);
  // Answers for three devices in one string. Device 300 has no services, so the part after the
  // last bar stays empty throughout.
  auto answers = [&] {
    return std::string(index->text(100).c_str()) + "|" + index->text(200).c_str() + "|" +
           index->text(300).c_str();
  };
  // The first question makes the index walk the services; it is the one walk expected until the
  // list is cleared.
  EXPECT_EQ(answers(), "ping|http|");
  // The object is edited in place and the event fired afterwards, so listeners see the new values
  // alone. To take a service away from its former device, the index cannot rely on the event to
  // name that device.
  auto change = [&](uint32_t id, auto edit) {
    edit(services->find(id));
    services->fire(enum_change::changed, services->find(id));
  };
  change(11, [](Service* s) { s->status = 2; });
  EXPECT_EQ(answers(), "ping, http|http|");
  // Service 10 leaves device 100 and joins 200. It is named before service 12 there, though it
  // came later: the names follow the services' order and not the order of the changes.
  change(10, [](Service* s) { s->deviceID = 200; });
  EXPECT_EQ(answers(), "http|ping, http|");
  change(11, [](Service* s) { s->status = 1; });
  EXPECT_EQ(answers(), "|ping, http|");
  services->remove(12);
  EXPECT_EQ(answers(), "|ping|");
  *static_cast<string*>(BaseObject::nameMember(probes->find(1))) = "icmp";
  // The renamed probe belongs to service 10, which is down on device 200, so that device's text
  // changes although no service did.
  probes->fire(enum_change::changed, probes->find(1));
  EXPECT_EQ(answers(), "|icmp|");
  // Asks mostly for devices that have no services; an empty answer must not cause a new walk
  // either.
  for (int i = 0; i < 1000; ++i)
    (void)index->text(uint32_t(i));
  EXPECT_EQ(index->fullWalks(), 1u) << "every answer after the first came from the index";
  // Three service changes, one removal and one rename make five; asking for texts fires nothing.
  EXPECT_EQ(heard->count, 5);
  services->clear();
  EXPECT_EQ(answers(), "||");
  // Clearing the list throws the index's content away, and the next question walks the services a
  // second time.
  EXPECT_EQ(index->fullWalks(), 2u) << "a reset is read anew";
  index->changeEvent()->removeListener(heard);
}

TEST_F(DeviceViewsTest, RouterSystemMenusFollowTheArchitecture) {
  AMirror* versions = fresh(p.session->getMirror<Version>());
  (void)versions;
  ref_ptr<QendrovaDeviceListView> list = new QendrovaDeviceListView(p.session, frame_, nullptr);
  // Fills a row menu for a device with nothing but its architecture set, and returns which of the
  // three known items it holds. The result follows the order of the `known` table, not the order
  // in the menu.
  auto menuOf = [&](char const* arch) {
    ClientDevice d;
    d.qenArch = string(arch);
    ref_ptr<Menu> menu = createPopupMenu();
    list->fillRowMenu(menu, &d);
    std::vector<std::string> items;
    struct Item {
      unsigned id;
      char const* text;
    } const known[] = {{QendrovaDeviceListView::upgradeItem, "Upgrade"},
                       {QendrovaDeviceListView::forceUpgradeItem, "Force Upgrade"},
                       {QendrovaDeviceListView::reconnectItem, "Reconnect"}};
    for (Item const& k : known) {
      // A command id of 0 means that the menu has no such item.
      if (menu->commandIdOf(k.id))
        items.push_back(k.text);
    }
    return items;
  };
  // Without an architecture there is nothing to choose an upgrade by, so reconnecting is all that
  // remains.
  EXPECT_EQ(menuOf(""), (std::vector<std::string>{"Reconnect"}));
  EXPECT_EQ(menuOf("x86"), (std::vector<std::string>{"Upgrade", "Force Upgrade", "Reconnect"}));
  // The view is released before TearDown destroys the window it was created with.
  list = nullptr;
}

TEST_F(DeviceViewsTest, TreeShowsEachDeviceOnceUnderItsFirstParent) {
  // One link for each special case: ap1 has two parents and the first counts, gw is its own
  // parent, 1103 names a parent that does not exist, and 1104 and 1105 name each other.
  struct Link {
    uint32_t id;
    char const* parents;
  } const links[] = {{ap1, "[1101, 1100]"}, {coreSwitch, "[1100]"}, {gw, "[1100]"},
                     {1103, "[999999]"},    {1104, "[1105]"},       {1105, "[1104]"}};
  for (Link const& l : links)
    ASSERT_TRUE(set(l.id, std::string("{\"parentIDs\": ") + l.parents + "}"));
  // 1105 is the last device set in the loop, so the wait is for its link.
  ASSERT_TRUE(testing_transport::runUntil(
      [&] { return static_cast<Device*>(p.devices->find(1105))->parentIDs.size() == 1; }));
  ref_ptr<IEnum> tree = createFirstParentEnum(p.devices);
  // The enum reports gw, its own parent, as having none, but still gives the missing id 999999 for
  // 1103. Putting such a row at the top is left to the table, which is checked further down.
  struct Case {
    uint32_t id;
    uint32_t parent;
  } const cases[] = {
      {ap1, coreSwitch}, {coreSwitch, gw}, {gw, BaseObject::noId}, {1103, 999999}, {1106, BaseObject::noId}};
  for (Case const& c : cases)
    EXPECT_EQ(tree->getParentId(p.devices->find(c.id)), c.parent) << c.id;
  ref_ptr<DeviceListView> view = new DeviceListView(p.session, frame_, nullptr, true);
  frame_->setCenter(view);
  frame_->getWindow()->layout();
  platform::pumpUntilIdle();
  Table* table = view->table();
  ASSERT_TRUE(table);
  TableRow* row = table->findRow(ap1);
  ASSERT_TRUE(row);
  // Fatal, because the parent row is read on the next line.
  ASSERT_TRUE(row->parent);
  EXPECT_EQ(row->parent->id, coreSwitch);
  // A missing parent and a device its own parent: at the top.
  for (uint32_t top : {gw, uint32_t(1103)}) {
    ASSERT_TRUE(table->findRow(top));
    EXPECT_FALSE(table->findRow(top)->parent) << top;
    EXPECT_TRUE(table->findRow(top)->displayed()) << top;
  }
  // The pair on a cycle: one of them at the root, the other under it, each once.
  TableRow* a = table->findRow(1104);
  TableRow* b = table->findRow(1105);
  ASSERT_TRUE(a && b);
  // Together these two lines say that exactly one of the pair has no parent row. Which one it is
  // stays open.
  EXPECT_TRUE(!a->parent || !b->parent);
  EXPECT_FALSE(!a->parent && !b->parent);
  // The frame lets go of the view first, so that the line below drops the test's own reference.
  // The row pointers above are not used after this point.
  frame_->setCenter(nullptr);
  view = nullptr;
}

TEST_F(DeviceViewsTest, DeviceViewTabsAndMacRefresh) {
  ref_ptr<ObjectList> collection = new ObjectList;
  collection->type = "Device";
  // The view is chosen by the collection's type name, which works because SetUp registered the
  // client's views.
  ref_ptr<IPanel> panel = ViewRegistry::instance()->createView(p.session, frame_, collection);
  auto* view = dynamic_cast<DeviceView*>(panel.get());
  ASSERT_TRUE(view);
  std::vector<std::string> tabs;
  for (auto const& e : view->tabs()->tabMenuEntries())
    tabs.push_back(e.text.c_str());
  EXPECT_EQ(tabs, (std::vector<std::string>{"List", "Tree", "Qendrova", "Types", "Mac Mappings"}));
  // Child 4, counted from 0, is the fifth tab, "Mac Mappings".
  auto* macs = dynamic_cast<MacMappingListView*>(view->child(4));
  ASSERT_TRUE(macs);
  ASSERT_TRUE(macs->collection());
  // The source type by name; a type the list does not name shows an empty cell.
  AMirror* mappings = fresh(macs->collection());
  BaseObject* mapping = mappings->next(nullptr);
  ASSERT_TRUE(mapping);
  // Finds the column by its name, so moving columns does not matter. The text "(no column)" keeps
  // a missing column apart from an empty cell, which is a valid answer below.
  auto sourceType = [&] {
    LocalEnum<ObjectTableColumn>* columns = macs->objectTable()->columns();
    for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c)) {
      if (c->name() == "Source Type")
        return std::string(static_cast<ObjectTableColumn*>(c)->value->text(mapping).c_str());
    }
    return std::string("(no column)");
  };
  EXPECT_EQ(sourceType(), "local arp");
  // 99 is a source type without a name in the list.
  ASSERT_TRUE(set(mapping->getId(), "{\"sourceType\": 99}"));
  ASSERT_TRUE(
      testing_transport::runUntil([&] { return static_cast<MacMapping*>(mapping)->sourceType == 99; }));
  EXPECT_EQ(sourceType(), "");

  size_t from = p.peer->incoming().size();
  macs->refresh();
  ASSERT_TRUE(p.settle());
  // The request must be addressed to the collection the list shows, so the second number is taken
  // from that collection's own path.
  std::string to = "SYS_TO=[103, " + std::to_string(macs->collection()->path()[1]) + "]";
  std::vector<std::string> sent = received("SYS_CMD=30", from);
  // One refresh sends one request; fatal, because the next line reads the first one.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(to), std::string::npos) << sent[0];
  panel = nullptr;
}

// The services pie opened at its pane's least size (100 x 70): the legend took most of it, the
// caption "Services" broke into syllables and the pie was a dot. The pie now has room for its
// full radius beside the legend, under a heading of its own.
TEST_F(DeviceViewsTest, ServicesPieShowsWholeUnderItsHeading) {
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, copies({gw}));
  PiePane* pie = dialog->servicesPie();
  ASSERT_NE(pie, nullptr);
  // The test session has no font manager, so the pie is drawn in the sampler's chart font.
  ChartLook look = pie->drawer()->look();
  look.font = chart_draw_testing::chartFont();
  // The drawer is given a pointer to this local variable, so `look` has to live through the
  // painting below.
  pie->drawer()->fixedLook = &look;
  p.manager->add(static_cast<IBase*>(dialog.get()), "Device", gw, nullptr);
  platform::pumpUntilIdle();
  // UpdateWindow paints at once instead of waiting for the message loop, so the radius read below
  // comes from a finished drawing.
  UpdateWindow(pie->getWindow()->getHandle());
  // The drawing caps the radius at four whole lines of its font.
  double const fullRadius = 4 * int(look.font->getHeight());
  // With a font 15 high the limit is 4 * 15 = 60, and the disc must reach it instead of shrinking
  // to make room for the legend.
  EXPECT_GE(pie->drawer()->discRadius(), fullRadius);
  // The heading is a label beside the chart, so the chart itself must not draw a caption as well.
  EXPECT_TRUE(pie->drawer()->caption().empty());
  bool heading = false;
  // Goes through the whole window tree. It is a std::function because a lambda cannot call itself
  // by its own name.
  std::function<void(IWindow*)> walk = [&](IWindow* w) {
    for (IWindow* c = w->getFirstChild(); c; c = c->getNextSibling()) {
      auto* win = dynamic_cast<Window*>(c);
      auto* label = win ? dynamic_cast<Label*>(win->getHandler()) : nullptr;
      // A hidden label does not count: the heading has to be visible.
      if (c->isVisible() && label && std::string(label->getText().c_str()) == "Services:")
        heading = true;
      walk(c);
    }
  };
  walk(dialog->topWindow()->getWindow());
  EXPECT_TRUE(heading);
  dialog->close();
  platform::pumpUntilIdle();
}

}  // namespace devicetest
