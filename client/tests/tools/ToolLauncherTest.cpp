// The tool launcher: every kind on a plain and on a router-system device (windows, the opener
// table, the refusal box), the tools that apply to a device followed live, and the device
// lookups by address and MAC address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolsTesting.h"
#include "base/Text.h"
#include "client/device/DeviceSettingsDialog.h"
#include "client/object/DeviceServices.h"
#include "client/object/ObjectArray.h"
#include "client/tools/PingWindow.h"
#include "client/tools/ScanWindow.h"
#include "client/tools/TracerouteWindow.h"
#include "common/convert/text/AddressText.h"
#include "gui/form/Form.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditView.h"

namespace toollaunchertest {

using toolstesting::ToolPeer;

// Runs tools against a test server and checks which window, opener call or message box results,
// then which tools, devices and agents the lookup functions return. The launching tests replace
// slots of the opener table with lambdas that record their arguments, so a run can be checked
// without building the real tool. The table outlives a single test, and those lambdas refer to
// locals of the test body, so the slots are emptied or restored afterwards. Lookup tests add
// objects on the server through the peer and compare ids, in order, with what the client's mirrors
// give.
class ToolLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.startTools()); }
  void TearDown() override {
    // Clears the whole table whatever the test replaced, including when an ASSERT left the body
    // early. A recording lambda left in a slot would write into a vector that no longer exists.
    for (uint32_t kind = 0; kind < tools::toolKindCount; ++kind)
      tools::setToolOpener(kind, tools::ToolOpener());
  }
  ToolPeer p;
};

// What one run of a tool did, as a line.
std::string outcome(ToolPeer& p, uint32_t address, std::vector<std::string>& opened) {
  // Drains the message queue first, so that whatever the run posted has taken effect before it is
  // looked for.
  platform::pumpUntilIdle();
  std::string what;
  // Windows are registered under a name and the target address, so a window opened for another
  // address is not counted. The pieces are joined without a separator: a run that opened both ping
  // and scan would give "window pingwindow scan" and match no expected line.
  for (char const* name : {"ping", "traceroute", "scan"}) {
    if (p.manager->find(name, address))
      what += std::string("window ") + name;
  }
  for (std::string const& o : opened)
    what += "opener " + o;
  for (auto const& d : clientpeer::ClientPeer::dialogs()) {
    what += std::string("box ") + d->caption.c_str() + ": " + d->text.c_str();
  }
  // Reading also resets: the recorded calls, the dialogs and the open windows are cleared, so the
  // next run is judged alone. The second pump lets the closing finish.
  opened.clear();
  toolkit_fakes::reset();
  p.manager->closeAll();
  platform::pumpUntilIdle();
  return what.empty() ? "nothing" : what;
}

