// The add-link wizard against the test server, and the map window's factories opening the real
// wizards: the devices offered by the two ends, the commands in order from the server's edit
// journal, an error at the link or at its element (the link removed again), and each kind of map
// gesture opening its wizard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/map/MapWizards.h"
#include "client/wizard/AddDeviceWizard.h"
#include "client/wizard/AddLinkWizard.h"
#include "client/wizard/AddNetworkWizard.h"
#include "client/wizard/SubmapWizard.h"
#include "client/wizard/WizardServices.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/view/EnumComboView.h"
#include "support/ClientPeer.h"

namespace addlinkwizardtest {

using clientpeer::ClientPeer;
using clientpeer::Edit;

// Drives an AddLinkWizard between two items of one map and checks what reaches the server. SetUp
// adds a sub-map, three devices and two map items through the control channel, waits until the
// client's mirrors hold them, then marks the journal, so commands() returns just the wizard's own
// edits. Each test makes its wizard from those two items and ends it with onNext() or onCancel().
// The release callback counts in released_, which is how a test knows that an asynchronous run has
// finished.
constexpr uint32_t mainMap = 1040;
constexpr uint32_t subMap = 6500;
// The three devices differ in netMapIDs: 6000 is on the main map, 6001 on the sub-map, and 6002
// names no map, so a link between the two items must not offer it.
constexpr uint32_t deviceOnMain = 6000;
constexpr uint32_t deviceOnSub = 6001;
constexpr uint32_t deviceElsewhere = 6002;
// The two ends of the link are items on the main map: 6100 shows device 6000 (itemType 0), 6101
// shows map 6500 (itemType 2).
constexpr uint32_t deviceItem = 6100;
constexpr uint32_t submapItem = 6101;

class AddLinkWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    maps_ = p.session->getMirror<NetworkMap>();
    elements_ = p.session->getMirror<NetworkMapElement>();
    links_ = p.session->getMirror<Link>();
    ASSERT_TRUE(maps_ && elements_ && links_);
    ASSERT_TRUE(add("{\"type\": \"Network Map\", \"name\": \"Sub\", \"id\": 6500}"));
    ASSERT_TRUE(
        add("{\"type\": \"Device\", \"name\": \"edge\", \"id\": 6000, \"fields\": {\"netMapIDs\": [1040]}}"));
    ASSERT_TRUE(add(
        "{\"type\": \"Device\", \"name\": \"inner\", \"id\": 6001, \"fields\": {\"netMapIDs\": [6500]}}"));
    ASSERT_TRUE(add("{\"type\": \"Device\", \"name\": \"far\", \"id\": 6002}"));
    ASSERT_TRUE(
        add("{\"type\": \"Network Map Element\", \"id\": 6100, \"fields\": {\"mapID\": 1040, "
            "\"type\": 0, \"itemType\": 0, \"itemID\": 6000}}"));
    ASSERT_TRUE(
        add("{\"type\": \"Network Map Element\", \"id\": 6101, \"fields\": {\"mapID\": 1040, "
            "\"type\": 0, \"itemType\": 2, \"itemID\": 6500}}"));
    // The control channel changes the server, while the wizard reads the mirrors, so the test
    // waits for the mirrors to catch up. 6002 is the last device added and 6101 the last item.
    ASSERT_TRUE(testing_transport::runUntil([&] {
      return maps_->isFresh() && elements_->isFresh() && maps_->find(subMap) && elements_->find(deviceItem) &&
             elements_->find(submapItem) && p.devices->find(deviceElsewhere);
    }));
    map_ = dynamic_cast<NetworkMap*>(maps_->find(mainMap));
    ASSERT_TRUE(map_);
    toolkit_fakes::reset();
    // Marks the journal after the set-up, so that the adds above don't count as commands of the
    // wizard.
    p.mark();
  }
  // Reports a failure with the server's answer and also returns it, because gtest's ASSERT macros
  // can't be used in a function that returns a value. The caller's ASSERT_TRUE then stops SetUp.
  bool add(std::string const& object) {
    std::string answer = p.peer->controlAnswer("{\"op\": \"add\", \"object\": " + object + "}");
    EXPECT_NE(answer.find("\"id\""), std::string::npos) << answer;
    return answer.find("\"id\"") != std::string::npos;
  }
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (Edit const& e : p.edits())
      out.push_back(e.cmd);
    return out;
  }
  // The "from" end is the device item and the "to" end the sub-map item. The callback captures the
  // fixture, so released_ counts the releases of any wizard made here.
  ref_ptr<AddLinkWizard> wizard() {
    auto* from = dynamic_cast<NetworkMapElement*>(elements_->find(deviceItem));
    auto* to = dynamic_cast<NetworkMapElement*>(elements_->find(submapItem));
    ref_ptr<AddLinkWizard> w = new AddLinkWizard(p.session, elements_, map_, from, to);
    w->setReleasedCallback([this] { ++released_; });
    return w;
  }
  // Makes the server answer the command on the given list with an error; the list is the second
  // part of a mirror's path(). The text goes into the JSON unescaped, so it must hold no quotes or
  // backslashes.
  bool error(char const* cmd, uint32_t list, char const* text) {
    return p.peer->control(std::string("{\"op\": \"error\", \"cmd\": \"") + cmd + "\", \"path\": [103, " +
                           std::to_string(list) + "], \"errstr\": \"" + text + "\"}");
  }

  ClientPeer p;
  // Raw pointers got from the session of p; the fixture doesn't release them.
  AMirror* maps_ = nullptr;
  AMirror* elements_ = nullptr;
  AMirror* links_ = nullptr;
  ref_ptr<NetworkMap> map_;
  int released_ = 0;
};

