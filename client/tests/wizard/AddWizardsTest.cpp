// The add wizards against the test server: the commands each sends in order (from the server's
// edit journal), the device's lookup and name by the kind of address, "Back" removing the device,
// a cancel before the device's reply removing it when the reply comes, an error reply at each step
// (the "Error" box with the server's text, the wizard closed and let go once), and a chosen map
// that is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/map/MapWizards.h"
#include "client/object/ObjectTable.h"
#include "client/views/Registrations.h"
#include "client/views/ServiceListPanel.h"
#include "client/wizard/AddDeviceWizard.h"
#include "client/wizard/AddNetworkWizard.h"
#include "client/wizard/SubmapWizard.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/table/Table.h"
#include "support/ClientPeer.h"

namespace addwizardstest {

using clientpeer::ClientPeer;
using clientpeer::Edit;

// Runs the device, network and sub-map wizards page by page and compares the commands they send,
// and the objects left on the server, with what each path should give. SetUp waits for the map and
// element mirrors, finds the main map and marks the journal. A test then sets values on the
// wizard, calls load() to bring them into the page, and presses Next, Back or Cancel. Since
// replies come later, idle() waits between two presses, and released_ tells when the wizard has
// let go.
constexpr uint32_t mainMap = 1040;

class AddWizardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    maps_ = p.session->getMirror<NetworkMap>();
    elements_ = p.session->getMirror<NetworkMapElement>();
    ASSERT_TRUE(maps_ && elements_);
    // The main map is looked up only once its mirror is fresh; before that, find() could miss it.
    ASSERT_TRUE(testing_transport::runUntil([&] { return maps_->isFresh() && elements_->isFresh(); }));
    map_ = dynamic_cast<NetworkMap*>(maps_->find(mainMap));
    ASSERT_TRUE(map_);
    toolkit_fakes::reset();
    p.mark();
  }
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (Edit const& e : p.edits())
      out.push_back(e.cmd);
    return out;
  }
  // Waits until the wizard has no request open and then lets the connection settle. It is needed
  // between two presses of Next, as the second page depends on the reply to the first.
  bool idle(AddWizard* w) {
    return testing_transport::runUntil([&] { return !w->pending(); }) && p.settle();
  }
  // With a map, the wizard gets it and the element mirror at once, as when opened from a map. With
  // null it gets neither, and the test names a map later through setChosenMap().
  ref_ptr<AddDeviceWizard> device(char const* address, NetworkMap* map) {
    ref_ptr<AddDeviceWizard> w =
        new AddDeviceWizard(p.session, map ? elements_ : nullptr, Point{100, 100}, map, 0u);
    w->setReleasedCallback([this] { ++released_; });
    w->addressText() = address;
    w->page(0)->load();
    return w;
  }
  // The "Error" boxes shown, with their texts.
  static std::vector<std::string> errorBoxes() {
    std::vector<std::string> out;
    for (auto const& d : ClientPeer::dialogs()) {
      // Other dialogs are passed over, so a test can compare the result with the exact list of
      // errors it expects.
      if (d->caption == "Error")
        out.push_back(d->text.c_str());
    }
    return out;
  }
  // Builds, for example, an "error" request with cmd CMD_ADDOBJ, path [103, list] and errstr "no
  // room". The text is not escaped, so it must hold no quotes or backslashes.
  bool error(char const* cmd, uint32_t list, char const* text) {
    return p.peer->control(std::string("{\"op\": \"error\", \"cmd\": \"") + cmd + "\", \"path\": [103, " +
                           std::to_string(list) + "], \"errstr\": \"" + text + "\"}");
  }

  ClientPeer p;
  AMirror* maps_ = nullptr;
  AMirror* elements_ = nullptr;
  ref_ptr<NetworkMap> map_;
  int released_ = 0;
};

