// The device tooltip against the test server: the client's text first, then the server's (or its
// error) for the device's first map element; the null cases; a tooltip gone before its reply; and
// the switchable enumeration that choice views follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/tooltip/ElementTooltip.h"
#include "client/views/Registrations.h"
#include "client/views/SwitchableEnum.h"
#include "common/convert/text/AddressText.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/chart/ChartStackDrawer.h"
#include "gui/table/ObjectTooltips.h"
#include "support/ClientPeer.h"

namespace elementtooltiptest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

// Fixture with a connected client and helpers that find or add objects. Tooltip windows come back
// either in a ref_ptr or as a raw pointer counted for the caller, and the two are cleaned up
// differently.
class ElementTooltipTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.start()); }
  // A device of the sample on a map, and one on none (null when the sample has none).
  Device* deviceOnMap(bool onMap) {
    // The comparison covers both cases: with onMap true a device matches when its element list is
    // not empty, with onMap false when it is empty. A device returned for true therefore has an
    // element at index 0.
    for (BaseObject* o = p.devices->next(nullptr); o; o = p.devices->next(o)) {
      auto* d = static_cast<Device*>(o);
      if (d->netMapElementIDs.empty() != onMap)
        return d;
    }
    return nullptr;
  }

  // Adds the object on the server ("fields" as JSON) and waits until the mirror of T holds it.
  template <class T>
  uint32_t add(std::string const& type, std::string const& name, std::string const& fields) {
    // Returns noId when there is no mirror, when waiting fails or when the answer holds no id.
    // Waiting for a fresh mirror first means that a later find() sees the complete set of objects.
    AMirror* mirror = p.session->getMirror<T>();
    if (!mirror || !runUntil([&] { return mirror->isFresh(); }))
      return BaseObject::noId;
    std::string answer =
        p.peer->controlAnswer("{\"op\": \"add\", \"object\": {\"type\": \"" + type + "\", \"name\": \"" +
                              name + "\", \"fields\": " + fields + "}}");
    size_t at = answer.find("\"id\": ");
    if (at == std::string::npos)
      return BaseObject::noId;
    // The offset 6 is the length of the searched text, quotes, colon and space included. stoul
    // then reads the digits and stops at the first other character.
    auto id = uint32_t(std::stoul(answer.substr(at + 6)));
    if (!runUntil([&] { return mirror->find(id) != nullptr; }))
      return BaseObject::noId;
    return id;
  }
  // A text that can't be parsed marks the test as failed but still returns a value, 0 if the
  // parser left it alone, so this can be used inside expressions.
  static uint32_t address(char const* dotted) {
    uint32_t a = 0;
    EXPECT_TRUE(parseIpv4Address(dotted, a)) << dotted;
    return a;
  }
  // Destroys a tooltip window counted for the caller.
  static void drop(IWindow* window) {
    if (!window)
      return;
    // destroy() comes before release() because the caller's count may be the last one: released
    // first, the object could be gone before it is destroyed. Pumping then finishes what the
    // destruction queued.
    window->destroy();
    window->release();
    platform::pumpUntilIdle();
  }

  ClientPeer p;
};

// Checks the chart's size and time span, then that the device's services reach it, and last that
// the layout puts it under the text.
TEST_F(ElementTooltipTest, DeviceChartOfTheLastHour) {
  Device* device = deviceOnMap(true);
  ASSERT_TRUE(device);
  uint32_t id = device->getId();
  // Two services of the device over data sources of two units, and one of another device.
  for (char const* source : {"1650", "1651"}) {
    ASSERT_NE(add<Service>("Service", std::string("svc ") + source,
                           "{\"deviceID\": " + std::to_string(id) + ", \"dataSourceID\": " + source + "}"),
              BaseObject::noId);
  }
  ref_ptr<ElementTooltip> tooltip = createDeviceElementTooltip(nullptr, id, p.session);
  ASSERT_TRUE(tooltip);
  ChartPane* chart = tooltip->chart();
  ASSERT_TRUE(chart);
  EXPECT_FALSE(chart->scrollbarShown());
  EXPECT_EQ(chart->interval(), 3600.0);
  Point size = chart->getPreferredSize(-1, -1);
  EXPECT_EQ(size.x, 400);
  EXPECT_EQ(size.y, 300);
  auto* stack = dynamic_cast<ChartStackDrawer*>(chart->drawer());
  ASSERT_TRUE(stack);
  // The services are loaded into the chart after it is created, so the count is waited for. Two
  // data sources of different units give two charts in the stack, not one shared chart.
  EXPECT_TRUE(runUntil([&] { return stack->count() == 2; })) << stack->count();
  // The chart sits below the label.
  Window* window = tooltip->pane()->getWindow();
  // The window is never shown here, so the test gives it its preferred size and lays it out
  // itself. Without that the rectangles compared below would mean nothing.
  window->setRect(nullptr, Rect(Point{0, 0}, window->getPreferredSize(-1, -1)), 0);
  window->layout();
  Rect label = tooltip->label()->getWindow()->getRect();
  Rect pane = chart->getWindow()->getRect();
  EXPECT_GE(pane.top, label.bottom);
  // No release() here, unlike in drop(): the ref_ptr holds the count and gives it up at the end of
  // the test.
  window->destroy();
  platform::pumpUntilIdle();
}