TEST_F(AddLinkWizardTest, OffersTheDevicesOfBothEnds) {
  ref_ptr<AddLinkWizard> w = wizard();
  std::vector<uint32_t> offered;
  for (BaseObject* o = w->deviceChoices()->next(nullptr); o; o = w->deviceChoices()->next(o))
    offered.push_back(o->getId());
  // Sorted because the order in which the choices come is not part of this check.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<uint32_t>{deviceOnMain, deviceOnSub}));
  // The interface field follows the mastering type: none, the SNMP ones, the router-system ones.
  w->chooseDevice(deviceOnMain);
  struct Case {
    uint32_t type;
    IEnum* shown;
  } const cases[] = {{1, w->snmpInterfaces()}, {2, w->qenInterfaces()}, {0, emptyEnum()}};
  for (Case const& c : cases) {
    w->chooseMasteringType(c.type);
    EXPECT_EQ(w->shownInterfaces()->source(), c.shown) << c.type;
  }
  EXPECT_NE(w->snmpInterfaces()->source(), emptyEnum());
  EXPECT_NE(w->qenInterfaces()->source(), emptyEnum());
  // With no device chosen the interface list must go back to the empty enum and not keep the
  // interfaces of the last device.
  w->chooseDevice(BaseObject::noId);
  EXPECT_EQ(w->qenInterfaces()->source(), emptyEnum());
  w->onCancel();
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(released_, 1);
  EXPECT_TRUE(commands().empty());
}

// "Mastering Type" switches three cards: none for "simple", an "Interface" over the device's SNMP
// interfaces for "snmp" and over its router-system interfaces for "qendrova"; the interface of
// the card shown is the one stored.
TEST_F(AddLinkWizardTest, MasteringTypeSwitchesThreeCards) {
  ref_ptr<AddLinkWizard> w = wizard();
  FormSection* cards = w->masteringCards();
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->cases().size(), 3u);
  // Gives -1 when no card is current, which matches none of the types 0 to 2.
  auto shown = [&] { return cards->currentCase() ? int(cards->currentCase()->value) : -1; };
  EXPECT_EQ(shown(), 0) << "a simple link shows no interface";
  EnumComboView* type = w->masteringTypeView();
  ASSERT_TRUE(type);
  // The wizard starts at 0, so the order 1, 2, 0 makes each step a real change and also checks the
  // way back to the card without an interface.
  for (uint32_t t : {1u, 2u, 0u}) {
    type->getCombo()->setSelectedId(t);
    // The test calls onChanged() itself after setting the id, to pass the choice on to the cards.
    type->onChanged(nullptr);
    EXPECT_EQ(shown(), int(t));
    EXPECT_EQ(cards->getCardPane()->getSelected(), int(t));
  }
  type->getCombo()->setSelectedId(1);
  type->onChanged(nullptr);
  ASSERT_TRUE(w->page(0)->apply(false));
  EXPECT_EQ(w->link()->masteringType, 1u);
  w->onCancel();
}

