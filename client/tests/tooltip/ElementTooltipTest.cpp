// The device tooltip against the test server: the client's text first, then the server's (or its
// error) for the device's first map element; the null cases; a tooltip gone before its reply; and
// the switchable enumeration that choice views follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/tooltip/ElementTooltip.h"
#include "client/views/Registrations.h"
#include "client/views/SwitchableEnum.h"
#include "common/mirror/LocalEnum.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/table/ObjectTooltips.h"
#include "support/ClientPeer.h"

namespace elementtooltiptest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

class ElementTooltipTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.start()); }
  // A device of the sample on a map, and one on none (null when the sample has none).
  Device* deviceOnMap(bool onMap) {
    for (BaseObject* o = p.devices->next(nullptr); o; o = p.devices->next(o)) {
      auto* d = static_cast<Device*>(o);
      if (d->netMapElementIDs.empty() != onMap)
        return d;
    }
    return nullptr;
  }

  ClientPeer p;
};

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
    ASSERT_TRUE(p.peer->control(R"({"op": "tooltip", "element": )" + std::to_string(element) + ", " +
                                c.control + "}"));
    ref_ptr<ElementTooltip> tooltip = createDeviceElementTooltip(nullptr, device->getId(), p.session);
    ASSERT_TRUE(tooltip);
    auto* window = static_cast<IWindow*>(tooltip->getInterface(iid::window));
    ASSERT_TRUE(window);
    std::string first = tooltip->text().c_str();
    EXPECT_EQ(first.rfind("Device " + std::string(device->name().c_str()), 0), 0u) << first;
    EXPECT_TRUE(tooltip->pending());
    ASSERT_TRUE(runUntil([&] { return !tooltip->pending(); }));
    if (!c.shown.empty())
      EXPECT_EQ(std::string(tooltip->text().c_str()), c.shown);
    else
      EXPECT_NE(std::string(tooltip->text().c_str()), first) << "the reply's error text";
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
  ref_ptr<IWindow> window = tooltip(nullptr, &id, p.session);
  window->release();  // counted for the caller
  ASSERT_TRUE(window);
  uint32_t unknown = 0x7FFFFF00;
  EXPECT_FALSE(tooltip(nullptr, &unknown, p.session));
  window->destroy();
  platform::pumpUntilIdle();
  registerObjectTooltip(ObjectTooltipKind::device, nullptr);
}

TEST_F(ElementTooltipTest, NoTooltip) {
  Device* onMap = deviceOnMap(true);
  ASSERT_TRUE(onMap);
  EXPECT_FALSE(createDeviceTooltip(nullptr, 0x7FFFFF00, p.session)) << "no such device";
  if (Device* off = deviceOnMap(false))
    EXPECT_FALSE(createDeviceTooltip(nullptr, off->getId(), p.session)) << "on no map";
  Config* config = p.session->getConfig();
  ASSERT_TRUE(config);
  ASSERT_TRUE(p.set(config->getId(), R"({"fields": {"mapDeviceTooltip": ""}})"));
  ASSERT_TRUE(runUntil([&] { return config->mapDeviceTooltip.empty(); }));
  EXPECT_FALSE(createDeviceTooltip(nullptr, onMap->getId(), p.session)) << "an empty text";
}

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
  EXPECT_EQ(heard, (std::vector<unsigned>{enum_change::reset, enum_change::added, enum_change::reset,
                                          enum_change::added}));
  shown->setSource(nullptr);
  EXPECT_FALSE(shown->next(nullptr));
}

}  // namespace elementtooltiptest