// The mappings are added out of order and one of them twice, so the expected texts show both the
// sorting and the removal of duplicates.
TEST_F(ElementTooltipTest, AddressAndMacTexts) {
  // Mappings of an address no device holds: a MAC twice, MACs out of order.
  for (auto const& m : {std::pair<char const*, char const*>{"10.98.0.5", "0A0000000002"},
                        {"10.98.0.5", "020000000009"},
                        {"10.98.0.5", "0A0000000002"},
                        {"10.98.0.9", "020000000009"},
                        {"10.98.0.3", "020000000009"}}) {
    ASSERT_NE(
        add<MacMapping>("Mac Mapping", "map",
                        std::string("{\"address\": \"") + m.first + "\", \"mac\": \"" + m.second + "\"}"),
        BaseObject::noId);
  }
  vector<uint8_t> mac{2, 0, 0, 0, 0, 9};
  std::string name = std::string(macTooltipText(p.session, mac).c_str());
  // The manufacturer's name follows " - " on the first line; the rest is in a fixed order.
  std::string first = name.substr(0, name.find("\r\n"));
  // A MAC takes 17 characters and " - " takes 3, so the manufacturer's name begins at 20. The
  // names are cut out of the tooltips from there, which keeps the test independent of the
  // manufacturer data.
  EXPECT_EQ(first.rfind("02:00:00:00:00:09 - ", 0), 0u) << first;
  EXPECT_EQ(name.substr(first.size()), "\r\nIP Addresses:\r\n10.98.0.3\r\n10.98.0.5\r\n10.98.0.9");
  std::string text = addressTooltipText(p.session, address("10.98.0.5")).c_str();
  std::string manufacturer0A = std::string(macTooltipText(p.session, {10, 0, 0, 0, 0, 2}).c_str());
  manufacturer0A = manufacturer0A.substr(20, manufacturer0A.find("\r\n") - 20);
  std::string manufacturer02 = first.substr(20);
  // 02:... comes before 0A:... although it was added after it, and the MAC mapped twice is listed
  // once.
  EXPECT_EQ(text, "10.98.0.5\r\nMAC Addresses:\r\n02:00:00:00:00:09 - " + manufacturer02 +
                      "\r\n0A:00:00:00:00:02 - " + manufacturer0A);
  // An address without a mapping gives the address alone, with no heading for an empty list. The
  // MAC below likewise stays on one line.
  EXPECT_EQ(std::string(addressTooltipText(p.session, address("10.98.0.77")).c_str()), "10.98.0.77");
  std::string lone = macTooltipText(p.session, {2, 0, 0, 0, 0, 0x77}).c_str();
  EXPECT_EQ(lone.find("\r\n"), std::string::npos) << lone;

  // The windows: a text tooltip for an address or MAC of no device.
  drop(createAddressTooltip(nullptr, address("10.98.0.5"), p.session));
  IWindow* window = createAddressTooltip(nullptr, string_view("10.98.0.5"), p.session);
  EXPECT_TRUE(window);
  drop(window);
  // The length must be given, as the bytes contain zeros: built from the literal alone, the string
  // would end after its first byte.
  window = createMacTooltip(nullptr, string("\x02\x00\x00\x00\x00\x09", 6), p.session);
  EXPECT_TRUE(window);
  drop(window);
}