TEST_F(AddLinkWizardTest, CommandsArriveInOrder) {
  ref_ptr<AddLinkWizard> w = wizard();
  w->link()->masterDevice = deviceOnMain;
  // The device is set on the link first and then loaded into the page, because applying a page
  // writes its fields back to the object.
  w->page(0)->load();
  w->onNext();
  ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; }));
  ASSERT_TRUE(p.settle());
  // The link is added first, since the element needs its id for linkID. The element's id is known
  // only after the second reply, so a SETOBJ then writes it to the link as netMapElementID.
  EXPECT_EQ(commands(), (std::vector<std::string>{"ADDOBJ", "ADDOBJ", "SETOBJ"}));
  uint32_t link = w->link()->getId();
  uint32_t element = w->element()->getId();
  EXPECT_EQ(p.field(link, "netMapElementID"), std::to_string(element));
  EXPECT_EQ(p.field(link, "netMapID"), std::to_string(mainMap));
  EXPECT_EQ(p.field(link, "masterDevice"), std::to_string(deviceOnMain));
  EXPECT_EQ(p.field(element, "linkID"), std::to_string(link));
  EXPECT_EQ(p.field(element, "linkFrom"), std::to_string(deviceItem));
  EXPECT_EQ(p.field(element, "linkTo"), std::to_string(submapItem));
  EXPECT_EQ(p.field(element, "mapID"), std::to_string(mainMap));
  ASSERT_TRUE(testing_transport::runUntil([&] { return elements_->find(element) != nullptr; }));
  EXPECT_EQ(static_cast<NetworkMapElement*>(elements_->find(element))->type, 1u) << "a line";
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(released_, 1);
}

TEST_F(AddLinkWizardTest, AnErrorAtEachStepLeavesNoLink) {
  struct Case {
    char const* what;
    uint32_t list;
    std::vector<std::string> sent;
  } const cases[] = {
      {"link refused", links_->path()[1], {"ADDOBJ"}},
      {"element refused", elements_->path()[1], {"ADDOBJ", "ADDOBJ", "REMOVEOBJ"}},
  };
  for (Case const& c : cases) {
    released_ = 0;
    toolkit_fakes::reset();
    p.mark();
    // The error must hit just its own case: in the second one the link's add has to succeed before
    // the element's is refused.
    ASSERT_TRUE(error("CMD_ADDOBJ", c.list, "no room"));
    ref_ptr<AddLinkWizard> w = wizard();
    w->onNext();
    ASSERT_TRUE(testing_transport::runUntil([&] { return released_ == 1; })) << c.what;
    ASSERT_TRUE(p.settle());
    EXPECT_TRUE(w->isClosed()) << c.what;
    EXPECT_EQ(w->lastError(), "no room (6)") << c.what;
    EXPECT_EQ(commands(), c.sent) << c.what;
    EXPECT_FALSE(w->linkAdded()) << c.what;
    // A link without an id has nothing to look up on the server. When the element is refused the
    // link had already been added, so this checks that REMOVEOBJ took it away.
    if (w->link()->getId() != BaseObject::noId) {
      EXPECT_FALSE(p.exists(w->link()->getId())) << c.what;
    }
  }
}

TEST_F(AddLinkWizardTest, MapGesturesOpenTheRealWizards) {
  registerWizardServices();
  struct Case {
    int kind;
    bool (*is)(IBase*);
  } const cases[] = {
      {0, [](IBase* b) { return dynamic_cast<AddDeviceWizard*>(b) != nullptr; }},
      {1, [](IBase* b) { return dynamic_cast<AddNetworkWizard*>(b) != nullptr; }},
      {2, [](IBase* b) { return dynamic_cast<SubmapWizard*>(b) != nullptr; }},
  };
  for (Case const& c : cases) {
    ref_ptr<IBase> opened = MapWizards::openItemWizard(p.session, nullptr, map_, c.kind, Point{100, 100});
    ASSERT_TRUE(opened) << c.kind;
    EXPECT_TRUE(c.is(opened)) << c.kind;
    // A null from the dynamic cast stays null through the static cast, so the assertion below
    // catches an object of another type.
    auto* w = static_cast<Wizard*>(dynamic_cast<AddWizard*>(opened.get()));
    ASSERT_TRUE(w) << c.kind;
    w->onCancel();
  }
  auto* from = dynamic_cast<NetworkMapElement*>(elements_->find(deviceItem));
  auto* to = dynamic_cast<NetworkMapElement*>(elements_->find(submapItem));
  ref_ptr<IBase> link = MapWizards::openLinkWizard(p.session, nullptr, map_, from, to);
  auto* w = dynamic_cast<AddLinkWizard*>(link.get());
  ASSERT_TRUE(w);
  w->onCancel();
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(commands().empty());
  // The factories outlive the fixture, so they are taken out again before another test runs.
  MapWizards::install(nullptr, nullptr);
}

}  // namespace addlinkwizardtest