TEST_F(ToolLauncherTest, EveryKindOnPlainAndRouterSystemDevices) {
  std::vector<std::string> opened;
  for (uint32_t kind = 0; kind < tools::toolKindCount; ++kind) {
    tools::setToolOpener(kind, [kind, &opened](Session*, tools::ToolTarget const& t) {
      opened.push_back(
          formatString("%u %s %u", kind, formatIpv4Address(t.address).c_str(), t.snmpProfileId).c_str());
    });
  }
  uint32_t plain = 1106;  // srv-3, 10.0.1.13, the "public" profile
  uint32_t router = p.add<Device>("Device", "edge-r", "{\"qendrova\": true, \"addresses\": [\"10.9.0.1\"]}");
  uint32_t bare = p.add<Device>("Device", "no-address", "{\"qendrova\": true}");
  ASSERT_NE(router, BaseObject::noId);
  ASSERT_NE(bare, BaseObject::noId);
  // The plain device carries a profile of its own, while the added router names none and is
  // expected to get the session configuration's default. The expected lines therefore end
  // differently for the two devices.
  uint32_t publicProfile = p.device(plain)->snmpProfileID;
  uint32_t defaultProfile = p.session->getConfig()->snmpProfileID;
  std::string const refusal = "box Error: This tool works only with qendrova devices";
  struct Case {
    uint32_t kind;
    std::string plain, router;
  };
  std::string const p3 = formatString("%u", publicProfile).c_str(),
                    d3 = formatString("%u", defaultProfile).c_str();
  // Kinds 0, 1 and 9 open windows even though the loop above filled their slots too, so they do
  // not go through the table. Kinds 5 to 8 are refused on the plain device with a box and never
  // reach their opener. The last kind, 0xFFFFFFFF, lies far past the end of the table and must be
  // ignored rather than used as an index.
  Case const cases[] = {
      {0, "window ping", "window ping"},
      {1, "window traceroute", "window traceroute"},
      {2, "nothing", "nothing"},
      {3, "opener 3 10.0.1.13 " + p3, "opener 3 10.9.0.1 " + d3},
      {5, refusal, "opener 5 10.9.0.1 " + d3},
      {6, refusal, "opener 6 10.9.0.1 " + d3},
      {7, refusal, "opener 7 10.9.0.1 " + d3},
      {8, refusal, "opener 8 10.9.0.1 " + d3},
      {9, "window scan", "window scan"},
      {10, "opener 10 10.0.1.13 " + p3, "opener 10 10.9.0.1 " + d3},
      {11, "nothing", "nothing"},
      {0xFFFFFFFF, "nothing", "nothing"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.kind);
    // The tool is added for all devices (-1), so the same tool object serves both runs of the
    // case.
    uint32_t tool = p.addTool(c.kind, "", -1);
    ASSERT_NE(tool, BaseObject::noId);
    tools::runTool(p.session, p.device(plain), tool);
    // outcome() has to be called between the two runs, since it empties the records; otherwise the
    // plain device's result would show up in the router's line.
    EXPECT_EQ(outcome(p, p.device(plain)->addresses[0], opened), c.plain);
    tools::runTool(p.session, p.device(router), tool);
    EXPECT_EQ(outcome(p, p.device(router)->addresses[0], opened), c.router);
  }
  // A device without addresses: address tools open for address 0 (and start nothing).
  uint32_t ping = p.addTool(0, "", -1);
  tools::runTool(p.session, p.device(bare), ping);
  EXPECT_EQ(outcome(p, 0, opened), "window ping");
  // An id that names no tool, and an empty slot of the opener table, do nothing.
  tools::runTool(p.session, p.device(plain), 999999);
  // No outcome() call separates the run with the unknown id from the one with the empty slot, so
  // the single check below covers both: either of them doing something would change "nothing".
  tools::setToolOpener(3, tools::ToolOpener());
  tools::runTool(p.session, p.device(plain), p.addTool(3, "", -1));
  EXPECT_EQ(outcome(p, p.device(plain)->addresses[0], opened), "nothing");
}

// Windows stay open between the runs here, unlike in the test above, because the second run has to
// find the first one's window. Comparing pointers shows that the window was reused and not closed
// and opened again. Device 1107 has another address and so gets its own window.
TEST_F(ToolLauncherTest, RunningATwiceRaisesTheFirstWindowAndTheShellReachesTheServices) {
  uint32_t ping = p.addTool(0, "", -1);
  ASSERT_NE(ping, BaseObject::noId);
  // Through the shell's services, as the menus call them.
  ::runTool(p.session, p.device(1106), ping);
  platform::pumpUntilIdle();
  auto* first = p.window<PingWindow>("ping", p.device(1106)->addresses[0]);
  ASSERT_NE(first, nullptr);
  ::runTool(p.session, p.device(1106), ping);
  platform::pumpUntilIdle();
  EXPECT_EQ(p.window<PingWindow>("ping", p.device(1106)->addresses[0]), first);
  ::runTool(p.session, p.device(1107), ping);
  platform::pumpUntilIdle();
  auto* second = p.window<PingWindow>("ping", p.device(1107)->addresses[0]);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
}

// The ids of an enumeration in order.
std::vector<uint32_t> idsOf(IEnum* e) {
  std::vector<uint32_t> ids;
  // next(nullptr) gives the first object and next(o) the one after it, until null. The order is
  // kept, so comparing the result checks the sequence as well as the membership.
  for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
    ids.push_back(o->getId());
  return ids;
}