TEST_F(AddWizardsTest, NetworkCommandsArriveInOrder) {
  ref_ptr<AddNetworkWizard> w = new AddNetworkWizard(p.session, elements_, Point{100, 100}, map_.get());
  w->setReleasedCallback([this] { ++released_; });
  w->network()->setName("lab");
  w->page(0)->load();
  w->onNext();
  ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; }));
  ASSERT_TRUE(p.settle());
  // The network comes first, then its map element, which carries the network's id as itemID. The
  // closing SETOBJ writes the element's id back to the network, as it is not known before the
  // second reply.
  EXPECT_EQ(commands(), (std::vector<std::string>{"ADDOBJ", "ADDOBJ", "SETOBJ"}));
  uint32_t network = w->network()->getId();
  uint32_t element = w->element()->getId();
  EXPECT_EQ(p.field(network, "netMapElementID"), std::to_string(element));
  EXPECT_EQ(p.field(network, "netMapID"), std::to_string(mainMap));
  EXPECT_EQ(p.field(element, "itemID"), std::to_string(network));
  EXPECT_EQ(p.field(element, "itemType"), "1");
  // The x of the Point{100, 100} given to the wizard.
  EXPECT_EQ(p.field(element, "itemX"), "100");
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(released_, 1);
}

TEST_F(AddWizardsTest, DeviceOnTheMapByAddressOrName) {
  struct Case {
    char const* address;
    char const* name;
    char const* lookup;
  } const cases[] = {{"10.9.9.9", "10.9.9.9", "1"}, {"host.lab.example", "host.lab.example", "2"}};
  for (Case const& c : cases) {
    released_ = 0;
    p.mark();
    ref_ptr<AddDeviceWizard> w = device(c.address, map_);
    std::vector<int> pages;
    // The first Next adds the device and, after the reply, moves on to page 1. The second adds the
    // map element and ends the wizard, so each case gives two ADDOBJ, without the SETOBJ a network
    // needs.
    w->onNext();
    ASSERT_TRUE(idle(w)) << c.address;
    ASSERT_TRUE(w->deviceAdded());
    EXPECT_EQ(w->currentIndex(), 1);
    w->onNext();
    ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; })) << c.address;
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(commands(), (std::vector<std::string>{"ADDOBJ", "ADDOBJ"})) << c.address;
    uint32_t id = w->device()->getId();
    EXPECT_EQ(p.field(id, "name"), c.name);
    EXPECT_EQ(p.field(id, "lookup", "0"), c.lookup);
    EXPECT_EQ(p.field(w->element()->getId(), "itemID"), std::to_string(id));
    EXPECT_EQ(p.field(w->element()->getId(), "mapID"), std::to_string(mainMap));
  }
}