TEST_F(ElementTooltipTest, NoAddressOrMacTooltip) {
  Device* onMap = deviceOnMap(true);
  ASSERT_TRUE(onMap);
  ASSERT_FALSE(onMap->addresses.empty());
  // The cast selects the overload for a single address; the overloads for lists and texts are
  // checked separately below.
  EXPECT_FALSE(createAddressTooltip(nullptr, uint32_t(0), p.session)) << "address 0";
  EXPECT_FALSE(createAddressTooltip(nullptr, vector<uint32_t>{}, p.session)) << "an empty list";
  for (char const* text : {"", "10.1.2.300", "not an address", "10.1.2.3.4", "-1"})
    EXPECT_FALSE(createAddressTooltip(nullptr, string_view(text), p.session)) << text;
  // Lengths 0, 5 and 7 surround the one valid length of 6. The byte strings after them are checked
  // in the same way with 0, 3 and 7.
  for (vector<uint8_t> const& mac :
       {vector<uint8_t>{}, vector<uint8_t>{2, 0, 0, 0, 0}, vector<uint8_t>{2, 0, 0, 0, 0, 9, 0}})
    EXPECT_FALSE(createMacTooltip(nullptr, mac, p.session)) << mac.size();
  for (string const& bytes : {string(), string("\x02\x00\x00", 3), string("\x02\x00\x00\x00\x00\x09\x01", 7)})
    EXPECT_FALSE(createMacTooltip(nullptr, bytes, p.session)) << bytes.size();
  // A device's own address and MAC give its device tooltip (with the chart).
  IWindow* window = createAddressTooltip(nullptr, onMap->addresses, p.session);
  ASSERT_TRUE(window);
  // The chart alone asks for a height of 300, so a window at least that high shows that the device
  // tooltip was made and not the short text one.
  EXPECT_GE(window->getPreferredSize(-1, -1).y, 300);
  drop(window);
  // A device on no map has none, nor has its address.
  if (Device* off = deviceOnMap(false); off && !off->addresses.empty()) {
    EXPECT_FALSE(createAddressTooltip(nullptr, off->addresses[0], p.session));
  }
}

// Runs the exchange once with a text and once with an error. An empty shown stands for the error
// case, where the test requires just that the text changes, without fixing its wording.
TEST_F(ElementTooltipTest, ClientTextThenTheServers) {
  Device* device = deviceOnMap(true);
  ASSERT_TRUE(device);
  uint32_t element = device->netMapElementIDs[0];
  struct Case {
    std::string control;  // the server's answer for the element
    std::string shown;
  } const cases[] = {
      {R"("text": "from the server\r\nline 2")", "from the server\r\nline 2"},
      {R"("errno": 16646148)", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.control);
    // The answer must be set before the tooltip is created, because creating it already sends the
    // request.
    ASSERT_TRUE(p.peer->control(R"({"op": "tooltip", "element": )" + std::to_string(element) + ", " +
                                c.control + "}"));
    ref_ptr<ElementTooltip> tooltip = createDeviceElementTooltip(nullptr, device->getId(), p.session);
    ASSERT_TRUE(tooltip);
    auto* window = static_cast<IWindow*>(tooltip->getInterface(iid::window));
    ASSERT_TRUE(window);
    std::string first = tooltip->text().c_str();
    // rfind with position 0 tests for a prefix: the client's own text begins with the type and
    // name of the device. It must be there before any reply, while pending() is still true.
    EXPECT_EQ(first.rfind("Device " + std::string(device->name().c_str()), 0), 0u) << first;
    EXPECT_TRUE(tooltip->pending());
    ASSERT_TRUE(runUntil([&] { return !tooltip->pending(); }));
    if (!c.shown.empty())
      EXPECT_EQ(std::string(tooltip->text().c_str()), c.shown);
    else
      EXPECT_NE(std::string(tooltip->text().c_str()), first) << "the reply's error text";
    // The reply has to reach the label as well as the stored text, or the window would go on
    // showing the client's version.
    EXPECT_EQ(tooltip->label()->getText(), tooltip->text());
    window->destroy();
    platform::pumpUntilIdle();
  }
}

TEST_F(ElementTooltipTest, ObjectColumnsShowIt) {
  registerClientViews();
  ObjectTooltipFunction tooltip = objectTooltip(ObjectTooltipKind::device);
  ASSERT_TRUE(tooltip);
  Device* device = deviceOnMap(true);
  ASSERT_TRUE(device);
  uint32_t id = device->getId();
  // Column functions get a pointer to the cell's value without its type, here the device id. The
  // caller must pass the type that belongs to the kind, as nothing can check it.
  ref_ptr<IWindow> window = tooltip(nullptr, &id, p.session);
  window->release();  // counted for the caller
  ASSERT_TRUE(window);
  uint32_t unknown = 0x7FFFFF00;
  EXPECT_FALSE(tooltip(nullptr, &unknown, p.session));
  window->destroy();
  platform::pumpUntilIdle();
  // The address, address list and MAC columns: a device's own gives its tooltip, a bad value none.
  ASSERT_FALSE(device->addresses.empty());
  uint32_t none = 0;
  vector<uint32_t> empty;
  vector<uint8_t> shortMac{2, 0, 0};
  string shortBytes("\x02\x00", 2);
  // Pairs each kind with a value of the type its column holds: one address, a list of addresses,
  // MAC bytes or a byte string. A null good means that just the bad value is tried.
  struct Case {
    ObjectTooltipKind kind;
    void const* good;
    void const* bad;
  } const cases[] = {
      {ObjectTooltipKind::ipAddress, &device->addresses[0], &none},
      {ObjectTooltipKind::ipList, &device->addresses, &empty},
      {ObjectTooltipKind::macAddress, nullptr, &shortMac},
      {ObjectTooltipKind::physAddress, nullptr, &shortBytes},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(int(c.kind));
    ObjectTooltipFunction f = objectTooltip(c.kind);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f(nullptr, c.bad, p.session));
    if (c.good) {
      IWindow* shown = f(nullptr, c.good, p.session);
      ASSERT_TRUE(shown);
      EXPECT_GE(shown->getPreferredSize(-1, -1).y, 300) << "the device tooltip with its chart";
      drop(shown);
    }
    // Takes the registration out again so that tests run later in the same process don't find it.
    // The device kind follows after the loop.
    registerObjectTooltip(c.kind, nullptr);
  }
  registerObjectTooltip(ObjectTooltipKind::device, nullptr);
}