TEST_F(ToolLauncherTest, DeviceToolsByDeviceAndTypeFollowedLive) {
  DeviceFields* srv3 = p.device(1106);
  ASSERT_NE(srv3, nullptr);
  // The sample's own tool belongs to gw (1100).
  std::vector<uint32_t> sample = idsOf(p.session->getMirror<Tool>());
  // Later expectations use sample[0], so the sample data must hold exactly one tool.
  ASSERT_EQ(sample.size(), 1u);
  uint32_t every = p.addTool(0, "", -1);
  uint32_t mine = p.addTool(1, "", 1106);
  // The last argument of addTool chooses whom the tool is for: -1 for all devices, a device id, or
  // a device type id as here. The type tool is expected for 1106 and 1107, which share the type,
  // but not for 1100.
  uint32_t myType = p.addTool(9, "", long(srv3->typeID));
  uint32_t other = p.addTool(0, "", 1107);
  ref_ptr<IEnum> forSrv3 = tools::getDeviceTools(p.session, srv3);
  ref_ptr<IEnum> forSrv4 = tools::getDeviceTools(p.session, p.device(1107));
  ref_ptr<IEnum> forGw = tools::getDeviceTools(p.session, p.device(1100));
  // Without a device, only tools meant for all devices are left.
  ref_ptr<IEnum> forNone = tools::getDeviceTools(p.session, nullptr);
  EXPECT_EQ(idsOf(forSrv3), (std::vector<uint32_t>{every, mine, myType}));
  EXPECT_EQ(idsOf(forSrv4), (std::vector<uint32_t>{every, myType, other}));
  EXPECT_EQ(idsOf(forGw), (std::vector<uint32_t>{sample[0], every}));
  EXPECT_EQ(idsOf(forNone), (std::vector<uint32_t>{every}));
  // Live: a later tool for every device, and one moved to srv-3.
  uint32_t later = p.addTool(2, "", -1);
  // Moves a tool that belonged to 1107. The enumerations made above are not built again, so the
  // checks below show that they follow the mirror.
  ASSERT_TRUE(p.set(other, "{\"fields\": {\"deviceID\": 1106}}"));
  // The edit reaches the client some time after the server accepts it, so the test waits until the
  // mirrored tool shows the new device id.
  ASSERT_TRUE(toolstesting::runUntil([&] {
    auto* tool = dynamic_cast<Tool*>(p.session->getMirror<Tool>()->find(other));
    return tool && tool->deviceID == 1106;
  }));
  // The moved tool comes before the later one although it began to match after that one was added:
  // its place follows the mirror's order, not the time at which it started to apply.
  EXPECT_EQ(idsOf(forSrv3), (std::vector<uint32_t>{every, mine, myType, other, later}));
  EXPECT_EQ(idsOf(forSrv4), (std::vector<uint32_t>{every, myType, later}));
  EXPECT_EQ(idsOf(forNone), (std::vector<uint32_t>{every, later}));
}

TEST_F(ToolLauncherTest, DevicesByAddressAndMac) {
  uint32_t multi =
      p.add<Device>("Device", "multi", "{\"addresses\": [\"10.7.0.1\", \"10.7.0.2\", \"10.7.0.3\"]}");
  ASSERT_NE(multi, BaseObject::noId);
  uint32_t a1 = 0, a3 = 0, unknown = 0;
  ASSERT_TRUE(parseIpv4Address("10.7.0.1", a1));
  ASSERT_TRUE(parseIpv4Address("10.7.0.3", a3));
  ASSERT_TRUE(parseIpv4Address("10.99.0.1", unknown));
  BaseObject* mirrored = p.devices->find(multi);

  // The device's first address gives the mirrored object itself.
  ref_ptr<BaseObject> first = tools::findDeviceByAddress(p.session, a1);
  EXPECT_EQ(first.get(), mirrored);
  ref_ptr<BaseObject> third = tools::findDeviceByAddress(p.session, a3);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third.get(), mirrored);
  EXPECT_EQ(third->getId(), multi);
  EXPECT_EQ(third->name(), mirrored->name());
  EXPECT_EQ(dynamic_cast<DeviceFields*>(third.get())->addresses, vector<uint32_t>{a3});
  EXPECT_EQ(p.device(multi)->addresses.size(), 3u);  // the mirrored device is untouched
  EXPECT_EQ(tools::findDeviceByAddress(p.session, unknown), nullptr);

  EXPECT_EQ(tools::findOrMakeDevice(p.session, a1).get(), mirrored);
  // For an address no device holds, a new device is made with that address and no id. The caller
  // can tell it from a server object by noId.
  ref_ptr<BaseObject> made = tools::findOrMakeDevice(p.session, unknown);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getId(), BaseObject::noId);
  EXPECT_EQ(dynamic_cast<DeviceFields*>(made.get())->addresses, vector<uint32_t>{unknown});

  // MAC mappings in mirror order: one whose address no device holds, then one that resolves.
  ASSERT_NE(p.add<MacMapping>("Mac Mapping", "m1", "{\"address\": \"10.99.0.1\", \"mac\": \"020000000007\"}"),
            BaseObject::noId);
  ASSERT_NE(p.add<MacMapping>("Mac Mapping", "m2", "{\"address\": \"10.7.0.3\", \"mac\": \"020000000007\"}"),
            BaseObject::noId);
  vector<uint8_t> mac{2, 0, 0, 0, 0, 7};
  ref_ptr<BaseObject> byMac = tools::findDeviceByMac(p.session, mac);
  ASSERT_NE(byMac, nullptr);
  EXPECT_EQ(byMac->getId(), multi);
  EXPECT_EQ(dynamic_cast<DeviceFields*>(byMac.get())->addresses, vector<uint32_t>{a3});
  // The five-byte value is the start of the mapped MAC and the seven-byte one extends it, so
  // comparing only the common length would wrongly match both. The last has the right length but
  // no mapping.
  for (vector<uint8_t> const& bad : {vector<uint8_t>{2, 0, 0, 0, 0}, vector<uint8_t>{2, 0, 0, 0, 0, 7, 0},
                                     vector<uint8_t>{}, vector<uint8_t>{2, 0, 0, 0, 0, 8}}) {
    EXPECT_EQ(tools::findDeviceByMac(p.session, bad), nullptr);
  }
}