// The wizard as the map window opens it after start-up's registrations: page 1 shows the services
// list, limited to the device the server added, and its "Discover" asks the server for that
// device's services, which the list then shows.
TEST_F(AddWizardsTest, ServicesPageShowsTheNewDevicesServices) {
  // Registers the services panel that page 1 shows, which has to happen before the wizard is
  // opened.
  registerClientViews();
  ref_ptr<IBase> opened = MapWizards::openItemWizard(p.session, nullptr, map_, 0, Point{100, 100});
  auto* w = dynamic_cast<AddDeviceWizard*>(opened.get());
  ASSERT_TRUE(w);
  w->setReleasedCallback([this] { ++released_; });
  auto* list = dynamic_cast<ServiceListPanel*>(static_cast<IPanel*>(w->services()));
  ASSERT_TRUE(list) << "page 1 has no services list";
  // Being limited while no device is set is what keeps the list empty here, instead of showing the
  // services of other devices.
  ASSERT_TRUE(list->isLimited());
  Table* rows = list->table();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->displayedCount(), 0) << "no device yet: no services";
  w->addressText() = "10.9.9.3";
  w->page(0)->load();
  w->onNext();
  ASSERT_TRUE(idle(w));
  ASSERT_TRUE(w->deviceAdded());
  uint32_t id = w->device()->getId();
  EXPECT_EQ(list->device(), id);
  EXPECT_EQ(rows->displayedCount(), 0);
  // The server discovers one service on the new device.
  AMirror* probes = p.session->getMirror<Probe>();
  // A probe is picked from the mirror below, so it must be filled first.
  ASSERT_TRUE(probes && testing_transport::runUntil([&] { return probes->isFresh(); }));
  BaseObject* probe = probes->next(nullptr);
  ASSERT_TRUE(probe);
  // Sets up the result before the button is pressed: one probe for this device, so a successful
  // discovery gives exactly one row.
  ASSERT_TRUE(p.peer->control("{\"op\": \"discover\", \"device\": " + std::to_string(id) + ", \"probes\": [" +
                              std::to_string(probe->getId()) + "]}"));
  Toolbar* bar = list->objectTable()->toolbar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->itemRect(ServiceListPanel::discoverItem).isEmpty()) << "no \"Discover\" button";
  bar->click(ServiceListPanel::discoverItem);
  ASSERT_TRUE(testing_transport::runUntil([&] { return rows->displayedCount() == 1; }));
  AMirror* services = p.session->getMirror<Service>();
  auto* service = dynamic_cast<Service*>(services->find(rows->displayedIds()[0]));
  ASSERT_TRUE(service);
  EXPECT_EQ(service->deviceID, id);
  // Reads the journal from its start and searches it as text, so the match depends on the order
  // and spacing of the keys as the server writes them.
  std::string journal = p.peer->controlAnswer("{\"op\": \"object_commands\", \"since\": 0}");
  EXPECT_NE(journal.find("\"list\": 15, \"cmd\": 1, \"id\": " + std::to_string(id)), std::string::npos)
      << journal;
  w->onCancel();
  ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; }));
  // Both registrations are global and would otherwise stay for the tests that follow, so the panel
  // factory and the map factories are emptied here.
  setAddDeviceServicesPanel(AddDeviceServicesPanel());
  MapWizards::install(nullptr, nullptr);
}

TEST_F(AddWizardsTest, BackRemovesTheDeviceAndNextAddsANewOne) {
  ref_ptr<AddDeviceWizard> w = device("10.9.9.8", map_);
  w->onNext();
  ASSERT_TRUE(idle(w));
  // Kept because the wizard's device gets another id when it is added again after Back.
  uint32_t first = w->device()->getId();
  w->onBack();
  ASSERT_TRUE(p.settle());
  EXPECT_FALSE(w->deviceAdded());
  EXPECT_FALSE(p.exists(first));
  w->onNext();
  ASSERT_TRUE(idle(w));
  EXPECT_NE(w->device()->getId(), first);
  w->onCancel();
  ASSERT_TRUE(p.settle());
  // Two rounds of add and remove: Back undoes the first device and Cancel the second, so nothing
  // stays on the server.
  EXPECT_EQ(commands(), (std::vector<std::string>{"ADDOBJ", "REMOVEOBJ", "ADDOBJ", "REMOVEOBJ"}));
  EXPECT_FALSE(p.exists(w->device()->getId()));
  EXPECT_EQ(released_, 1);
}

TEST_F(AddWizardsTest, CancelBeforeTheDeviceReplyRemovesItWhenItComes) {
  // The server holds back its reply to the add, which keeps the wizard pending for as long as the
  // test needs.
  ASSERT_TRUE(p.peer->control("{\"op\": \"hold\", \"cmd\": \"CMD_ADDOBJ\"}"));
  ref_ptr<AddDeviceWizard> w = device("10.9.9.7", map_);
  w->onNext();
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(w->pending());
  w->onCancel();
  // Until the reply the wizard doesn't know the device's id and can't remove it, so it must stay
  // alive after the cancel. Releasing the reply lets it send REMOVEOBJ and then go.
  EXPECT_EQ(released_, 0) << "held for the reply";
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; }));
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(commands(), (std::vector<std::string>{"ADDOBJ", "REMOVEOBJ"}));
  EXPECT_FALSE(p.exists(w->device()->getId()));
}