TEST_F(ElementTooltipTest, NoTooltip) {
  Device* onMap = deviceOnMap(true);
  ASSERT_TRUE(onMap);
  EXPECT_FALSE(createDeviceTooltip(nullptr, 0x7FFFFF00, p.session)) << "no such device";
  // The sample may have no device off the map; this check is then skipped without a failure.
  if (Device* off = deviceOnMap(false)) {
    EXPECT_FALSE(createDeviceTooltip(nullptr, off->getId(), p.session)) << "on no map";
  }
  Config* config = p.session->getConfig();
  ASSERT_TRUE(config);
  ASSERT_TRUE(p.set(config->getId(), R"({"fields": {"mapDeviceTooltip": ""}})"));
  // The text is changed on the server, but the tooltip is built from the client's copy of the
  // settings. Creating it before the change has arrived would still use the old text.
  ASSERT_TRUE(runUntil([&] { return config->mapDeviceTooltip.empty(); }));
  EXPECT_FALSE(createDeviceTooltip(nullptr, onMap->getId(), p.session)) << "an empty text";
}

// The window is destroyed while its request is still open. The reply must then be dropped without
// touching the destroyed tooltip.
TEST_F(ElementTooltipTest, GoneBeforeItsReply) {
  Device* device = deviceOnMap(true);
  ASSERT_TRUE(device);
  ASSERT_TRUE(p.peer->control(R"({"op": "tooltip", "element": )" +
                              std::to_string(device->netMapElementIDs[0]) + R"(, "text": "late"})"));
  IWindow* window = createDeviceTooltip(nullptr, device->getId(), p.session);
  ASSERT_TRUE(window);
  window->destroy();
  // The server still answers; nothing is left to hear it.
  EXPECT_TRUE(p.settle());
  platform::pumpUntilIdle();
}

TEST_F(ElementTooltipTest, SwitchableEnumFollowsItsSource) {
  ref_ptr<LocalEnum<Device>> first = new LocalEnum<Device>;
  ref_ptr<LocalEnum<Device>> second = new LocalEnum<Device>;
  // This device is in the source before it is connected. Listeners hear of it through the reset,
  // not through an added of its own.
  ASSERT_TRUE(first->add(new Device));
  ref_ptr<SwitchableEnum> shown = new SwitchableEnum;
  EXPECT_FALSE(shown->next(nullptr)) << "empty at first";
  EXPECT_FALSE(shown->subscribe(EnumCallback())) << "an empty listener is not added";
  std::vector<unsigned> heard;
  ref_ptr<IBase> subscription =
      shown->subscribe([&heard](unsigned kind, BaseObject*) { heard.push_back(kind); });
  shown->setSource(first);
  EXPECT_EQ(shown->next(nullptr), first->next(nullptr));
  ASSERT_TRUE(first->add(new Device));
  shown->setSource(second);
  ASSERT_TRUE(first->add(new Device)) << "the old source is no longer heard";
  ASSERT_TRUE(second->add(new Device));
  // Traced: connecting first gives reset, its new device gives added, switching to second gives
  // reset, and second's device gives added. The device added to first after the switch leaves no
  // entry.
  EXPECT_EQ(heard, (std::vector<unsigned>{enum_change::reset, enum_change::added, enum_change::reset,
                                          enum_change::added}));
  // A null source is allowed and makes the enumeration empty again, as it was before the first
  // source was set.
  shown->setSource(nullptr);
  EXPECT_FALSE(shown->next(nullptr));
}

}  // namespace elementtooltiptest