TEST_F(ToolLauncherTest, AgentChoicesAndShowOnMapHook) {
  uint32_t agent = p.add<Device>("Device", "relay", "{\"qendrova\": true, \"qenAgent\": true}");
  uint32_t router = p.add<Device>("Device", "plain-r", "{\"qendrova\": true}");
  // The first flag limits the devices to those marked as agents; the second adds the "default"
  // entry under noId. The "server" entry under id 0 is in both lists, and the sample's plain
  // devices are in neither.
  ref_ptr<IEnum> all = tools::createAgentChoices(p.session, false, true);
  ref_ptr<IEnum> agents = tools::createAgentChoices(p.session, true, false);
  EXPECT_EQ(idsOf(all), (std::vector<uint32_t>{BaseObject::noId, 0, agent, router}));
  EXPECT_EQ(idsOf(agents), (std::vector<uint32_t>{0, agent}));
  EXPECT_EQ(all->entryName(all->find(0)), string("server"));
  EXPECT_EQ(all->entryName(all->find(BaseObject::noId)), string("default"));

  std::vector<uint32_t> shown;
  // The previous hook is kept and put back at the end, because TearDown resets only the tool
  // openers and this lambda refers to a local vector.
  tools::MapElementShower before =
      tools::setMapElementShower([&](Session*, IPanel*, uint32_t element) { shown.push_back(element); });
  // No id, an unknown device and a device on no map show nothing.
  tools::showOnMap(p.session, BaseObject::noId);
  tools::showOnMap(p.session, 999999);
  tools::showOnMap(p.session, agent);
  EXPECT_TRUE(shown.empty());
  tools::setMapElementShower(before);
}

// A tool run from the device dialog's "Tools" is given the device the dialog shows (its id
// chooses "From" in the bandwidth test and the torch), with the dialog's edits.
TEST_F(ToolLauncherTest, TheDeviceDialogsToolsAreGivenItsDevice) {
  uint32_t edge = p.add<Device>("Device", "edge-d", "{\"qendrova\": true, \"addresses\": [\"10.9.0.1\"]}");
  ASSERT_NE(edge, BaseObject::noId);
  std::vector<std::pair<uint32_t, uint32_t>> opened;
  struct Kind {
    uint32_t kind;
    tools::ToolOpener before;
  };
  std::vector<Kind> kinds{{tools::toolTorch, {}}, {tools::toolBandwidthTest, {}}};
  // Each opener records its kind and the id of the device it was handed, or 0 if there was none,
  // so a launch that passed only an address would show as 0. The opener it replaces is kept for
  // the restore.
  for (Kind& k : kinds)
    k.before =
        tools::setToolOpener(k.kind, [&opened, kind = k.kind](Session*, tools::ToolTarget const& target) {
          opened.emplace_back(kind, target.device ? target.device->getId() : 0u);
        });
  ref_ptr<ObjectArray> objects = new ObjectArray(p.devices->find(edge));
  ref_ptr<DeviceSettingsDialog> dialog = new DeviceSettingsDialog(nullptr, p.session, p.devices, objects);
  for (Kind const& k : kinds) {
    uint32_t tool = p.addTool(k.kind, "", -1);
    ASSERT_NE(tool, BaseObject::noId);
    EXPECT_TRUE(dialog->runChosenTool(tool));
  }
  // One entry per kind in launch order, each with the dialog's device id.
  EXPECT_EQ(opened, (std::vector<std::pair<uint32_t, uint32_t>>{{tools::toolTorch, edge},
                                                                {tools::toolBandwidthTest, edge}}));
  // Puts the earlier openers back while the vector the recording ones refer to still exists.
  for (Kind& k : kinds)
    (void)tools::setToolOpener(k.kind, std::move(k.before));
  dialog->close();
}