TEST_F(AddWizardsTest, AnErrorAtEachStepShowsTheServerText) {
  uint32_t deviceList = p.devices->path()[1];
  uint32_t elementList = elements_->path()[1];
  struct Case {
    char const* what;
    uint32_t list;
    int nexts;  // "Next" presses after the first
    std::vector<std::string> sent;
    bool deviceStays;
  } const cases[] = {
      {"device refused", deviceList, 0, {"ADDOBJ"}, false},
      {"element refused", elementList, 1, {"ADDOBJ", "ADDOBJ"}, true},
  };
  for (Case const& c : cases) {
    released_ = 0;
    // Each case expects exactly one "Error" box, so those of the case before must be cleared.
    toolkit_fakes::reset();
    p.mark();
    ASSERT_TRUE(error("CMD_ADDOBJ", c.list, "no room"));
    ref_ptr<AddDeviceWizard> w = device("10.9.9.6", map_);
    w->onNext();
    ASSERT_TRUE(idle(w)) << c.what;
    for (int i = 0; i < c.nexts; ++i) {
      w->onNext();
      ASSERT_TRUE(idle(w)) << c.what;
    }
    ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; })) << c.what;
    EXPECT_TRUE(w->isClosed()) << c.what;
    EXPECT_EQ(errorBoxes(), std::vector<std::string>{"no room (6)"}) << c.what;
    EXPECT_EQ(commands(), c.sent) << c.what;
    // deviceAdded() is asked first, so a refused device is not looked up on the server.
    EXPECT_EQ(w->deviceAdded() && p.exists(w->device()->getId()), c.deviceStays) << c.what;
  }
  // The network wizard the same at its network.
  released_ = 0;
  // The journal is not marked again, as this part checks just the release and the error box.
  toolkit_fakes::reset();
  ASSERT_TRUE(error("CMD_ADDOBJ", p.session->getMirror<Network>()->path()[1], "no network"));
  ref_ptr<AddNetworkWizard> n = new AddNetworkWizard(p.session, elements_, Point{100, 100}, map_.get());
  n->setReleasedCallback([this] { ++released_; });
  n->onNext();
  ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; }));
  EXPECT_EQ(errorBoxes(), std::vector<std::string>{"no network (6)"});
}

TEST_F(AddWizardsTest, AChosenMapThatIsGoneLeavesTheDeviceWithoutAnItem) {
  // With the map chosen, the item goes on it.
  ref_ptr<AddDeviceWizard> m = device("10.9.9.4", nullptr);
  // The wizard was made without a map, so the choice is set here and page 0 loaded again to take
  // it up.
  m->setChosenMap(mainMap);
  m->page(0)->load();
  m->onNext();
  ASSERT_TRUE(idle(m));
  m->onNext();
  ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; }));
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(commands(), (std::vector<std::string>{"ADDOBJ", "ADDOBJ"}));
  EXPECT_EQ(p.field(m->element()->getId(), "mapID"), std::to_string(mainMap));
  // The map removed between the pages: the device stays, without an item, and the wizard goes.
  released_ = 0;
  p.mark();
  ref_ptr<AddDeviceWizard> w = device("10.9.9.5", nullptr);
  w->setChosenMap(mainMap);
  w->page(0)->load();
  w->onNext();
  ASSERT_TRUE(idle(w));
  ASSERT_TRUE(p.peer->control("{\"op\": \"remove\", \"id\": " + std::to_string(mainMap) + "}"));
  // The wizard must find the map gone on the client, so the test waits for the mirror to drop it
  // before pressing Next.
  ASSERT_TRUE(testing_transport::runUntil([&] { return maps_->find(mainMap) == nullptr; }));
  w->onNext();
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(released_, 1) << "closed with nothing pending";
  // One ADDOBJ for the device: no element is sent for the missing map, and no REMOVEOBJ follows.
  EXPECT_EQ(commands(), std::vector<std::string>{"ADDOBJ"});
  EXPECT_TRUE(p.exists(w->device()->getId()));
}

