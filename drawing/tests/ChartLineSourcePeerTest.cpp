// Chart lines from the server's data against the test server, with the seeded rand: a line set
// past the configured colours, a line source following a list (a changed data source keeps its
// colour), the lines of "Chart" objects in their own looks, and a stack of a time chart per unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartTesting.h"
#include "base/MemberListener.h"
#include "base/Rand.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Config.h"
#include "drawing/chart/ChartLineSet.h"
#include "drawing/chart/ChartLineSource.h"
#include "drawing/chart/ChartObjectLineSource.h"
#include "drawing/chart/UnitChartStack.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

struct LoadCounter {
  int n = 0;
  void onEvent(IEvent*) { ++n; }
};

class Lines final : public LocalEnum<ChartLine> {
 public:
  ChartLine* addLine(uint32_t source) {
    ref_ptr<ChartLine> line = new ChartLine;
    line->sourceID = source;
    EXPECT_TRUE(add(line));
    return line;
  }
  void changed(BaseObject* object) { fire(enum_change::changed, object); }
};

class ChartLineSourcePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ready());
    peer.connect();
    ASSERT_TRUE(peer.runUntilState(2));
    ASSERT_TRUE(runUntil([&] { return peer.session->getConfig() != nullptr; }));
  }
  // The colour rand makes after seeding with the seed: blue, green, red from three calls.
  static uint32_t randomColour(unsigned seed) {
    crt::srand(seed);
    uint32_t b = crt::rand() & 0xFF, g = crt::rand() & 0xFF, r = crt::rand() & 0xFF;
    return r | (g << 8) | (b << 16);
  }
  SessionPeer peer;
};

TEST_F(ChartLineSourcePeerTest, ALineSetPastTheConfiguredColoursTakesARandomOne) {
  // The sample configuration lists two colours.
  ASSERT_EQ(peer.session->getConfig()->chartLineColors, (vector<uint32_t>{0x0000FF, 0xFF0000}));
  uint32_t const third = randomColour(7);
  crt::srand(7);
  ref_ptr<LineChartDrawer> drawer = new LineChartDrawer(peer.session);
  ref_ptr<ChartLineSet> set = new ChartLineSet(peer.session, drawer);
  LoadCounter loads;
  ref_ptr<Subscription> sub = subscribe(set->loaded(), makeListener(&loads, &LoadCounter::onEvent));
  set->addDataSource(1650);
  set->addDataSource(1651);
  set->addDataSource(1650);
  set->loaded()->arm();
  ASSERT_TRUE(runUntil([&] { return loads.n == 1; }));
  ASSERT_EQ(drawer->lineCount(), 3u);
  uint32_t const colours[] = {0x0000FF, 0xFF0000, third};
  for (unsigned i = 0; i < 3; ++i) {
    ChartLineStyle* s = drawer->lineStyle(i);
    EXPECT_EQ(s->getLineColor(), colours[i]) << i;
    EXPECT_EQ(s->getFillColor(), colours[i]) << i;
    EXPECT_EQ(s->getLegendColor(), colours[i]) << i;
    EXPECT_EQ(s->getLineWidth(), 1u);
    EXPECT_EQ(s->getLineOpacity(), 50u);
    EXPECT_EQ(s->getFillOpacity(), 20u);
  }
  EXPECT_EQ(set->lineCount(), 3);
  ASSERT_TRUE(runUntil([&] { return drawer->lineSeries(1)->getTitle() == "uplink traffic"; }));
  EXPECT_EQ(drawer->lineSeries(1)->getUnit(), "bit/s");
  EXPECT_EQ(drawer->getDataTimeSpan(), (ChartRange{1700006400, 1700006400 + 86340}));
}

TEST_F(ChartLineSourcePeerTest, ALineSourceFollowsItsList) {
  ref_ptr<LineChartDrawer> drawer = new LineChartDrawer(peer.session);
  ref_ptr<ChartLineSource> source = new ChartLineSource(peer.session, drawer);
  ref_ptr<Lines> list = new Lines;
  ChartLine* a = list->addLine(1650);
  list->addLine(1651);
  source->setList(list, memberAccess<&ChartLine::sourceID>());
  LoadCounter loads;
  ref_ptr<Subscription> sub = subscribe(source->loaded(), makeListener(&loads, &LoadCounter::onEvent));
  ASSERT_TRUE(runUntil([&] { return loads.n == 1; }));
  ASSERT_EQ(drawer->lineCount(), 2u);
  EXPECT_EQ(drawer->lineStyle(0)->getLineColor(), 0x0000FFu);
  EXPECT_EQ(drawer->lineStyle(1)->getLineColor(), 0xFF0000u);
  // The data source changes: a new series, the same look.
  ChartLineStyle* kept = source->lines().get(a->getId())->style;
  DBChartData* before = source->lines().get(a->getId())->series;
  a->sourceID = 1651;
  list->changed(a);
  ASSERT_EQ(drawer->lineCount(), 2u);
  EXPECT_EQ(source->lines().get(a->getId())->style.get(), kept);
  EXPECT_NE(source->lines().get(a->getId())->series.get(), before);
  EXPECT_EQ(source->lines().get(a->getId())->series->sourceId(), 1651u);
  EXPECT_EQ(drawer->lineStyle(1), kept);  // taken out and added again at the end
  // A change that keeps the data source does nothing.
  DBChartData* now = source->lines().get(a->getId())->series;
  list->changed(a);
  EXPECT_EQ(source->lines().get(a->getId())->series.get(), now);
  // Removal, then a reset rebuilds from the list.
  list->remove(a->getId());
  EXPECT_EQ(drawer->lineCount(), 1u);
  EXPECT_EQ(source->lines().size(), 1u);
  list->clear();
  EXPECT_EQ(drawer->lineCount(), 0u);
  EXPECT_EQ(source->lines().size(), 0u);
}