// A tool from the device dialog takes the rows the user changed, and they stay marked: nothing was
// sent (so are those a Copy takes). Marked, a refresh from the server leaves them as typed; sent,
// they lose the mark.
TEST_F(ToolLauncherTest, RowsAToolTookStayMarkedUntilSent) {
  uint32_t edge = p.add<Device>("Device", "edge-m", "{\"qendrova\": true, \"addresses\": [\"10.9.0.2\"]}");
  ASSERT_NE(edge, BaseObject::noId);
  std::vector<std::string> given;
  tools::ToolOpener before =
      tools::setToolOpener(tools::toolTorch, [&given](Session*, tools::ToolTarget const& t) {
        // Records the name on the device object the tool receives, which tells the dialog's typed
        // value from the one on the server.
        given.push_back(t.device ? t.device->name().c_str() : "");
      });
  ref_ptr<DeviceSettingsDialog> dialog =
      new DeviceSettingsDialog(nullptr, p.session, p.devices, new ObjectArray(p.devices->find(edge)));
  EditView* name = nullptr;
  EditView* custom = nullptr;
  CheckView* secure = nullptr;
  // Finds the rows through the form: the edits by their label, and the first check view that has a
  // box, whichever setting it stands for.
  for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups()) {
    for (ref_ptr<IView> const& v : g->views()) {
      if (auto* edit = dynamic_cast<EditView*>(v.get()); edit && edit->getName() == "Name")
        name = edit;
      if (auto* edit = dynamic_cast<EditView*>(v.get()); edit && edit->getName() == "Custom Field 1")
        custom = edit;
      if (auto* check = dynamic_cast<CheckView*>(v.get()); check && check->getBox() && !secure)
        secure = check;
    }
  }
  // The rows are dereferenced below, so the test stops here if the form lacks one of them.
  ASSERT_TRUE(name && name->getEdit() && custom && custom->getEdit() && secure);
  name->getEdit()->setText("edge-renamed");
  // Flipping the present state gives a change whatever the box started with. The change handler is
  // then called directly, so the test does not depend on setChecked to report it.
  secure->getBox()->setChecked(!secure->getBox()->isChecked());
  secure->onBoxChanged(nullptr);
  platform::pumpUntilIdle();
  auto state = [](EditView* view) { return view->getViewLabel()->getState(view->getLabelItem()); };
  // The marks must be there before the tool runs, or finding them afterwards would prove nothing.
  ASSERT_EQ(state(name), LabelState::Changed);
  ASSERT_TRUE(secure->isChanged());

  uint32_t tool = p.addTool(tools::toolTorch, "", -1);
  ASSERT_NE(tool, BaseObject::noId);
  EXPECT_TRUE(dialog->runChosenTool(tool));
  EXPECT_EQ(given, std::vector<std::string>{"edge-renamed"}) << "the tool takes the typed name";
  EXPECT_EQ(state(name), LabelState::Changed);
  EXPECT_TRUE(secure->isChanged());
  EXPECT_EQ(state(custom), LabelState::Unchanged) << "an untouched row stays unmarked";
  // Copy also takes the changed rows without sending them to this device, so the marks must
  // survive it as well.
  dialog->toolbar()->click(ObjectWindow::CopyItem);
  platform::pumpUntilIdle();
  EXPECT_EQ(state(name), LabelState::Changed);
  EXPECT_TRUE(secure->isChanged());

  // The server renames the device meanwhile: the marked row keeps what the user typed.
  p.peer->controlAnswer("{\"op\": \"set\", \"id\": " + std::to_string(edge) +
                        ", \"fields\": {\"name\": \"edge-server\"}}");
  // Waits until the mirror holds the new name and then pumps, so the dialog has had its chance to
  // refresh. Checking earlier could pass merely because the rename had not arrived.
  ASSERT_TRUE(testing_transport::runUntil([&] { return p.device(edge)->name() == "edge-server"; }));
  platform::pumpUntilIdle();
  EXPECT_EQ(name->getText(), "edge-renamed");

  p.mark();
  dialog->toolbar()->click(ObjectWindow::ApplyItem);
  // Apply is answered by the server, so the test waits for the edit to appear and for traffic to
  // settle before it reads the marks.
  ASSERT_TRUE(testing_transport::runUntil([&] { return !p.edits().empty(); }));
  EXPECT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_EQ(state(name), LabelState::Unchanged);
  EXPECT_FALSE(secure->isChanged());
  // The typed name wins over the server's rename: the device went from "edge-m" to "edge-server"
  // and, once applied, to "edge-renamed".
  EXPECT_EQ(p.device(edge)->name(), "edge-renamed");
  (void)tools::setToolOpener(tools::toolTorch, std::move(before));
  p.manager->closeAll();
  dialog->close();
}

}  // namespace toollaunchertest