TEST_F(AddWizardsTest, SubmapItemsOnBothMaps) {
  std::string answer = p.peer->controlAnswer(
      "{\"op\": \"add\", \"object\": {\"type\": \"Network Map\", \"name\": \"Lab\", \"id\": 5000}}");
  ASSERT_TRUE(testing_transport::runUntil([&] { return maps_->find(5000) != nullptr; })) << answer;
  // A second map named as the current one is never offered.
  ASSERT_TRUE(p.peer->control(
      "{\"op\": \"add\", \"object\": {\"type\": \"Network Map\", \"name\": \"Main\", \"id\": 5001}}"));
  ASSERT_TRUE(testing_transport::runUntil([&] { return maps_->find(5001) != nullptr; }));
  p.mark();
  struct Case {
    char const* what;
    bool newMap;
    std::vector<std::string> sent;
  } const cases[] = {
      {"an existing map", false, {"ADDOBJ", "ADDOBJ"}},
      {"a new map", true, {"ADDOBJ", "ADDOBJ", "ADDOBJ"}},
  };
  for (Case const& c : cases) {
    released_ = 0;
    p.mark();
    std::vector<int> pages;
    ref_ptr<SubmapWizard> w = new SubmapWizard(p.session, elements_, Point{100, 100}, map_);
    w->setReleasedCallback([this] { ++released_; });
    std::vector<uint32_t> offered;
    for (BaseObject* o = w->mapChoices()->next(nullptr); o; o = w->mapChoices()->next(o))
      offered.push_back(o->getId());
    // The entry without an id comes first, then 5000. The current map 1040 and its namesake 5001
    // are left out. The list isn't sorted, so its order is checked too.
    EXPECT_EQ(offered, (std::vector<uint32_t>{BaseObject::noId, 5000})) << c.what;
    w->makeNewMap() = c.newMap;
    w->page(0)->load();
    w->onNext();
    int shown = c.newMap ? SubmapWizard::newMapPage : SubmapWizard::linkPage;
    EXPECT_EQ(w->currentIndex(), shown) << c.what;
    // Back goes to the first page and on again.
    w->onBack();
    EXPECT_EQ(w->currentIndex(), 0) << c.what;
    w->onNext();
    EXPECT_EQ(w->currentIndex(), shown) << c.what;
    if (c.newMap) {
      w->newMap()->setName("Sub");
    } else {
      w->linkMap() = 5000;
    }
    // The name or the map was set after the page came up, so it is loaded again before Next reads
    // the page.
    w->page(shown)->load();
    w->onNext();
    ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; })) << c.what;
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(commands(), c.sent) << c.what;
    // The id of a new map comes from the server, so it is read only after the wizard has finished.
    uint32_t other = c.newMap ? w->newMap()->getId() : 5000;
    // Waits for the pair in the mirror. For the existing map these are item 5000 on map 1040 and
    // item 1040 on map 5000, both with itemType 2. Items from the case before don't count, as they
    // name another map.
    ASSERT_TRUE(testing_transport::runUntil([&] {
      int found = 0;
      for (BaseObject* o = elements_->next(nullptr); o; o = elements_->next(o)) {
        auto* e = static_cast<NetworkMapElement*>(o);
        if (e->itemType == 2 &&
            ((e->mapID == mainMap && e->itemID == other) || (e->mapID == other && e->itemID == mainMap)))
          ++found;
      }
      return found == 2;
    })) << c.what;
  }
}

}  // namespace addwizardstest