TEST_F(ChartLineSourcePeerTest, EachChartShowsTheLooksOfItsOwnLines) {
  // A second chart whose two lines name the sample data source in other colours.
  ASSERT_TRUE(peer.control(
      R"({"op": "add", "object": {"type": "Chart", "id": 2001, "name": "second", "fields": {"type": "Chart Line"}}})"));
  for (char const* colour : {"0x00FF00", "0x123456"}) {
    ASSERT_TRUE(peer.control(
        std::string(
            R"({"op": "add", "object": {"type": "Chart Line", "fields": {"chartID": 2001, "sourceID": 1650, "lineColor": ")") +
        colour + R"(", "lineOpacity": 70, "fillOpacity": 5, "lineStyle": 3}}})"));
  }
  ref_ptr<LineChartDrawer> first = new LineChartDrawer(peer.session),
                           second = new LineChartDrawer(peer.session);
  ref_ptr<ChartObjectLineSource> a = new ChartObjectLineSource(peer.session, first, 1026);
  ref_ptr<ChartObjectLineSource> b = new ChartObjectLineSource(peer.session, second, 2001);
  ASSERT_TRUE(runUntil([&] { return first->lineCount() == 1 && second->lineCount() == 2; }));
  EXPECT_EQ(first->lineStyle(0)->getLineColor(), 0x0000FFu);
  EXPECT_EQ(first->lineStyle(0)->getFillColor(), 0x00FF00u);
  EXPECT_EQ(first->lineStyle(0)->getLineWidth(), 2u);
  EXPECT_EQ(first->lineStyle(0)->getLineOpacity(), 80u);
  // Both lines of the second chart take the look of its first line for that data source.
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_EQ(second->lineStyle(i)->getLineColor(), 0x00FF00u) << i;
    EXPECT_EQ(second->lineStyle(i)->getLineWidth(), 3u) << i;
    EXPECT_EQ(second->lineStyle(i)->getFillOpacity(), 5u) << i;
  }
  // A change of the chart's line on the server reaches its style, and the drawer fires.
  LoadCounter redraws;
  ref_ptr<Subscription> sub = subscribe(first->changedEvent(), makeListener(&redraws, &LoadCounter::onEvent));
  ASSERT_TRUE(peer.control(R"({"op": "set", "id": 1027, "fields": {"fields": {"lineColor": "0x00FFFF"}}})"));
  ASSERT_TRUE(runUntil([&] { return first->lineStyle(0)->getLineColor() == 0x00FFFFu; }));
  EXPECT_GE(redraws.n, 1);
  // A chart that does not exist shows nothing.
  ref_ptr<LineChartDrawer> none = new LineChartDrawer(peer.session);
  ref_ptr<ChartObjectLineSource> c = new ChartObjectLineSource(peer.session, none, 999999);
  ASSERT_TRUE(peer.settle());
  EXPECT_EQ(none->lineCount(), 0u);
  EXPECT_EQ(c->chart(), nullptr);
}

TEST_F(ChartLineSourcePeerTest, AStackHasATimeChartPerUnitInTheOrderMet) {
  ref_ptr<ChartStackDrawer> stack = new ChartStackDrawer(peer.session);
  ref_ptr<UnitChartStack> units = new UnitChartStack(peer.session, stack);
  ref_ptr<Lines> list = new Lines;
  list->addLine(0xFFFFFFFF);
  list->addLine(1651);
  list->addLine(1650);
  list->addLine(1651);
  units->setList(list, memberAccess<&ChartLine::sourceID>());
  ASSERT_TRUE(runUntil([&] { return units->refreshed(); }));
  ASSERT_EQ(stack->count(), 2u);
  ASSERT_EQ(units->units().size(), 2u);
  EXPECT_EQ(stack->child(0), units->units().get("bit/s")->drawer.get());
  EXPECT_EQ(stack->child(1), units->units().get("ms")->drawer.get());
  EXPECT_EQ(units->units().get("bit/s")->source->lines().size(), 2u);
  EXPECT_EQ(units->units().get("ms")->source->lines().size(), 1u);
  // A new object of a known unit joins its chart; removing objects leaves the units.
  ChartLine* more = list->addLine(1650);
  EXPECT_EQ(units->units().get("ms")->source->lines().size(), 2u);
  list->remove(more->getId());
  EXPECT_EQ(units->units().get("ms")->source->lines().size(), 1u);
  list->clear();
  EXPECT_EQ(stack->count(), 2u);
}

}  // namespace
